/*
 * xml_view.cpp - the XML view of a response: the JSON view's document
 * (document_reading.h) written in the XML form (json_writer.cpp), with
 * safe text's characters as character references when it is on.
 */
#include "views/json_view.h"

#include "views/document_reading.h"
#include "views/json_writer.h"
#include "core/settings.h"

namespace libcliprn {

void show_xml(const Response &r)
{
    DocumentUnderway<XmlForm> document(safe_text());
    document_response(EitherHost(r), &document);
}

}  // namespace libcliprn

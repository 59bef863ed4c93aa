/*
 * json_view.cpp - the JSON view of a response: its document
 * (document_reading.h) written in the JSON form (json_writer.cpp).
 */
#include "views/json_view.h"

#include "views/document_reading.h"
#include "views/json_writer.h"

namespace libcliprn {

// One loop for both kinds of host: the document's work per attribute
// dwarfs the test of which host it is (intake/host.h).
void show_json(const Response &r)
{
    DocumentUnderway<JsonForm> document;
    document_response(EitherHost(r), &document);
}

}  // namespace libcliprn

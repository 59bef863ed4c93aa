/*
 * json_view.h - the views of a response's document: JSON, XML and JSON
 * Lines.  Private to the library.
 */
#ifndef LIBCLIPRN_JSON_VIEW_H
#define LIBCLIPRN_JSON_VIEW_H

#include "intake/host.h"

namespace libcliprn {

// cli_generic_show_json, CLI_VIEW_JSON: prints the response as one JSON
// document.
void show_json(const Response &r);

// CLI_VIEW_XML: prints the JSON view's tree as one XML document.
void show_xml(const Response &r);

// CLI_VIEW_JSON_LINES: prints one compact JSON object a line for each
// entry of each outermost list as it ends, under the entry's path, and
// the attributes outside every list on one line at the end.
void show_json_lines(const Response &r);

}  // namespace libcliprn

#endif

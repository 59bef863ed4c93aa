/*
 * json_view.h - the JSON view.  Private to the library.
 */
#ifndef LIBCLIPRN_JSON_VIEW_H
#define LIBCLIPRN_JSON_VIEW_H

#include "intake/host.h"

namespace libcliprn {

// cli_generic_show_json, CLI_VIEW_JSON: prints the response as one JSON
// document.
void show_json(const Response &r);

}  // namespace libcliprn

#endif

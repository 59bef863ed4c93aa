// response_host.h - cliprn's side of the host protocol: it serves a
// response (read from a response file or a JSON document) to the library
// through the three host functions of cli_host.h, which this program
// defines and exports.
#ifndef CLIPRN_RESPONSE_HOST_H
#define CLIPRN_RESPONSE_HOST_H

#include "response.h"

namespace cliprn {

// The driver a response is printed with.
enum class View { Listing, Table, Json };

// Prints `response` with one driver call: cli_generic_show_plain,
// cli_generic_show_table or cli_generic_show_json.  The library's mode
// flags are left as the response leaves them, so a toggle carries over to
// the next call, as in a shell.
void show_response(Response &response, View view);

}  // namespace cliprn

#endif

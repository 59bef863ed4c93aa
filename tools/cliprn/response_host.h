// response_host.h - cliprn's side of the host protocol: it serves a parsed
// response file to the library through the three host functions of
// cli_host.h, which this program defines and exports.
#ifndef CLIPRN_RESPONSE_HOST_H
#define CLIPRN_RESPONSE_HOST_H

#include "response_file.h"

#include <vector>

namespace cliprn {

// The driver a response is printed with.
enum class View { Listing, Table, Json };

// Prints `items` with one driver call: cli_generic_show_plain,
// cli_generic_show_table or cli_generic_show_json.  The library's mode
// flags are left as the response leaves them, so a toggle carries over to
// the next call, as in a shell.
void show_response(std::vector<ResponseItem> &items, View view);

}  // namespace cliprn

#endif

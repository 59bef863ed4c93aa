// response_host.h - cliprn's side of the host protocol: it serves a parsed
// response file to the library through the three host functions of
// cli_host.h, which this program defines and exports.
#ifndef CLIPRN_RESPONSE_HOST_H
#define CLIPRN_RESPONSE_HOST_H

#include "response_file.h"

#include <vector>

namespace cliprn {

// Prints `items` with one driver call: cli_generic_show_table when
// `as_table`, else cli_generic_show_plain.  The library's mode flags are
// left as the response leaves them, so a toggle carries over to the next
// call, as in a shell.
void show_response(std::vector<ResponseItem> &items, bool as_table);

}  // namespace cliprn

#endif

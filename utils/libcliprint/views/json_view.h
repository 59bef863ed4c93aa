/*
 * json_view.h - the JSON view.  Private to the library.
 */
#ifndef LIBCLIPRN_JSON_VIEW_H
#define LIBCLIPRN_JSON_VIEW_H

namespace libcliprn {

// cli_generic_show_json: prints the response `rsp` as one JSON document.
void show_json(void *rsp);

}  // namespace libcliprn

#endif

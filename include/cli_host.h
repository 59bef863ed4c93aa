/*
 * cli_host.h - the three functions a host exports to libcliprn, and the
 * marker ids its responses may carry.
 *
 * The library reads a response one attribute at a time.  For every
 * attribute it calls, in this order and each exactly once:
 *
 *   id    = cmd_rsp_attr_getnext(rsp, &handle, &aux);
 *   path  = cmd_path_get(0, id, &is_key);
 *   value = cmd_attr_2str(id, handle);
 *
 * `rsp` is the handle the host passed to the driver, unchanged.  The host
 * stores `handle` (and may store `aux`) with every id; the library passes
 * `handle` back and never reads `aux`.  The position in the response
 * belongs to `rsp`: the library never rewinds it.
 *
 * The strings the host returns stay the host's.  The library uses them only
 * while it processes that attribute (it never touches them after the next
 * cmd_rsp_attr_getnext) and never frees them.  A null path is read as ""
 * and a null value as "-".
 *
 * The marker ids (CLI_ATTR_END, CLI_ATTR_NEWLINE, CLI_ATTR_TOGGLE_CONTEXT,
 * CLI_ATTR_TOGGLE_LAYOUT) come from cli_common.h.  CLI_ATTR_CANCEL is the
 * printer's (cli_printer.h): to these functions' drivers it is an id.
 *
 * The library does not define these functions: they resolve from the
 * process that loads it, so the host executable must export them
 * (link with -rdynamic, or CMake's ENABLE_EXPORTS).  A host that serves
 * its responses through cli_printer.h needs none of them; the drivers of
 * cli_print.h print nothing and record ENOSYS in a process without them.
 */
#ifndef CLI_HOST_H
#define CLI_HOST_H

#include "cli_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Next attribute or marker id of `rsp`, or CLI_ATTR_END. */
int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux);

/* Path of attribute `id`, segments separated by "/"; sets *is_key nonzero
 * when the attribute is the key of a list entry.  `zero` is always 0. */
char *cmd_path_get(int zero, int id, int *is_key);

/* Printable value of attribute `id`; `handle` is the one stored with it. */
char *cmd_attr_2str(int id, int handle);

#ifdef __cplusplus
}
#endif

#endif /* CLI_HOST_H */

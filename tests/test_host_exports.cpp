// The three host functions the library resolves from the process, served
// by the scripted host (test_host.h), which checks the protocol.
#include "cli_host.h"
#include "test_host.h"

extern "C" int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    return testhost::serve_next(rsp, handle, aux);
}

extern "C" char *cmd_path_get(int zero, int id, int *is_key)
{
    return testhost::serve_path(zero, id, is_key);
}

extern "C" char *cmd_attr_2str(int id, int handle) { return testhost::serve_value(id, handle); }

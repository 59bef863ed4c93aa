// The scripted host (test_host.cpp) for the allocation-failure test, with
// the names it calls and defines at the library's boundary changed:
// alloc_failure_test.cpp defines the host functions, which call these with
// the allocation hook paused so that only the library's allocations are
// counted and failed, and the drivers the host calls, which arm the hook
// for exactly the length of the library's call.
#define cmd_rsp_attr_getnext testhost_cmd_rsp_attr_getnext
#define cmd_path_get testhost_cmd_path_get
#define cmd_attr_2str testhost_cmd_attr_2str
#define cli_generic_show_plain measured_show_plain
#define cli_generic_show_table measured_show_table
#define cli_generic_show_json measured_show_json
#include "test_host.cpp"

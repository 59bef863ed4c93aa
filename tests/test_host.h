// A scripted host for the tests: it serves a response through the three
// host functions, checks that the library follows the host protocol, and
// captures what the library writes to stdout.
#ifndef CLIPRN_TEST_HOST_H
#define CLIPRN_TEST_HOST_H

#include <functional>
#include <string>
#include <vector>

#include "response.h"

namespace testhost {

// The responses are the host kit's, held in memory.
using Item = hostkit::Item;
using Response = hostkit::Response;

// Runs `body` with stdout captured and returns the bytes written.
std::string capture_stdout(const std::function<void()> &body);

// Serves `rsp` to cli_generic_show_plain / cli_generic_show_table /
// cli_generic_show_json and returns the output.  Protocol violations are
// recorded (see below).
std::string show_plain(const Response &rsp);
std::string show_table(const Response &rsp);
std::string show_json(const Response &rsp);

// The same, with the output sent to /dev/null: for long runs (fuzzing,
// soak) where only the protocol and the memory use matter.
void show_plain_discarded(const Response &rsp);
void show_table_discarded(const Response &rsp);
void show_json_discarded(const Response &rsp);

// The same, written wherever the calling thread's settings send it (the
// stream it set with cli_print_set_output).  Each thread has a host state
// of its own, so threads may serve responses at the same time.
void show_plain_as_set(const Response &rsp);
void show_table_as_set(const Response &rsp);
void show_json_as_set(const Response &rsp);

// Runs `body` with stdout sent to /dev/null.
void discard_stdout(const std::function<void()> &body);

// Protocol violations seen since the last driver run (show_plain and so on);
// empty when the library behaved.  Includes "not read to the end" when the
// driver returned before cmd_rsp_attr_getnext gave -1.
const std::vector<std::string> &violations();

// Number of cmd_path_get calls in the last run (for marker checks).
int path_get_calls();

// The host functions, checking the protocol as they serve the response of
// the running show_* call.  test_host_exports.cpp defines
// cmd_rsp_attr_getnext, cmd_path_get and cmd_attr_2str as these; a test
// that wraps the host functions defines them itself and calls these.
int serve_next(void *rsp, int *handle, int *aux);
char *serve_path(int zero, int id, int *is_key);
char *serve_value(int id, int handle);

// The drivers the show_* functions call: the library's, unless a test
// wraps them (to measure the library's part of a call).  Set before any
// thread serves a response.
struct Drivers {
    void (*plain)(void *rsp);
    void (*table)(void *rsp);
    void (*json)(void *rsp);
};
void use_drivers(const Drivers &drivers);

}  // namespace testhost

#endif

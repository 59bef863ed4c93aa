// A scripted host for the tests: it serves a response through the three
// host functions, checks that the library follows the host protocol, and
// captures what the library writes to stdout.
#ifndef CLIPRN_TEST_HOST_H
#define CLIPRN_TEST_HOST_H

#include <functional>
#include <string>
#include <vector>

namespace testhost {

// One result of cmd_rsp_attr_getnext: a marker, or an attribute with its
// path, value and key flag.  A null path or value is served as null.
struct Item {
    int id = 0;
    bool is_marker = false;
    bool is_key = false;
    bool null_path = false;
    bool null_value = false;
    std::string path;
    std::string value;
};

class Response {
public:
    Response &key(const std::string &path, const std::string &value);
    Response &item(const std::string &path, const std::string &value);
    Response &newline();
    Response &toggle_context();
    Response &toggle_layout();
    // An attribute served under an explicit id (e.g. a marker id that the
    // table driver must read as an attribute).
    Response &attribute_with_id(int id, const std::string &path, const std::string &value,
                                bool is_key = false);
    Response &null_path_item(const std::string &value);
    Response &null_value_item(const std::string &path);
    // Any item as it stands (e.g. a key with a null path).
    Response &add(const Item &item) { return push(item); }

    // Marker ids count as attributes that must be read (table driver).
    Response &markers_are_attributes(bool yes = true);

    const std::vector<Item> &items() const { return items_; }
    bool markers_read() const { return markers_read_; }

private:
    Response &push(Item item);
    std::vector<Item> items_;
    bool markers_read_ = false;
};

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

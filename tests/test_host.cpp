/*
 * Plays the host for one driver call at a time, handing out a response's items in order and
 * checking how the library reads them. A show_* call resets the calling thread's session and runs
 * the chosen driver, whose requests are answered by serve_next, serve_path and serve_value out of
 * that same session. For each attribute the expected order is next item, then path, then value,
 * each read once. Breaches are collected as text instead of stopping the run, and stay readable
 * until that thread's next run.
 */
#include "test_host.h"

#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_print.h"

namespace testhost {

namespace {

// The state of the host while one driver call reads a response.
struct Session {
    const Response *rsp = nullptr;
    size_t next = 0;        // index of the next item to serve
    bool ended = false;     // -1 was returned
    bool pending = false;   // an item was served and its reads are due
    int current_id = 0;
    int current_handle = 0;
    bool path_read = false;
    bool value_read = false;
    bool must_read = false; // the current item is an attribute to the driver
    // Host strings of the current item; freed at the next getnext so that a
    // library that keeps them is caught by the sanitizers and valgrind.
    char *path_copy = nullptr;
    char *value_copy = nullptr;
    int path_gets = 0;
    std::vector<std::string> violations;

    void violation(const std::string &what) { violations.push_back(what); }

    // Overwrites each string before freeing it, so a pointer kept too long tends to show up as a
    // run of X even without a sanitizer. The pointers are then nulled, which makes a repeated call
    // harmless.
    void release_strings()
    {
        if (path_copy)
            std::memset(path_copy, 'X', std::strlen(path_copy));
        if (value_copy)
            std::memset(value_copy, 'X', std::strlen(value_copy));
        std::free(path_copy);
        std::free(value_copy);
        path_copy = nullptr;
        value_copy = nullptr;
    }

    // Clearing pending makes a second call do nothing, so an unread attribute is reported once
    // although both serve_next and serve call this.
    void close_item()
    {
        if (pending && must_read && (!path_read || !value_read))
            violation("attribute " + std::to_string(current_id) + " not read");
        pending = false;
    }
};

// One host state per thread: threads serve their own responses at once.
thread_local Session g_session;

// An item with id 0 is numbered by its position, counted from 1: the item at index 2 gets id 3.
int item_id(const Item &item, size_t index)
{
    return item.id != 0 ? item.id : static_cast<int>(index) + 1;
}

// Serves `rsp` to `driver`, which `redirect` runs with stdout captured or
// discarded.
template <typename Redirect>
void serve(const Response &rsp, void (*driver)(void *), Redirect redirect)
{
    // The assignment below overwrites both string pointers without freeing them, so anything still
    // held has to go first.
    g_session.release_strings();
    g_session = Session{};
    g_session.rsp = &rsp;
    // The driver gets the response's own address, which serve_next compares with the session's
    // pointer.
    redirect([&] { driver(const_cast<Response *>(&rsp)); });
    // Matters when the driver returns without asking for another item; after a full read
    // serve_next has already closed the last one.
    g_session.close_item();
    g_session.release_strings();
    if (!g_session.ended)
        g_session.violation("not read to the end");
    // The response belongs to the caller and may be a temporary, so the pointer is dropped; the
    // violations and the call count stay for the accessors.
    g_session.rsp = nullptr;
}

std::string run(const Response &rsp, void (*driver)(void *))
{
    std::string out;
    serve(rsp, driver, [&](const std::function<void()> &body) { out = capture_stdout(body); });
    return out;
}

void run_discarded(const Response &rsp, void (*driver)(void *))
{
    serve(rsp, driver, discard_stdout);
}

void run_as_set(const Response &rsp, void (*driver)(void *))
{
    serve(rsp, driver, [](const std::function<void()> &body) { body(); });
}

}  // namespace

std::string capture_stdout(const std::function<void()> &body)
{
    return cliprn_testing::capture_stdout(body);
}

void discard_stdout(const std::function<void()> &body)
{
    // Opened once, since a long run calls this hundreds of thousands of
    // times, and closed at exit so that valgrind sees nothing left behind.
    struct NullStream {
        FILE *file = std::fopen("/dev/null", "w");
        ~NullStream() { if (file) std::fclose(file); }
    };
    static NullStream null_stream;
    if (!null_stream.file)
        std::abort();
    // stdout is one variable for the whole process, so no other thread may be using it during the
    // swap.
    FILE *saved = stdout;
    stdout = null_stream.file;
    body();
    stdout = saved;
}

namespace {

Drivers g_drivers = {cli_generic_show_plain, cli_generic_show_table, cli_generic_show_json};

}  // namespace

void use_drivers(const Drivers &drivers) { g_drivers = drivers; }

std::string show_plain(const Response &rsp) { return run(rsp, g_drivers.plain); }
std::string show_table(const Response &rsp) { return run(rsp, g_drivers.table); }
void show_plain_discarded(const Response &rsp) { run_discarded(rsp, g_drivers.plain); }
void show_table_discarded(const Response &rsp) { run_discarded(rsp, g_drivers.table); }
std::string show_json(const Response &rsp) { return run(rsp, g_drivers.json); }
void show_json_discarded(const Response &rsp) { run_discarded(rsp, g_drivers.json); }
void show_plain_as_set(const Response &rsp) { run_as_set(rsp, g_drivers.plain); }
void show_table_as_set(const Response &rsp) { run_as_set(rsp, g_drivers.table); }
void show_json_as_set(const Response &rsp) { run_as_set(rsp, g_drivers.json); }

// Refers to the calling thread's live list: its next run empties it, and runs in other threads
// don't appear in it.
const std::vector<std::string> &violations() { return g_session.violations; }
int path_get_calls() { return g_session.path_gets; }

int serve_next(void *rsp, int *handle, int *aux)
{
    auto &s = g_session;
    if (rsp != s.rsp || !s.rsp)
        s.violation("getnext with a foreign rsp");
    if (!handle || !aux)
        s.violation("getnext with a null handle or aux");
    // Asking for the next item ends the current one. This comes before the end checks so that the
    // last item is checked too.
    s.close_item();
    s.release_strings();
    if (s.ended) {
        s.violation("getnext after -1");
        return CLI_ATTR_END;
    }
    if (!s.rsp || s.next >= s.rsp->items().size()) {
        s.ended = true;
        return CLI_ATTR_END;
    }
    size_t index = s.next++;
    const Item &item = s.rsp->items()[index];
    s.pending = true;
    s.current_id = item_id(item, index);
    // Handles start at 1000 to differ from the default ids of short responses: index 2 has id 3
    // but handle 1002, so mixing the two up is noticed.
    s.current_handle = 1000 + static_cast<int>(index);
    s.path_read = false;
    s.value_read = false;
    s.must_read = !item.is_marker || s.rsp->markers_read();
    if (handle)
        *handle = s.current_handle;
    if (aux)
        *aux = 7;
    return s.current_id;
}

char *serve_path(int zero, int id, int *is_key)
{
    auto &s = g_session;
    s.path_gets++;
    if (zero != 0)
        s.violation("cmd_path_get first argument not 0");
    if (!s.pending || id != s.current_id)
        s.violation("cmd_path_get for id " + std::to_string(id) + " out of turn");
    if (s.path_read || s.value_read)
        s.violation("cmd_path_get twice or after cmd_attr_2str");
    s.path_read = true;
    const Item &item = s.rsp->items()[s.next - 1];
    if (item.is_marker && !s.rsp->markers_read())
        s.violation("cmd_path_get for a marker");
    if (is_key)
        *is_key = item.is_key ? 1 : 0;
    // Null at an item's first read; a repeated read is recorded but still served, and its earlier
    // copy is freed here.
    std::free(s.path_copy);
    s.path_copy = item.null_path ? nullptr : strdup(item.path.c_str());
    return s.path_copy;
}

char *serve_value(int id, int handle)
{
    auto &s = g_session;
    if (!s.pending || id != s.current_id)
        s.violation("cmd_attr_2str for id " + std::to_string(id) + " out of turn");
    if (handle != s.current_handle)
        s.violation("cmd_attr_2str with a wrong handle");
    if (!s.path_read || s.value_read)
        s.violation("cmd_attr_2str before cmd_path_get or twice");
    s.value_read = true;
    const Item &item = s.rsp->items()[s.next - 1];
    std::free(s.value_copy);
    s.value_copy = item.null_value ? nullptr : strdup(item.value.c_str());
    return s.value_copy;
}

}  // namespace testhost

#include "bench_host.h"

#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>

#include "cli_host.h"
#include "cli_print.h"

namespace benchhost {
namespace {

// The response being read and the position of the next attribute.  The
// attribute id is its index, which never collides with -1 or a marker.
const Response *g_rsp = nullptr;
size_t g_next = 0;

void run(const Response &rsp, void (*driver)(void *))
{
    g_rsp = &rsp;
    g_next = 0;
    driver(const_cast<Response *>(&rsp));
    g_rsp = nullptr;
}

}  // namespace

void show_plain(const Response &rsp) { run(rsp, cli_generic_show_plain); }
void show_table(const Response &rsp) { run(rsp, cli_generic_show_table); }
void show_json(const Response &rsp) { run(rsp, cli_generic_show_json); }

std::string capture_stdout(const std::function<void()> &body)
{
    return cliprn_testing::capture_stdout(body);
}

void send_stdout_to_null()
{
    FILE *null = std::fopen("/dev/null", "w");
    if (!null)
        std::abort();
    stdout = null;
}

}  // namespace benchhost

extern "C" int cmd_rsp_attr_getnext(void *, int *handle, int *)
{
    using benchhost::g_next;
    if (!benchhost::g_rsp || g_next >= benchhost::g_rsp->size())
        return CLI_ATTR_END;
    *handle = static_cast<int>(g_next);
    return static_cast<int>(g_next++);
}

extern "C" char *cmd_path_get(int, int id, int *is_key)
{
    const benchhost::Attribute &a = benchhost::g_rsp->at(static_cast<size_t>(id));
    *is_key = a.is_key;
    return a.path;
}

extern "C" char *cmd_attr_2str(int id, int)
{
    return benchhost::g_rsp->at(static_cast<size_t>(id)).value;
}

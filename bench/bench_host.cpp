#include "bench_host.h"

#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_host.h"
#include "cli_print.h"
#include "cli_printer.h"
#include "host.h"

namespace benchhost {
namespace {

// The reused buffer: a path at its start, a value at kValueAt.  Sized for
// the workloads' texts (checked when a text is served).
constexpr size_t kValueAt = 8192;
alignas(4096) char g_buffer[2 * kValueAt];

const char *copy_to_buffer(const char *text, unsigned len, size_t at)
{
    if (len >= kValueAt)
        std::abort();
    std::memcpy(g_buffer + at, text, len + 1);
    return g_buffer + at;
}

// A workload's response as the kit's host functions read it (host.h):
// every item an attribute whose id is its position, no text null, every
// value a string; the texts where the response holds them.
class StableTexts {
public:
    explicit StableTexts(const Response &response) : response_(response) {}
    size_t size() const { return response_.size(); }
    int id(size_t index) const { return static_cast<int>(index); }
    bool is_key(size_t index) const { return response_.at(index).is_key; }
    const char *path(size_t index) const { return response_.at(index).path; }
    const char *value(size_t index) const { return response_.at(index).value; }
    int type(size_t) const { return CLI_VALUE_STRING; }

protected:
    const Response &response_;
};

// The same, each text written into the one buffer.
class ReusedTexts : public StableTexts {
public:
    using StableTexts::StableTexts;
    const char *path(size_t index) const
    {
        const Attribute &a = response_.at(index);
        return copy_to_buffer(a.path, a.path_len, 0);
    }
    const char *value(size_t index) const
    {
        const Attribute &a = response_.at(index);
        return copy_to_buffer(a.value, a.value_len, kValueAt);
    }
};

// The response being read by the original interface and the position of
// the next attribute.
const Response *g_rsp = nullptr;
size_t g_next = 0;
Serving g_serving;

template <class Texts>
int show_with_printer(cli_printer *p, int view, const Response &rsp)
{
    Texts texts(rsp);
    hostkit::Reading<Texts> reading(texts);
    const cli_host &host = hostkit::Host<Texts>::functions(false, false);
    return cli_printer_show(p, view, &host, &reading, &reading);
}

void run(const Response &rsp, void (*driver)(void *), int view)
{
    g_rsp = &rsp;
    g_next = 0;
    if (!g_serving.printer) {
        if (!driver)  // a view of the printer's only
            std::abort();
        driver(const_cast<Response *>(&rsp));
    } else {
        cli_printer *p = cli_printer_new();
        if (!p || cli_printer_set_width(p, g_serving.width) != 0 ||
            cli_printer_set_text(p, g_serving.text) != 0 ||
            cli_printer_set_table(p, g_serving.table) != 0 ||
            cli_printer_set_output(p, stdout) != 0)
            std::abort();
        if (g_serving.texts == Texts::kReused)
            show_with_printer<ReusedTexts>(p, view, rsp);
        else
            show_with_printer<StableTexts>(p, view, rsp);
        cli_printer_free(p);
    }
    g_rsp = nullptr;
}

int next_attribute(int *handle)
{
    if (!g_rsp || g_next >= g_rsp->size())
        return CLI_ATTR_END;
    *handle = static_cast<int>(g_next);
    return static_cast<int>(g_next++);
}

const char *path_of(int id, int *is_key)
{
    const Attribute &a = g_rsp->at(static_cast<size_t>(id));
    *is_key = a.is_key;
    if (g_serving.texts == Texts::kReused)
        return copy_to_buffer(a.path, a.path_len, 0);
    return a.path;
}

const char *value_of(int id)
{
    const Attribute &a = g_rsp->at(static_cast<size_t>(id));
    if (g_serving.texts == Texts::kReused)
        return copy_to_buffer(a.value, a.value_len, kValueAt);
    return a.value;
}

}  // namespace

void set_serving(const Serving &serving) { g_serving = serving; }

void show_plain(const Response &rsp) { run(rsp, cli_generic_show_plain, CLI_VIEW_LISTING); }
void show_table(const Response &rsp) { run(rsp, cli_generic_show_table, CLI_VIEW_TABLE); }
void show_json(const Response &rsp) { run(rsp, cli_generic_show_json, CLI_VIEW_JSON); }
void show_xml(const Response &rsp) { run(rsp, nullptr, CLI_VIEW_XML); }
void show_json_lines(const Response &rsp) { run(rsp, nullptr, CLI_VIEW_JSON_LINES); }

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
    return benchhost::next_attribute(handle);
}

extern "C" char *cmd_path_get(int, int id, int *is_key)
{
    return const_cast<char *>(benchhost::path_of(id, is_key));
}

extern "C" char *cmd_attr_2str(int id, int)
{
    return const_cast<char *>(benchhost::value_of(id));
}

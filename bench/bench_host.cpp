#include "bench_host.h"

#include "stdout_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_host.h"
#include "cli_print.h"
#include "cli_printer.h"
#include "host.h"
#include "snprintf_host.h"

namespace benchhost {
namespace {

// The reused buffer: a path at its start, a value at kValueAt.  Sized for
// the workloads' texts (checked when a text is served).
constexpr size_t kValueAt = 8192;
alignas(4096) char g_buffer[2 * kValueAt];

const char *copy_to_buffer(const char *text, unsigned len, size_t at)
{
    // The length leaves out the terminator: 8191 bytes plus the NUL exactly fill one half, so a
    // path can't spill into the value.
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
// The store being read by the original interface instead (kFormatted).
const bench::NeighborStore *g_store = nullptr;

template <class Texts>
int show_with_printer(cli_printer *p, int view, const Response &rsp)
{
    Texts texts(rsp);
    hostkit::Reading<Texts> reading(texts);
    const cli_host &host = hostkit::Host<Texts>::functions(false, false);
    return cli_printer_show(p, view, &host, &reading, &reading);
}

// A printer with the serving's settings, writing to the stream stdout
// names now.
cli_printer *new_printer()
{
    cli_printer *p = cli_printer_new();
    if (!p || cli_printer_set_width(p, g_serving.width) != 0 ||
        cli_printer_set_text(p, g_serving.text) != 0 ||
        cli_printer_set_table(p, g_serving.table) != 0 || cli_printer_set_output(p, stdout) != 0)
        std::abort();
    return p;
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
        cli_printer *p = new_printer();
        if (g_serving.texts == Texts::kReused)
            show_with_printer<ReusedTexts>(p, view, rsp);
        else
            show_with_printer<StableTexts>(p, view, rsp);
        cli_printer_free(p);
    }
    g_rsp = nullptr;
}

// The store's attributes for the original interface.  Out of line, so
// that the functions serving a Response stay as they are (no frame).
[[gnu::noinline]] int next_stored(int *handle)
{
    if (!g_store || g_next >= g_store->size())
        return CLI_ATTR_END;
    *handle = static_cast<int>(g_next);
    return static_cast<int>(g_next++);
}

int next_attribute(int *handle)
{
    if (!g_rsp)
        return next_stored(handle);
    if (g_next >= g_rsp->size())
        return CLI_ATTR_END;
    *handle = static_cast<int>(g_next);
    return static_cast<int>(g_next++);
}

[[gnu::noinline]] const char *stored_path(int id, int *is_key)
{
    *is_key = g_store->is_key(static_cast<size_t>(id));
    return g_store->path(static_cast<size_t>(id));
}

[[gnu::noinline]] const char *stored_value(int id)
{
    return g_store->value(static_cast<size_t>(id));
}

const char *path_of(int id, int *is_key)
{
    if (g_serving.texts == Texts::kFormatted)
        return stored_path(id, is_key);
    const Attribute &a = g_rsp->at(static_cast<size_t>(id));
    *is_key = a.is_key;
    if (g_serving.texts == Texts::kReused)
        return copy_to_buffer(a.path, a.path_len, 0);
    return a.path;
}

const char *value_of(int id)
{
    if (g_serving.texts == Texts::kFormatted)
        return stored_value(id);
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

int show_store(const bench::NeighborStore &store, int view)
{
    if (g_serving.printer) {
        cli_printer *p = new_printer();
        hostkit::Reading<const bench::NeighborStore> reading(store);
        const cli_host &host = hostkit::Host<const bench::NeighborStore>::functions(false, false);
        int err = cli_printer_show(p, view, &host, &reading, &reading);
        cli_printer_free(p);
        return err;
    }
    void (*driver)(void *) = view == CLI_VIEW_LISTING ? cli_generic_show_plain
                             : view == CLI_VIEW_TABLE ? cli_generic_show_table
                             : view == CLI_VIEW_JSON  ? cli_generic_show_json
                                                      : nullptr;
    if (!driver)  // the original interface has no driver of the view
        std::abort();
    g_store = &store;
    g_next = 0;
    driver(const_cast<bench::NeighborStore *>(&store));  // a response the host ignores
    g_store = nullptr;
    return 0;
}

std::string capture_stdout(const std::function<void()> &body)
{
    return cliprn_testing::capture_stdout(body);
}

void send_stdout_to_null()
{
    FILE *null = std::fopen("/dev/null", "w");
    if (!null)
        std::abort();
    // Needs a C library where stdout can be assigned, as in glibc. The old stream stays open, so a
    // caller that saved its pointer can still write reports to it.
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

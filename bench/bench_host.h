// The benchmarks' host: serves a response held in memory through the three
// host functions, or through the host kit's printer host functions
// (hostkit/host.h), as cheaply as a real shell could, so that the time
// measured is the library's.
#ifndef CLIPRN_BENCH_HOST_H
#define CLIPRN_BENCH_HOST_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {
class NeighborStore;
}

namespace benchhost {

// One attribute as the host serves it.  The texts belong to whoever built
// the response (a workload's model); they outlive every call that reads
// them.  Not the kit's response held in memory: a copy of every text into
// it would move the texts, and the library's string functions cost more
// or less with where their texts lie, which would change the counts.
struct Attribute {
    char *path;
    char *value;
    int is_key;
    unsigned path_len;   // for the reused-buffer host's copies
    unsigned value_len;
};

class Response {
public:
    void add(char *path, char *value, bool is_key)
    {
        attributes_.push_back(Attribute{path, value, is_key ? 1 : 0,
                                        static_cast<unsigned>(std::strlen(path)),
                                        static_cast<unsigned>(std::strlen(value))});
    }
    size_t size() const { return attributes_.size(); }
    const Attribute &at(size_t id) const { return attributes_[id]; }

private:
    std::vector<Attribute> attributes_;
};

// How the host serves its texts and which door of the library it calls.
//   kStable   the texts where the response holds them: the same pointer
//             for every attribute of one path (the original benchmarks);
//   kReused   each path and value written into one buffer the host reuses
//             for every attribute, as a host formatting from a data store
//             does: no pointer is ever seen twice for the same text;
//   kFormatted  a data store's records, each value formatted as it is
//             asked for (snprintf_host.h; show_store).
// `printer`: through cli_printer_show (a printer made for the call with
// the thread's settings of the workload, writing to the stream stdout
// names), instead of the three exported host functions.
enum class Texts { kStable, kReused, kFormatted };
struct Serving {
    Texts texts = Texts::kStable;
    bool printer = false;
    int width = 0;  // the printer's settings (the ABI door uses the thread's)
    int text = 0;
    int table = 0;
};
// The serving of every later run (bench::show sets it per workload).
void set_serving(const Serving &serving);

// Runs a driver over the whole response: cli_generic_show_plain,
// cli_generic_show_table or cli_generic_show_json.
void show_plain(const Response &rsp);
void show_table(const Response &rsp);
void show_json(const Response &rsp);
// Serves the store's attributes in `view` (a CLI_VIEW_*) through the
// printer, or through the original interface's driver of the view;
// returns what cli_printer_show returned (0 from a driver).
int show_store(const bench::NeighborStore &store, int view);
// The views the printer alone has: CLI_VIEW_XML, CLI_VIEW_JSON_LINES (a
// workload that runs them is served through the printer).
void show_xml(const Response &rsp);
void show_json_lines(const Response &rsp);

// Runs `body` with stdout going to memory and returns the bytes written.
std::string capture_stdout(const std::function<void()> &body);

// Points stdout at /dev/null for the rest of the process (the library's
// real output path, buffered as a terminal-less shell's would be).
// Google Benchmark's own report goes to std::cout, which keeps the
// original stream.
void send_stdout_to_null();

}  // namespace benchhost

#endif

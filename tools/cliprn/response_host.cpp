// response_host.cpp - serves a parsed response through a struct cli_host.
//
// Attribute ids are the indexes of the items (0, 1, ...), so they never
// collide with CLI_ATTR_END or the marker ids, which are negative.  The
// handle stored with an id is the id again.  The path and value strings
// handed out are the response's own: a value stays valid for the whole
// run, a path at least until the next item is asked for.  The host's
// context is the position in the response being served, so no state is
// kept outside the call.
#include "response_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace cliprn {
namespace {

// The response being served, the next item and the end of the items
// served.
struct Serving {
    Response *response;
    size_t next;
    size_t end;
};

// What a marker or an unknown id reads as when the tables, which know no
// markers, ask for its path and value: no path (no tokens) and the
// placeholder value.
constexpr const char *kNoPath = "";
constexpr const char *kNoValue = CLI_PLACEHOLDER;

int marker_id(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Newline:
        return CLI_ATTR_NEWLINE;
    case ItemKind::ToggleContext:
        return CLI_ATTR_TOGGLE_CONTEXT;
    case ItemKind::ToggleLayout:
        return CLI_ATTR_TOGGLE_LAYOUT;
    case ItemKind::Key:
    case ItemKind::Attr:
        break;
    }
    return CLI_ATTR_END;  // not a marker
}

// Whether `id` is an attribute of the response being served (not a marker
// or an unknown id).
bool is_attribute(const Serving &serving, int id)
{
    if (id < 0 || static_cast<size_t>(id) >= serving.response->size())
        return false;
    ItemKind kind = serving.response->kind(static_cast<size_t>(id));
    return kind == ItemKind::Key || kind == ItemKind::Attr;
}

int next_item(void * /*ctx*/, void *rsp, int *handle)
{
    Serving *serving = static_cast<Serving *>(rsp);
    if (serving->next >= serving->end)
        return CLI_ATTR_END;
    size_t index = serving->next++;
    int id = marker_id(serving->response->kind(index));
    if (id == CLI_ATTR_END)
        id = static_cast<int>(index);
    *handle = id;
    return id;
}

const char *item_path(void *ctx, int id, int *is_key)
{
    const Serving &serving = *static_cast<Serving *>(ctx);
    bool known = is_attribute(serving, id);
    size_t index = static_cast<size_t>(id);
    *is_key = known && serving.response->kind(index) == ItemKind::Key;
    return known ? serving.response->path(index) : kNoPath;
}

const char *item_value(void *ctx, int id, int /*handle*/)
{
    const Serving &serving = *static_cast<Serving *>(ctx);
    return is_attribute(serving, id) ? serving.response->value(static_cast<size_t>(id)) : kNoValue;
}

int item_type(void *ctx, int id, int /*handle*/)
{
    const Serving &serving = *static_cast<Serving *>(ctx);
    if (!is_attribute(serving, id))
        return CLI_VALUE_STRING;
    switch (serving.response->type(static_cast<size_t>(id))) {
    case ValueType::Number:
        return CLI_VALUE_NUMBER;
    case ValueType::Boolean:
        return CLI_VALUE_BOOLEAN;
    case ValueType::Null:
        return CLI_VALUE_NULL;
    case ValueType::String:
        break;
    }
    return CLI_VALUE_STRING;
}

constexpr struct cli_host kHost = {next_item, item_path, item_value, item_type};

int view_id(View view)
{
    switch (view) {
    case View::Table:
        return CLI_VIEW_TABLE;
    case View::Json:
        return CLI_VIEW_JSON;
    case View::Listing:
        break;
    }
    return CLI_VIEW_LISTING;
}

// The library notes a chosen column or sort name that no table of a call
// has a column for.  A response printed one call a run is one output, so
// each run's messages are gathered: the notes that every run gave are
// written once, at the end, the other messages after their run.  Only a
// JSON document has runs, and its messages go to standard error
// (main.cpp), to which the printer is set back.
class RunNotes {
public:
    explicit RunNotes(cli_printer *printer) : printer_(printer) {}
    RunNotes(const RunNotes &) = delete;
    RunNotes &operator=(const RunNotes &) = delete;
    ~RunNotes()
    {
        if (gathered_ == nullptr)
            return;
        cli_printer_set_messages(printer_, stderr);
        std::fclose(gathered_);
        std::free(text_);
    }

    void start_run()
    {
        gathered_ = open_memstream(&text_, &len_);
        if (gathered_ != nullptr)
            cli_printer_set_messages(printer_, gathered_);
    }
    void end_run()
    {
        if (gathered_ == nullptr)
            return;
        cli_printer_set_messages(printer_, stderr);
        bool closed = std::fclose(gathered_) == 0;
        gathered_ = nullptr;
        if (closed)
            sort_out(std::string(text_, len_));
        std::free(text_);
        text_ = nullptr;
        runs_++;
    }
    void write_common() const
    {
        for (const auto &note : notes_)
            if (note.second == runs_)
                std::fputs(note.first.c_str(), stderr);
    }

private:
    static bool is_note(const std::string &line)
    {
        return line.rfind("No table has a column", 0) == 0;
    }
    void sort_out(const std::string &text)
    {
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(at, end - at);
            at = end;
            if (!is_note(line)) {
                std::fputs(line.c_str(), stderr);
                continue;
            }
            auto known = std::find_if(notes_.begin(), notes_.end(),
                                      [&](const auto &note) { return note.first == line; });
            if (known != notes_.end())
                known->second++;
            else if (runs_ == 0)
                notes_.emplace_back(line, 1);
        }
    }

    cli_printer *printer_;
    FILE *gathered_ = nullptr;
    char *text_ = nullptr;
    size_t len_ = 0;
    size_t runs_ = 0;
    std::vector<std::pair<std::string, size_t>> notes_;  // each with the runs that gave it
};

}  // namespace

ResponsePrinter::ResponsePrinter() : printer_(cli_printer_new())
{
    if (printer_ == nullptr)
        throw std::bad_alloc();
}

ResponsePrinter::~ResponsePrinter() { cli_printer_free(printer_); }

int ResponsePrinter::show(Response &response, View view)
{
    const std::vector<KeyColumnsRun> *runs = response.key_column_runs();
    if (view != View::Table || !runs || runs->empty()) {
        cli_printer_set_key_columns(printer_, 1);
        return show_items(response, view, 0, response.size());
    }
    // One call a run, each with its key columns; the empty line the table
    // view writes between two tables of one call goes between the calls.
    RunNotes notes(printer_);
    for (size_t r = 0; r < runs->size(); ++r) {
        size_t end = r + 1 < runs->size() ? (*runs)[r + 1].first : response.size();
        cli_printer_set_key_columns(printer_, (*runs)[r].key_columns);
        if (r > 0 && std::fputc('\n', stdout) == EOF)
            return errno != 0 ? errno : EIO;
        notes.start_run();
        int error = show_items(response, view, (*runs)[r].first, end);
        notes.end_run();
        if (error != 0)
            return error;
    }
    notes.write_common();
    return 0;
}

int ResponsePrinter::show_items(Response &response, View view, size_t first, size_t end)
{
    Serving serving{&response, first, end};
    return cli_printer_show(printer_, view_id(view), &kHost, &serving, &serving);
}

}  // namespace cliprn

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
#include <string_view>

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
// has a column for.  cliprn notes those of a JSON document itself, over
// all its calls (one a run of key columns) and all its files, with the
// columns they may have meant: each call's messages are gathered and
// written on after it, but for the library's notes.  A JSON document's
// messages go to standard error (main.cpp), to which the printer is set
// back.
class WithoutColumnNotes {
public:
    explicit WithoutColumnNotes(cli_printer *printer) : printer_(printer) {}
    WithoutColumnNotes(const WithoutColumnNotes &) = delete;
    WithoutColumnNotes &operator=(const WithoutColumnNotes &) = delete;
    ~WithoutColumnNotes() { end_call(); }

    void start_call()
    {
        gathered_ = open_memstream(&text_, &len_);
        if (gathered_ != nullptr)
            cli_printer_set_messages(printer_, gathered_);
    }
    void end_call()
    {
        if (gathered_ == nullptr)
            return;
        cli_printer_set_messages(printer_, stderr);
        if (std::fclose(gathered_) == 0)
            write_on(text_, len_);
        gathered_ = nullptr;
        std::free(text_);
        text_ = nullptr;
    }

private:
    static void write_on(const char *text, size_t len)
    {
        static constexpr std::string_view kNote = "No table has a column";
        std::string_view rest(text, len);
        while (!rest.empty()) {
            size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end);
            if (line.substr(0, kNote.size()) != kNote)
                std::fwrite(line.data(), 1, line.size(), stderr);
        }
    }

    cli_printer *printer_;
    FILE *gathered_ = nullptr;
    char *text_ = nullptr;
    size_t len_ = 0;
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
    WithoutColumnNotes notes(printer_);
    if (view != View::Table || !runs || runs->empty()) {
        cli_printer_set_key_columns(printer_, 1);
        if (own_column_notes_)
            notes.start_call();
        return show_items(response, view, 0, response.size());
    }
    // One call a run, each with its key columns; the empty line the table
    // view writes between two tables of one call goes between the calls.
    for (size_t r = 0; r < runs->size(); ++r) {
        size_t end = r + 1 < runs->size() ? (*runs)[r + 1].first : response.size();
        cli_printer_set_key_columns(printer_, (*runs)[r].key_columns);
        if (r > 0 && std::fputc('\n', stdout) == EOF)
            return errno != 0 ? errno : EIO;
        if (own_column_notes_)
            notes.start_call();
        int error = show_items(response, view, (*runs)[r].first, end);
        notes.end_call();
        if (error != 0)
            return error;
    }
    return 0;
}

int ResponsePrinter::show_items(Response &response, View view, size_t first, size_t end)
{
    Serving serving{&response, first, end};
    return cli_printer_show(printer_, view_id(view), &kHost, &serving, &serving);
}

}  // namespace cliprn

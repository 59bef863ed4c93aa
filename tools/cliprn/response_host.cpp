// response_host.cpp - serves a parsed response through the host kit's
// struct cli_host (hostkit/host.h).
//
// Attribute ids are the indexes of the items (0, 1, ...), so they never
// collide with CLI_ATTR_END or the marker ids, which are negative.  The
// path and value strings handed out are the response's own: a value stays
// valid for the whole run, a path at least until the next item is asked
// for.  The host's context is the reading of the response being served,
// so no state is kept outside the call.
#include "response_host.h"

#include "host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

namespace cliprn {
namespace {

// A response as the kit's host functions read it.  A marker or an
// unknown id reads, to the tables, which know no markers, as no path (no
// tokens) and the placeholder value.
class Served {
public:
    explicit Served(Response &response) : response_(response) {}
    size_t size() const { return response_.size(); }
    int id(size_t index) const
    {
        int marker = hostkit::marker_id_of(response_.kind(index));
        return marker != CLI_ATTR_END ? marker : static_cast<int>(index);
    }
    bool is_key(size_t index) const { return response_.kind(index) == ItemKind::Key; }
    const char *path(size_t index) const
    {
        return attribute(index) ? response_.path(index) : kNoPath;
    }
    const char *value(size_t index) const
    {
        return attribute(index) ? response_.value(index) : kNoValue;
    }
    int type(size_t index) const
    {
        return attribute(index) ? static_cast<int>(response_.type(index)) : CLI_VALUE_STRING;
    }

private:
    static constexpr const char *kNoPath = "";
    static constexpr const char *kNoValue = CLI_PLACEHOLDER;
    bool attribute(size_t index) const { return hostkit::is_attribute_kind(response_.kind(index)); }

    Response &response_;
};

int view_id(View view)
{
    switch (view) {
    case View::Table:
        return CLI_VIEW_TABLE;
    case View::Json:
        return CLI_VIEW_JSON;
    case View::Xml:
        return CLI_VIEW_XML;
    case View::JsonLines:
        return CLI_VIEW_JSON_LINES;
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
    Served served(response);
    hostkit::Reading<Served> reading(served, first, end);
    const cli_host &host = hostkit::Host<Served>::functions(true, false);
    return cli_printer_show(printer_, view_id(view), &host, &reading, &reading);
}

}  // namespace cliprn

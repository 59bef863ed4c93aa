// response_host.cpp - serves a parsed response through the host kit's
// struct cli_host (hostkit/host.h).
//
// Attribute ids are the positions of the items (0, 1, ...), so they never
// collide with CLI_ATTR_END or the marker ids, which are negative.  The
// path and value strings handed out are the response's own, valid at
// least until the next item is asked for: the library asks for an item's
// texts only before it asks for the next item, in every view, so a
// response file is served while it is read (streamed_response.h).  The
// host's context is the reading of the response being served, so no
// state is kept outside the call.
#include "response_host.h"

#include "host.h"
#include "streamed_response.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        return marker != CLI_ATTR_END ? marker : static_cast<int>(response_.position(index));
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
    // A marker, which the tables read as an attribute, has no value: null,
    // which the library reads as the placeholder (and CSV as an empty field).
    static constexpr const char *kNoValue = nullptr;
    bool attribute(size_t index) const { return hostkit::is_attribute_kind(response_.kind(index)); }

    Response &response_;
};

// A response file served while it is read (streamed_response.h), through
// host functions of its own: `next` goes on to the file's next item
// itself (the first is read before the call), where the kit's live
// functions would ask a Refill for every item and, for the JSON view,
// whether to stop; the others serve the item at hand as Served does.  A
// file that stops before its end ends the response there, or cancels the
// call (`cancels`: the JSON view, whose document is then left unfinished).
class StreamHost {
public:
    StreamHost(StreamedResponse &response, bool cancels)
        : response_(response), served_(response), cancels_(cancels)
    {
    }

    static const cli_host &functions()
    {
        static const cli_host kFunctions{next, path, value, type};
        return kFunctions;
    }

private:
    static StreamHost &of(void *context) { return *static_cast<StreamHost *>(context); }

    static int next(void *, void *rsp, int *handle)
    {
        StreamHost &h = of(rsp);
        bool at_hand = h.started_ ? h.response_.advance() : h.response_.size() != 0;
        h.started_ = true;
        if (!at_hand)
            return h.cancels_ && h.response_.failed() ? CLI_ATTR_CANCEL : CLI_ATTR_END;
        *handle = 0;
        return h.served_.id(0);
    }
    static const char *path(void *ctx, int, int *is_key)
    {
        StreamHost &h = of(ctx);
        *is_key = h.served_.is_key(0);
        return h.served_.path(0);
    }
    static const char *value(void *ctx, int, int) { return of(ctx).served_.value(0); }
    static int type(void *ctx, int, int) { return of(ctx).served_.type(0); }

    StreamedResponse &response_;
    Served served_;
    bool cancels_;
    bool started_ = false;  // the item read before the call was served
};

int view_id(View view)
{
    switch (view) {
    case View::Table:
        return CLI_VIEW_TABLE;
    case View::Json:
        return CLI_VIEW_JSON;
    case View::Csv:
        return CLI_VIEW_CSV;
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
// columns they may have meant: during each call the library's messages
// go through a stream of cliprn's own, which writes them on to standard
// error as they come, but for the library's notes.  It holds no more of
// a line than the note's start, so a call's messages take no memory
// however many there are (one a path a table drops).  A JSON document's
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
        static const cookie_io_functions_t kFilter = {nullptr, write_lines, nullptr, nullptr};
        filtered_ = fopencookie(this, "w", kFilter);
        if (filtered_ == nullptr)
            return;
        std::setvbuf(filtered_, nullptr, _IONBF, 0);  // every write reaches write_lines
        cli_printer_set_messages(printer_, filtered_);
    }
    void end_call()
    {
        if (filtered_ == nullptr)
            return;
        cli_printer_set_messages(printer_, stderr);
        std::fclose(filtered_);
        filtered_ = nullptr;
        pass(std::string_view(start_, held_));  // a last line without its newline
        held_ = 0;
        line_ = Line::Starting;
    }

private:
    static constexpr std::string_view kNote = "No table has a column";

    // Where the line being written is: its start not yet seen in full,
    // written on, or left out.
    enum class Line { Starting, Written, LeftOut };

    static ssize_t write_lines(void *cookie, const char *bytes, size_t size)
    {
        static_cast<WithoutColumnNotes *>(cookie)->filter(std::string_view(bytes, size));
        return static_cast<ssize_t>(size);
    }

    static void pass(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); }

    void filter(std::string_view bytes)
    {
        while (!bytes.empty()) {
            size_t eol = bytes.find('\n');
            size_t piece = eol == std::string_view::npos ? bytes.size() : eol + 1;
            if (line_ == Line::Starting) {
                // The line's first bytes, up to the note's length, tell.
                piece = std::min(piece, kNote.size() - held_);
                std::memcpy(start_ + held_, bytes.data(), piece);
                held_ += piece;
                std::string_view start(start_, held_);
                if (start == kNote) {
                    line_ = Line::LeftOut;
                } else if (held_ == kNote.size() || start.back() == '\n') {
                    pass(start);
                    line_ = Line::Written;
                }
                if (line_ != Line::Starting)
                    held_ = 0;
            } else if (line_ == Line::Written) {
                pass(bytes.substr(0, piece));
            }
            if (bytes[piece - 1] == '\n')
                line_ = Line::Starting;
            bytes.remove_prefix(piece);
        }
    }

    cli_printer *printer_;
    FILE *filtered_ = nullptr;
    char start_[kNote.size()];
    size_t held_ = 0;  // of start_
    Line line_ = Line::Starting;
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

int ResponsePrinter::show_streamed(StreamedResponse &response, View view)
{
    cli_printer_set_key_columns(printer_, 1);
    // A JSON document of a file that stops before its end is left
    // unfinished, so that no reader takes a part of it for the whole.
    StreamHost host(response, view == View::Json);
    return cli_printer_show(printer_, view_id(view), &StreamHost::functions(), &host, &host);
}

int ResponsePrinter::show_items(Response &response, View view, size_t first, size_t end)
{
    Served served(response);
    hostkit::Reading<Served> reading(served, first, end);
    const cli_host &host = hostkit::Host<Served>::functions(true, false);
    return cli_printer_show(printer_, view_id(view), &host, &reading, &reading);
}

}  // namespace cliprn

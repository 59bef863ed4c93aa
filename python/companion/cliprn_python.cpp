// cliprn_python.cpp - the Python package's companion (cliprn_python.h): the
// host and writer that answer from a call's state, and cliprn's JSON reader
// served through a host.
#include "cliprn_python.h"

#include "json_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/types.h>

namespace {

// ---- The package's host and writer ------------------------------------------

cliprn_python_call *call_of(void *ctx) { return static_cast<cliprn_python_call *>(ctx); }

// Asks the package for one item through read_item, which leaves its answer in the call: the id
// here, and the path, key flag, value and type that the three functions below hand out.
int next_item(void *ctx, void * /*rsp*/, int *handle)
{
    cliprn_python_call *call = call_of(ctx);
    // A failure is sticky: once failed is set, read_item is not called again and the show is
    // cancelled.
    if (call->failed)
        return CLI_ATTR_CANCEL;
    // Set before the callback so that a callback that returns without storing an id is told apart
    // from one that did; the previous item's id would otherwise be taken as a new answer.
    call->id = CLIPRN_PYTHON_NO_ANSWER;
    call->read_item(call);
    if (call->id == CLIPRN_PYTHON_NO_ANSWER) {
        call->failed = 1;
        return CLI_ATTR_CANCEL;
    }
    *handle = call->id;
    return call->id;
}

// The library asks for these only after `next` answered with an id.
const char *item_path(void *ctx, int /*id*/, int *is_key)
{
    cliprn_python_call *call = call_of(ctx);
    *is_key = call->is_key;
    // The pointer is the package's own and is passed on uncopied, so it has to stay valid until
    // the next call of next_item.
    return call->path;
}

const char *item_value(void *ctx, int /*id*/, int /*handle*/) { return call_of(ctx)->value; }

int item_type(void *ctx, int /*id*/, int /*handle*/) { return call_of(ctx)->type; }

constexpr cli_host kHost = {next_item, item_path, item_value, item_type};

// The answer of a writer function: its status, ECANCELED once the call failed.
int written(cliprn_python_call *call, void (*write)(cliprn_python_call *, const char *, size_t),
            const char *text, size_t len)
{
    // Shares the failed flag with next_item, so a callback that gave no answer while reading also
    // stops the writing, and the other way round.
    if (call->failed)
        return ECANCELED;
    // The same sentinel scheme as in next_item: a status left untouched counts as a failure, not
    // as success.
    call->status = CLIPRN_PYTHON_NO_ANSWER;
    write(call, text, len);
    if (call->status == CLIPRN_PYTHON_NO_ANSWER) {
        call->failed = 1;
        return ECANCELED;
    }
    // Zero means the text was taken; another value goes back to the library as the errno that ends
    // the call.
    return call->status;
}

ssize_t write_message(void *cookie, const char *text, size_t len)
{
    cliprn_python_call *call = call_of(cookie);
    int status = written(call, call->write_message, text, len);
    if (status != 0) {
        errno = status;
        return -1;
    }
    // A status of 0 covers the whole piece, so the full length is reported and stdio has no rest
    // to write again.
    return static_cast<ssize_t>(len);
}

// ---- Documents --------------------------------------------------------------

cliprn_python_serving *serving_of(void *ctx) { return static_cast<cliprn_python_serving *>(ctx); }

// Entries between two polls: a poll is a call back into the package, too costly to make for each
// entry.
constexpr size_t kPollEvery = 1024;

// What a marker reads as to the tables, which know no markers: no path
// and the placeholder, as cliprn serves it.
bool is_attribute(cliprn::Response &response, int id)
{
    // The sign is tested first because the cast would turn a negative id into a huge index; the
    // range test then keeps kind() within the response.
    if (id < 0 || static_cast<size_t>(id) >= response.size())
        return false;
    cliprn::ItemKind kind = response.kind(static_cast<size_t>(id));
    return kind == cliprn::ItemKind::Key || kind == cliprn::ItemKind::Attr;
}

// Maps a marker to the id the library knows it by. Keys and attributes give CLI_ATTR_END, which
// next_entry reads as "use the index instead" and does not pass on.
int marker_id(cliprn::ItemKind kind)
{
    switch (kind) {
    case cliprn::ItemKind::Newline:
        return CLI_ATTR_NEWLINE;
    case cliprn::ItemKind::ToggleContext:
        return CLI_ATTR_TOGGLE_CONTEXT;
    case cliprn::ItemKind::ToggleLayout:
        return CLI_ATTR_TOGGLE_LAYOUT;
    case cliprn::ItemKind::Key:
    case cliprn::ItemKind::Attr:
        break;
    }
    return CLI_ATTR_END;  // not a marker
}

// Whether the package asks the call to stop (a poll that does not answer
// does too).
bool polled_cancel(cliprn_python_serving *serving)
{
    // Tests the position in the document, not a count of calls: serving from 1000 to 3000 polls at
    // 1024 and 2048.
    if (serving->poll == nullptr || serving->next % kPollEvery != 0)
        return false;
    serving->cancel = CLIPRN_PYTHON_NO_ANSWER;
    serving->poll(serving);
    return serving->cancel != 0;
}

}  // namespace

// Owns the response and all its texts; pointers handed out by the functions below lead into it and
// end with cliprn_python_free_document.
struct cliprn_python_document {
    cliprn::JsonResponse response;
};

namespace {

// Serves the entries from next up to, not including, end, so one document can be shown in parts.
// An attribute's id is its index in the response, which lets the path, value and type functions
// look it up without further state.
int next_entry(void *ctx, void * /*rsp*/, int *handle)
{
    cliprn_python_serving *serving = serving_of(ctx);
    if (serving->next >= serving->end)
        return CLI_ATTR_END;
    // Polled before next advances, so a cancelled call leaves the position at the first entry not
    // served.
    if (polled_cancel(serving))
        return CLI_ATTR_CANCEL;
    size_t index = serving->next++;
    // For example, an attribute at index 7 gives CLI_ATTR_END here and is served with id 7, while
    // a newline marker is served as CLI_ATTR_NEWLINE. Context toggles are also counted in the
    // serving.
    int id = marker_id(serving->document->response.kind(index));
    if (id == CLI_ATTR_END)
        id = static_cast<int>(index);
    else if (id == CLI_ATTR_TOGGLE_CONTEXT)
        ++serving->toggles;
    *handle = id;
    return id;
}

const char *entry_path(void *ctx, int id, int *is_key)
{
    cliprn::Response &response = serving_of(ctx)->document->response;
    bool known = is_attribute(response, id);
    *is_key = known && response.kind(static_cast<size_t>(id)) == cliprn::ItemKind::Key;
    return known ? response.path(static_cast<size_t>(id)) : "";
}

const char *entry_value(void *ctx, int id, int /*handle*/)
{
    cliprn::Response &response = serving_of(ctx)->document->response;
    return is_attribute(response, id) ? response.value(static_cast<size_t>(id)) : CLI_PLACEHOLDER;
}

int entry_type(void *ctx, int id, int /*handle*/)
{
    cliprn::Response &response = serving_of(ctx)->document->response;
    if (!is_attribute(response, id))
        return CLI_VALUE_STRING;
    // The cast relies on the response's type values being numbered as the CLI_VALUE_* constants.
    return static_cast<int>(response.type(static_cast<size_t>(id)));  // its CLI_VALUE_*
}

constexpr cli_host kDocumentHost = {next_entry, entry_path, entry_value, entry_type};

// Uses malloc because the copy leaves through the C interface and is released with free in
// cliprn_python_free_message. Gives null when memory runs out.
char *copy_of(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

extern "C" {

int cliprn_python_abi(void) { return CLIPRN_PYTHON_ABI; }

const struct cli_host *cliprn_python_host(void) { return &kHost; }

// Has the signature cli_printer_set_writer takes; ctx has to be the same cliprn_python_call the
// host functions get, so that both see one failed flag.
int cliprn_python_write(void *ctx, const char *text, size_t len)
{
    cliprn_python_call *call = call_of(ctx);
    return written(call, call->write_text, text, len);
}

// The stream keeps a pointer to the call, which therefore has to outlive it. There is no close
// function, so closing the stream leaves the call alone.
FILE *cliprn_python_open_messages(struct cliprn_python_call *call)
{
    cookie_io_functions_t functions = {nullptr, write_message, nullptr, nullptr};
    FILE *stream = fopencookie(call, "w", functions);
    // Without a buffer, text reaches write_message as it is written, not at a later flush or at
    // the close.
    if (stream != nullptr)
        std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

int cliprn_python_close_messages(FILE *stream) { return std::fclose(stream); }

// Returns a document the caller frees, or null. With null, error holds a message to release with
// cliprn_python_free_message, or stays null when memory ran out.
cliprn_python_document *cliprn_python_read_json(const char *text, size_t size, const char *name,
                                                const char *list_name,
                                                const char *const *key_names, size_t key_count,
                                                const char *const *column_names,
                                                size_t column_count, int view, char **error)
{
    *error = nullptr;
    // Running out of memory is turned into a null result here, as the exception must not pass
    // through the C interface to the caller.
    try {
        // The reading cliprn's load_json_document asks for with --from-json.
        cliprn::JsonReading reading;
        // A null list name keeps the default that JsonReading starts with.
        if (list_name != nullptr)
            reading.list_name = list_name;
        reading.key_names.assign(key_names, key_names + key_count);
        bool tables = view == CLI_VIEW_TABLE || view == CLI_VIEW_CSV;  // CSV prints the tables
        bool whole_document = view == CLI_VIEW_JSON || view == CLI_VIEW_XML ||
                              view == CLI_VIEW_JSON_LINES;  // the document's own shape
        // A view that is neither a table nor a whole document falls to the listing's layout.
        reading.layout = tables           ? cliprn::JsonLayout::Tables
                         : whole_document ? cliprn::JsonLayout::Document
                                          : cliprn::JsonLayout::Listing;
        reading.entry_headings = view == CLI_VIEW_LISTING;
        if (tables)
            reading.column_names.assign(column_names, column_names + column_count);
        auto *document = new cliprn_python_document;
        std::string message;
        if (cliprn::read_json_document({text, size}, name, reading, &document->response,
                                       &message))
            return document;
        delete document;
        *error = copy_of(message);
    } catch (const std::bad_alloc &) {
    }
    return nullptr;
}

void cliprn_python_free_document(cliprn_python_document *document) { delete document; }

void cliprn_python_free_message(char *message) { std::free(message); }

size_t cliprn_python_document_notes(const cliprn_python_document *document)
{
    return document->response.notes().size();
}

// The index is not checked: it has to be below cliprn_python_document_notes. The text belongs to
// the document.
const char *cliprn_python_document_note(const cliprn_python_document *document, size_t index)
{
    return document->response.notes()[index].c_str();
}

// The count it stores is the bound for n in cliprn_python_document_column_ending, for the same
// index.
int cliprn_python_document_column_found(const cliprn_python_document *document, size_t index,
                                        size_t *count)
{
    const cliprn::ColumnMatch &match = document->response.column_matches()[index];
    *count = match.ending_with.size();
    return match.found;
}

const char *cliprn_python_document_column_ending(const cliprn_python_document *document,
                                                 size_t index, size_t n)
{
    return document->response.column_matches()[index].ending_with[n].c_str();
}

// True when there is at least one attribute but no key. A response that is empty or holds just
// markers gives 0.
int cliprn_python_document_lacks_key(const cliprn_python_document *document)
{
    const cliprn::Response &response = document->response;
    bool has_attribute = false;
    for (size_t i = 0; i < response.size(); ++i) {
        cliprn::ItemKind kind = response.kind(i);
        if (kind == cliprn::ItemKind::Key)
            return 0;
        has_attribute = has_attribute || kind == cliprn::ItemKind::Attr;
    }
    return has_attribute;
}

// The response may have no list of runs at all, which counts as 0.
size_t cliprn_python_document_runs(const cliprn_python_document *document)
{
    const std::vector<cliprn::KeyColumnsRun> *runs = document->response.key_column_runs();
    return runs ? runs->size() : 0;
}

// Call it only with an index below cliprn_python_document_runs, since the list is dereferenced
// unchecked. A run ends where the next begins, the last at the document's end: with runs starting
// at 0 and 40 in 100 entries, they are 0 to 40 and 40 to 100, ends excluded.
void cliprn_python_document_run(const cliprn_python_document *document, size_t index,
                                size_t *first, size_t *end, int *key_columns)
{
    const std::vector<cliprn::KeyColumnsRun> &runs = *document->response.key_column_runs();
    *first = runs[index].first;
    *end = index + 1 < runs.size() ? runs[index + 1].first : document->response.size();
    *key_columns = runs[index].key_columns;
}

size_t cliprn_python_document_size(const cliprn_python_document *document)
{
    return document->response.size();
}

// The ctx that goes with this host is a cliprn_python_serving with its document, next and end set;
// rsp is ignored.
const struct cli_host *cliprn_python_document_host(void) { return &kDocumentHost; }

}  // extern "C"

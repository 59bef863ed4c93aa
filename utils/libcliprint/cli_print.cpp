/*
 * cli_print.cpp - libcliprn: prints a shell's show responses as indented
 * listings or as tables.
 *
 * The host owns the response and exports three functions through which the
 * library reads it, one attribute at a time (cli_host.h).  Each attribute
 * has a path (/show/interfaces/interface/speed), a printable value and a
 * key flag.  The library writes text to `stdout` and returns nothing; the
 * only state that outlives a call is the two mode flags.
 *
 * Map of this file:
 *   1. Support: checks, texts we own, writing to stdout.
 *   2. Intake: path tokens, reading one attribute.
 *   3. Listing: key nesting and display tokens, composing and writing
 *      lines, the listing driver.
 *   4. Tables: the table model, segments and printing, the table driver.
 *
 * Contracts and limits:
 *   - Every text the library keeps is its own malloc'd copy; host strings
 *     are used only while their attribute is processed.  Everything a
 *     driver call allocates is released before it returns.
 *   - No token outside tokens[0..count-1] is ever read, no record is
 *     written past its capacity, whatever the host returns.
 *   - Host texts are written as data, never as a format.
 *   - No exception leaves an exported function.  When memory runs out,
 *     a copy is missing (null) and is shown as the placeholder "-".
 *   - Capacities: 30 tokens a path, 29 open key levels, 50 columns and 100
 *     rows a table, 10 stored segments of at most 20 columns.  A composed
 *     listing line holds at most 999 characters.
 */
#include "cli_print.h"

#include "cli_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

int g_auto_layout = 1;
int g_path_context = 0;

namespace {

/* ==== 1. Support =========================================================== */

constexpr int kLineMeasure = 72;     // items are joined while a line stays within
constexpr int kTerminalWidth = 78;   // folding of long items; table segments
constexpr size_t kLineCapacity = 999; // a composed listing line is cut here
constexpr int kMaxOpenLevels = CLI_MAX_KEY_LEVELS - 1;
constexpr int kColumnGap = 3;        // spaces after every table cell

constexpr const char *kSourceName = "../utils/libcliprint/cli_print";
constexpr const char *kPlaceholderText = "-";
constexpr const char *kKeywordValue = "keyword";
constexpr const char *kUnknownValue = "null:unknown-val";

// attr_entry's texts are `char *`; these give the empty path and the
// placeholder value a writable home without casting away const.
char g_empty_path[] = "";
char g_placeholder_value[] = "-";

void write_held_output();

void report_failed_check(const char *expr, const char *func, int line)
{
    write_held_output();
    std::fprintf(stdout, "Assertion failed (%s) ! %s - %s:line=%d\n", expr,
                 kSourceName, func, line);
}

// Prints the check line when `ok` is false and carries on.  `text` is the
// expression as the message shows it.
#define CLI_CHECK(ok, text)                                                  \
    do {                                                                     \
        if (!(ok))                                                           \
            report_failed_check(text, __func__, __LINE__);                   \
    } while (0)

bool same_text(const char *a, const char *b)
{
    return a && b && a[0] == b[0] && std::strcmp(a, b) == 0;
}

size_t text_length(const char *s)
{
    return s ? std::strlen(s) : 0;
}

int width_of(size_t n)
{
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

char *copy_text(std::string_view s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy) {
        std::memcpy(copy, s.data(), s.size());
        copy[s.size()] = '\0';
    }
    return copy;
}

char *copy_text(const char *s)
{
    return copy_text(std::string_view(s ? s : ""));
}

// Replaces an owned text, releasing the old one.
void replace_text(char **slot, char *text)
{
    std::free(*slot);
    *slot = text;
}

void release_text(char **slot)
{
    replace_text(slot, nullptr);
}

void write_bytes(const char *s, size_t n)
{
    if (n > 0)
        std::fwrite(s, 1, n, stdout);
}

void write_text(const char *s)
{
    if (s)
        write_bytes(s, std::strlen(s));
}

// Output made of many short pieces with nothing else written in between
// (a table segment, the listing), gathered and written to stdout when the
// buffer fills and when its owner is done: one fwrite per 4 KiB instead of
// one or more per cell or item.  Anything else the library prints while
// text is held (a check or limit message) first writes what every staged
// output of the thread holds, so the output keeps its order.
class StagedOutput {
public:
    StagedOutput() : outer_(innermost_) { innermost_ = this; }
    StagedOutput(const StagedOutput &) = delete;
    StagedOutput &operator=(const StagedOutput &) = delete;
    ~StagedOutput()
    {
        flush();
        innermost_ = outer_;
    }

    // Writes what the staged outputs of this thread hold, oldest first.
    static void flush_all() { flush_from(innermost_); }

    // A line of the text ends: it is written now when stdout shows lines
    // as they end (line-buffered or unbuffered, as on a terminal), so that
    // holding text back delays nothing the user would see.  A fully
    // buffered stdout (a pipe, a file) shows nothing before its own buffer
    // fills, so there the text is held until 4 KiB are ready.
    void end_line()
    {
        if (stdout_shows_lines())
            flush();
    }

    void add(const char *s, size_t n)
    {
        if (n >= sizeof buf_) {  // a long text goes out as it is
            flush();
            write_bytes(s, n);
            return;
        }
        if (n > sizeof buf_ - len_)
            flush();
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void add_text(const char *s) { add(s, text_length(s)); }
    void add_repeated(char c, int n)
    {
        while (n > 0) {
            if (len_ == sizeof buf_)
                flush();
            size_t chunk = std::min(static_cast<size_t>(n), sizeof buf_ - len_);
            std::memset(buf_ + len_, c, chunk);
            len_ += chunk;
            n -= static_cast<int>(chunk);
        }
    }
    void flush()
    {
        write_bytes(buf_, len_);
        len_ = 0;
    }

private:
    static bool stdout_shows_lines()
    {
#if defined(__GLIBC__)
        // A buffer of 0 bytes is not made yet: assume lines.
        return __flbf(stdout) || __fbufsize(stdout) <= 1;
#else
        return true;
#endif
    }

    static void flush_from(StagedOutput *out)
    {
        if (out) {
            flush_from(out->outer_);
            out->flush();
        }
    }

    static inline thread_local StagedOutput *innermost_ = nullptr;
    StagedOutput *outer_;
    char buf_[4096];
    size_t len_ = 0;
};

void write_held_output()
{
    StagedOutput::flush_all();
}

// The listing indents two spaces a level; 0 or less indents nothing.
void write_indent(StagedOutput *out, int indent)
{
    out->add_repeated(' ', indent > 0 ? 2 * indent : 0);
}

/* ==== 2. Intake ============================================================ */

int stored_count(const token_stack *ts)
{
    return std::clamp(ts->count, 0, CLI_MAX_TOKENS);
}

// The token at index i, or null for an index outside the stored tokens.
const char *token_at(const token_stack *ts, int i)
{
    return i >= 0 && i < stored_count(ts) ? ts->tokens[i] : nullptr;
}

bool is_skipped_word(std::string_view piece)
{
    switch (piece.size()) {
    case 4:
        return piece == "show";
    case 9:
        return piece == "configure";
    case 12:
        return piece == "__readonly__";
    default:
        return false;
    }
}

void report_too_many_tokens(const char *path)
{
    write_held_output();
    std::fprintf(stdout, "Too many tokens in this path: %s!\n", path ? path : "");
}

// Splits `path` at "/" into ts, skipping empty pieces and the words that are
// never displayed, and stops at CLI_MAX_TOKENS tokens with the limit message.
// `keep(piece)` gives the text stored for each token kept.  Returns whether
// the limit was reached.
template <class Keep>
bool split_path(const char *path, token_stack *ts, Keep keep)
{
    ts->start = 0;
    ts->count = 0;
    // Pieces are short: a plain scan beats a search call per piece.
    const char *p = path ? path : "";
    while (*p != '\0') {
        if (*p == '/') {
            p++;
            continue;
        }
        const char *piece_start = p;
        while (*p != '\0' && *p != '/')
            p++;
        std::string_view piece(piece_start, static_cast<size_t>(p - piece_start));
        if (is_skipped_word(piece))
            continue;
        ts->tokens[ts->count++] = keep(piece);
        if (ts->count == CLI_MAX_TOKENS) {
            report_too_many_tokens(path);
            break;
        }
    }
    ts->end = ts->count - 1;
    // The unused slots are null; clearing only those spares a fill of the
    // whole record per attribute.
    for (int i = ts->count; i < CLI_MAX_TOKENS; i++)
        ts->tokens[i] = nullptr;
    return ts->count == CLI_MAX_TOKENS;
}

// Splitting when no copy of the path could be had: every token is missing.
void split_without_copies(const char *path, token_stack *ts)
{
    split_path(path, ts, [](std::string_view) { return nullptr; });
}

// One path as a driver keeps it: the host's text, then a copy of it whose
// slashes became terminators, and the token list pointing into that copy.
class PathCopy {
public:
    PathCopy() = default;
    PathCopy(const PathCopy &) = delete;
    PathCopy &operator=(const PathCopy &) = delete;
    ~PathCopy() { std::free(text_); }

    bool holds(const char *path, size_t len) const
    {
        return valid_ && len == len_ && std::memcmp(text_, path, len) == 0;
    }

    // Splits `path` of `len` bytes into this copy; false when out of memory.
    bool split(const char *path, size_t len)
    {
        valid_ = false;
        if (!reserve(2 * len + 2))
            return false;
        std::memcpy(text_, path, len + 1);
        char *copy = text_ + len + 1;
        std::memcpy(copy, path, len + 1);
        reached_limit_ = split_path(path, &ts_, [&](std::string_view piece) {
            char *token = copy + (piece.data() - path);
            token[piece.size()] = '\0';
            return token;
        });
        len_ = len;
        valid_ = true;
        return true;
    }

    const token_stack &tokens() const { return ts_; }
    bool reached_limit() const { return reached_limit_; }

private:
    bool reserve(size_t n)
    {
        if (n <= capacity_)
            return true;
        char *text = static_cast<char *>(std::realloc(text_, n));
        if (!text)
            return false;
        text_ = text;
        capacity_ = n;
        return true;
    }

    char *text_ = nullptr;
    size_t capacity_ = 0;
    size_t len_ = 0;
    bool valid_ = false;
    bool reached_limit_ = false;
    token_stack ts_;
};

// The paths a driver has split, by content.  A show response repeats the
// same few paths in every entry, so most attributes find theirs here and
// are not split again: a length, a hash of a few bytes and one comparison.
// The copy used by the previous attribute is never replaced by the next
// one, so the listing's prev_ts can borrow its tokens until then.  Copies
// are made as paths first appear: a small response makes few.
class PathTokens {
public:
    PathTokens() = default;
    PathTokens(const PathTokens &) = delete;
    PathTokens &operator=(const PathTokens &) = delete;
    ~PathTokens()
    {
        for (PathCopy *copy : copies_)
            delete copy;
    }

    // Sets ts to the tokens of `host_path`, as path_to_tokens would, but
    // pointing into a copy that this object owns.
    void split(const char *host_path, token_stack *ts)
    {
        const char *path = host_path ? host_path : "";
        size_t len = std::strlen(path);
        bool found = false;
        PathCopy *copy = copy_for(path, len, &found);
        if (found) {
            if (copy->reached_limit())
                report_too_many_tokens(path);
        } else if (!copy || !copy->split(path, len)) {
            split_without_copies(path, ts);
            last_ = nullptr;
            return;
        }
        *ts = copy->tokens();
        last_ = copy;
    }

private:
    static constexpr size_t kCopies = 64;
    static constexpr size_t kProbes = 4;  // places a path may take

    static size_t hash(const char *path, size_t len)
    {
        // The length and up to 8 bytes from the end and from the middle:
        // the paths of one response differ mostly in their last pieces.
        uint64_t tail = 0;
        uint64_t middle = 0;
        if (len >= 8) {
            std::memcpy(&tail, path + len - 8, 8);
            std::memcpy(&middle, path + (len - 8) / 2, 8);
        } else {
            std::memcpy(&tail, path, len);
        }
        uint64_t h = (tail * 0x9e3779b97f4a7c15ULL) ^ (middle * 0xc2b2ae3d27d4eb4fULL) ^ len;
        return static_cast<size_t>((h * 0x9e3779b97f4a7c15ULL) >> 58);  // 6 bits: kCopies
    }

    // The copy that holds `path` (*found set), or else the one to take it:
    // a free place among those the path may take, or one of them in turn,
    // never the previous attribute's.  Null when out of memory.
    PathCopy *copy_for(const char *path, size_t len, bool *found)
    {
        size_t first = hash(path, len);
        PathCopy **free_place = nullptr;
        for (size_t k = 0; k < kProbes; k++) {
            PathCopy **place = &copies_[(first + k) % kCopies];
            if (!*place) {
                if (!free_place)
                    free_place = place;
            } else if ((*place)->holds(path, len)) {
                *found = true;
                return *place;
            }
        }
        if (free_place) {
            *free_place = new (std::nothrow) PathCopy;
            return *free_place;
        }
        turn_ = (turn_ + 1) % kProbes;
        PathCopy *victim = copies_[(first + turn_) % kCopies];
        if (victim == last_)
            victim = copies_[(first + (turn_ + 1) % kProbes) % kCopies];
        return victim;
    }

    PathCopy *copies_[kCopies] = {};
    const PathCopy *last_ = nullptr;
    size_t turn_ = 0;
};

bool is_table_keyword(const attr_entry *ie)
{
    const char *last = token_at(&ie->ts, ie->ts.end);
    return same_text(last, "brief") || same_text(last, "summary");
}

// A value of `len` bytes that holds the unknown-value text anywhere.
// Shorter values cannot, which spares most values the search.
bool is_unknown_value(const char *value, size_t len)
{
    return len >= std::strlen(kUnknownValue) && std::strstr(value, kUnknownValue);
}

// Steps shared by both drivers: ask the host for the path and the value of
// attribute `id`, mark unknown values, tokenize the path.  Returns the
// length of ie->value, which the listing needs as well.  Inline: it runs
// for every attribute.
inline size_t read_attribute(int id, int handle, attr_entry *ie, PathTokens *paths)
{
    // Every field of the entry is set below (the token list by split).
    int is_key = 0;
    char *path = cmd_path_get(0, id, &is_key);
    char *value = cmd_attr_2str(id, handle);
    ie->path = path ? path : g_empty_path;
    size_t value_len = value ? std::strlen(value) : 0;
    if (value && !is_unknown_value(value, value_len)) {
        ie->value = value;
    } else {
        ie->value = g_placeholder_value;
        value_len = std::strlen(g_placeholder_value);
    }
    ie->is_key = is_key;
    paths->split(ie->path, &ie->ts);
    ie->not_config = same_text(token_at(&ie->ts, ie->ts.start), "configure") ? 0 : 1;
    return value_len;
}

/* ==== 3. Listing =========================================================== */

// Index of the first key token of level c.
int first_of_level(const prn_state *ps, int c)
{
    return c == 0 ? 0 : ps->key_pos[c - 1] + 1;
}

int open_levels(const prn_state *ps)
{
    return std::clamp(ps->levels, 0, kMaxOpenLevels);
}

// Index of the last key token of the open levels, -1 when none is open.
int last_open_key_pos(const prn_state *ps)
{
    int levels = open_levels(ps);
    return levels > 0 ? std::clamp(ps->key_pos[levels - 1], -1, CLI_MAX_KEY_LEVELS - 1) : -1;
}

// The level at which a key prefix ending at token `endk` leaves the stored
// nesting: the first level holding a token that differs from the prefix or
// holding the prefix's last token; `levels` when the prefix runs past them.
int find_diverging_level(const attr_entry *ie, const prn_state *ps, int endk)
{
    if (endk < 0)
        return 0;
    int levels = open_levels(ps);
    for (int c = 0; c < levels; c++) {
        int last = std::min(ps->key_pos[c], CLI_MAX_KEY_LEVELS - 1);
        for (int k = std::max(first_of_level(ps, c), 0); k <= last; k++) {
            const char *stored = ps->keys[k];
            const char *token = token_at(&ie->ts, k);
            if (!stored)
                report_failed_check("ps->keys[j]", "get_display_tokens", __LINE__);
            if (!token)
                report_failed_check("ie->ts.tokens[j]", "get_display_tokens", __LINE__);
            if (!same_text(stored, token) || k == endk)
                return c;
        }
    }
    return levels;
}

void close_levels_from(prn_state *ps, int c)
{
    int last = last_open_key_pos(ps);
    for (int k = std::max(first_of_level(ps, c), 0); k <= last; k++)
        release_text(&ps->keys[k]);
    ps->levels = c;
}

// A key: find where its prefix leaves the open levels, close the rest and
// open a level for the remainder of the prefix.
void nest_key(const attr_entry *ie, prn_state *ps, bool repeated)
{
    ps->in_entry = 1;
    bool prefix_has_name = !ie->value || same_text(ie->value, kKeywordValue) || repeated;
    // The prefix holds stored tokens only, however far a caller's `end` runs.
    int endk = std::min(prefix_has_name ? ie->ts.end : ie->ts.end - 1,
                        stored_count(&ie->ts) - 1);

    int c = find_diverging_level(ie, ps, endk);
    close_levels_from(ps, c);
    int first = first_of_level(ps, c);
    if (endk >= first) {
        if (c == kMaxOpenLevels) {
            write_held_output();
            std::fprintf(stdout, "Too many levels of keys (%d)\n", c + 1);
        } else {
            for (int k = first; k <= endk; k++)
                ps->keys[k] = copy_text(token_at(&ie->ts, k));
            ps->key_pos[c] = endk;
            ps->levels = c + 1;
        }
    }
    ps->indent = ps->levels - 1;
}

// Number of leading tokens `ts` shares with the previous attribute's.
int shared_leading_tokens(const token_stack *ts, const token_stack *prev)
{
    int i = 0;
    while (i <= ts->end && i <= prev->end) {
        const char *before = token_at(prev, i);
        if (!before)
            break;
        const char *token = token_at(ts, i);
        if (!token)
            report_failed_check("ie->ts.tokens[i]", "get_display_tokens", __LINE__);
        if (!same_text(token, before))
            break;
        i++;
    }
    return i;
}

int choose_start(const attr_entry *ie, const prn_state *ps)
{
    const token_stack *ts = &ie->ts;
    if (!g_path_context)
        return ts->end;
    if (!ps)
        return 0;
    if (ie->is_key)
        return open_levels(ps) > 0 ? last_open_key_pos(ps) : 0;
    if (ps->prev_ts.end >= 0)
        return shared_leading_tokens(ts, &ps->prev_ts);
    return 0;
}

token_stack copy_token_stack(const token_stack *ts)
{
    token_stack copy = *ts;
    int count = stored_count(ts);
    for (int i = 0; i < count; i++)
        copy.tokens[i] = ts->tokens[i] ? copy_text(ts->tokens[i]) : nullptr;
    return copy;
}

enum class Snapshot { Copy, Borrow };

// get_display_tokens, with a choice of how prev_ts keeps the snapshot: the
// exported function gives the state its own copies of the tokens; the
// listing driver lets it borrow the entry's tokens, which stay in the
// driver's path copy until the next attribute is done.  Inline, like
// read_attribute: the listing runs both for every attribute.
inline void display_tokens(attr_entry *ie, prn_state *ps, Snapshot how)
{
    token_stack *ts = &ie->ts;
    if (ie->not_config && ts->end > 1 && !token_at(ts, ts->end))
        report_failed_check("ie->ts.tokens[ie->ts.end]", "get_display_tokens", __LINE__);

    bool repeated = false;
    if (ts->end >= 1 && same_text(token_at(ts, ts->end), token_at(ts, ts->end - 1))) {
        ts->end--;
        repeated = true;
    }

    if (ps) {
        if (ps->in_entry && !ie->is_key) {
            ps->indent++;
            ps->in_entry = 0;
        }
        if (ie->is_key)
            nest_key(ie, ps, repeated);
    }

    // prev_ts becomes the list as it stands now, before `start` is chosen
    // (choosing reads the previous attribute's list).
    int start_before = ts->start;
    ts->start = choose_start(ie, ps);
    if (!ps)
        return;
    if (how == Snapshot::Copy) {
        token_stack copy = copy_token_stack(ts);
        free_token_stack(&ps->prev_ts);
        ps->prev_ts = copy;
    } else {
        // Field by field: start and end were just stored, and one wide copy
        // of the record would read them back in a stalled load.
        std::memcpy(ps->prev_ts.tokens, ts->tokens, sizeof ts->tokens);
        ps->prev_ts.end = ts->end;
        ps->prev_ts.count = ts->count;
    }
    ps->prev_ts.start = start_before;
}

// A composed listing line, cut at kLineCapacity characters.  The buffer
// keeps room before the text for what is written ahead of it (a line break
// and an indentation, or the ", " of a join) and after it for a newline,
// so that a line goes to the listing's output in one piece.  It is not
// cleared: only the bytes written into it are ever read.
class LineText {
public:
    void append(const char *s, size_t n)
    {
        n = std::min(n, kLineCapacity - len_);
        std::memcpy(buf_ + kHeadRoom + len_, s, n);
        len_ += n;
    }
    void append(const char *s) { append(s, std::strlen(s)); }
    void append_indent(int indent)
    {
        for (int i = 0; i < indent && len_ < kLineCapacity; i++)
            append("  ", 2);
    }
    // Length of the composed text, without what is put around it.
    size_t size() const { return len_; }

    bool has_room_before(size_t n) const { return n <= head_; }
    // Puts `n` bytes before the text; the caller checked the room.
    void prepend(const char *s, size_t n)
    {
        // One or two bytes (a separator, line breaks): a loop, not a call.
        for (size_t i = n; i > 0; i--)
            buf_[--head_] = s[i - 1];
    }

    void prepend_spaces(size_t n)
    {
        head_ -= n;
        std::memset(buf_ + head_, ' ', n);
    }
    void end_with_newline()
    {
        buf_[kHeadRoom + len_] = '\n';
        tail_ = 1;
    }
    void write(StagedOutput *out) const { out->add(buf_ + head_, kHeadRoom - head_ + len_ + tail_); }

private:
    // A line break and the deepest indentation: 29 levels of two spaces.
    static constexpr size_t kHeadRoom = 2 * CLI_MAX_KEY_LEVELS + 4;
    char buf_[kHeadRoom + kLineCapacity + 1];
    size_t head_ = kHeadRoom;
    size_t len_ = 0;
    size_t tail_ = 0;
};

// The line of one attribute: a key's indentation, the displayed tokens each
// followed by a space, then the value (of `value_len` bytes), after "is "
// for an item that shows a name.
void compose_line(const attr_entry *ie, size_t value_len, const prn_state *ps, LineText *line)
{
    if (ie->is_key)
        line->append_indent(ps->indent);
    const token_stack *ts = &ie->ts;
    bool named = false;
    int last = std::min(ts->end, stored_count(ts) - 1);
    for (int i = std::max(ts->start, 0); i <= last; i++) {
        const char *token = token_at(ts, i);
        if (token)
            line->append(token);
        line->append(" ", 1);
        named = true;
    }
    if (named && !ie->is_key)
        line->append("is ", 3);
    line->append(ie->value, value_len);
}

// Length of the last row of a line folded at the terminal width.
int effective_length(size_t len)
{
    if (len <= static_cast<size_t>(kTerminalWidth))
        return static_cast<int>(len);
    return static_cast<int>((len - 1) % kTerminalWidth) + 1;
}

void write_key_line(prn_state *ps, LineText &line, StagedOutput *out)
{
    if (ps->indent == 0)
        line.prepend(ps->line_len > 0 ? "\n\n" : "\n", ps->line_len > 0 ? 2 : 1);
    else if (ps->line_len > 0)
        line.prepend("\n", 1);
    line.end_with_newline();
    line.write(out);
    out->end_line();
    ps->line_len = 0;
}

void write_item(prn_state *ps, LineText &line, StagedOutput *out)
{
    if (!g_auto_layout) {
        line.write(out);
        ps->line_len = 0;
        return;
    }
    int eff = effective_length(line.size());
    if (ps->line_len != 0 && eff + ps->line_len <= kLineMeasure) {
        line.prepend(", ", 2);
        line.write(out);
        ps->line_len += eff + 2;
        return;
    }
    size_t spaces = ps->indent > 0 ? 2 * static_cast<size_t>(ps->indent) : 0;
    size_t breaks = ps->line_len != 0 ? 1 : 0;
    if (line.has_room_before(breaks + spaces)) {
        line.prepend_spaces(spaces);
        line.prepend("\n", breaks);
    } else {  // deeper than any open level can make it; kept for safety
        out->add("\n", breaks);
        write_indent(out, ps->indent);
    }
    line.write(out);
    if (breaks)
        out->end_line();
    ps->line_len = eff;
}

// Releases the listing state on every way out of the driver.  Its prev_ts
// only borrows tokens, which the driver's path copies release.
struct ListingStateGuard {
    prn_state *ps;
    ~ListingStateGuard()
    {
        ps->prev_ts = token_stack{};
        free_prn_state(ps);
    }
};

void show_plain(void *rsp)
{
    PathTokens paths;  // prev_ts borrows the previous attribute's tokens here
    prn_state ps{};
    ListingStateGuard release_state{&ps};
    // The listing's text is held and written in pieces: a line at a time
    // where stdout shows lines as they end, else up to 4 KiB at a time.
    StagedOutput out;
    int attributes = 0;

    for (;;) {
        int handle = 0;
        int aux = 0;
        int id = cmd_rsp_attr_getnext(rsp, &handle, &aux);
        if (id == CLI_ATTR_END) {
            out.add("\n\n", 2);
            return;
        }
        if (id == CLI_ATTR_TOGGLE_CONTEXT) {
            g_path_context = !g_path_context;
            continue;
        }
        if (id == CLI_ATTR_TOGGLE_LAYOUT) {
            g_auto_layout = !g_auto_layout;
            continue;
        }
        if (id == CLI_ATTR_NEWLINE) {
            out.add("\n", 1);
            out.end_line();
            continue;
        }

        attr_entry ie;
        size_t value_len = read_attribute(id, handle, &ie, &paths);
        if (!token_at(&ie.ts, ie.ts.end))
            report_failed_check("ie.ts.tokens[ie.ts.end]", "cli_generic_show_plain", __LINE__);
        if (attributes == 0 && is_table_keyword(&ie) && same_text(ie.value, kKeywordValue)) {
            out.flush();  // the markers' newlines before it
            cli_generic_show_table(rsp);
            return;
        }
        attributes++;
        display_tokens(&ie, &ps, Snapshot::Borrow);
        LineText line;
        compose_line(&ie, value_len, &ps, &line);

        if (ie.is_key)
            write_key_line(&ps, line, &out);
        else
            write_item(&ps, line, &out);
    }
}

/* ==== 4. Tables ============================================================ */

int stored_rows(const disp_table *t)
{
    return std::clamp(t->nrows, 0, CLI_MAX_ROWS);
}

int stored_cols(const disp_table *t)
{
    return std::clamp(t->ncols, 0, CLI_MAX_COLS);
}

void widen_to(table_col *col, size_t len)
{
    col->width = std::max(col->width, width_of(len));
}

void set_placeholder(table_col *col, int row)
{
    replace_text(&col->cells[row], copy_text(kPlaceholderText));
    widen_to(col, 1);
}

const char *value_of(const attr_entry *ie)
{
    return ie->value ? ie->value : kPlaceholderText;
}

// Heading of a column: the attribute's last token with a lower-case first
// letter raised; "" when the path has no token.
char *make_heading(const attr_entry *ie)
{
    char *header = copy_text(token_at(&ie->ts, ie->ts.end));
    if (header && header[0] >= 'a' && header[0] <= 'z')
        header[0] = static_cast<char>(header[0] - 'a' + 'A');
    return header;
}

// The cell the table driver joined a value to last, its length and the
// bytes allocated for it.  Repeated values of one attribute arrive one
// after another; knowing the cell's length and keeping room to grow makes
// joining k values cost O(k) in all, not O(k^2).  The record has no place
// for a length, so the driver keeps it here.
struct LastJoin {
    const char *text = nullptr;
    size_t len = 0;
    size_t room = 0;
};

// Puts `value` into a cell: it replaces a missing value or the placeholder,
// and is otherwise appended after a comma.  `last`, when given, is the
// driver's LastJoin, read when it names this cell and updated.
void join_cell(table_col *col, int row, const char *value, LastJoin *last = nullptr)
{
    char **cell = &col->cells[row];
    if (!*cell || same_text(*cell, kPlaceholderText)) {
        replace_text(cell, copy_text(value));
        size_t len = text_length(*cell);
        widen_to(col, len);
        if (last)
            *last = LastJoin{*cell, len, len + 1};
        return;
    }
    bool known = last && last->text == *cell;
    size_t old_len = known ? last->len : std::strlen(*cell);
    size_t room = known ? last->room : old_len + 1;
    size_t add_len = std::strlen(value);
    size_t new_len = old_len + 1 + add_len;
    char *joined = *cell;
    if (new_len + 1 > room) {
        room = last ? std::max(new_len + 1, 2 * room) : new_len + 1;
        joined = static_cast<char *>(std::realloc(*cell, room));
        if (!joined)
            return;  // out of memory: the cell keeps what it had
    }
    joined[old_len] = ',';
    std::memcpy(joined + old_len + 1, value, add_len + 1);
    *cell = joined;
    widen_to(col, new_len);
    if (last)
        *last = LastJoin{joined, new_len, room};
}

// The cell as printed: a missing copy shows as the placeholder.
const char *cell_text(const table_col *col, int row)
{
    const char *cell = col->cells[row];
    return cell ? cell : kPlaceholderText;
}

// Lays out the next segment from column `first` on: column 0, then the
// columns whose text still ends within the terminal width.  A segment with
// only column 0 always takes the next column.  Returns the first column
// left for the following segment.
int fill_segment(const disp_table *t, int first, table_split *seg)
{
    int ncols = stored_cols(t);
    seg->cols[0] = 0;
    seg->ncols = 1;
    long running = static_cast<long>(t->cols[0].width) + kColumnGap;
    int k = first;
    while (k < ncols && seg->ncols < CLI_MAX_SPLIT_COLS) {
        long width = t->cols[k].width;
        if (seg->ncols > 1 && running + width > kTerminalWidth)
            break;
        seg->cols[seg->ncols++] = k;
        running += width + kColumnGap;
        k++;
    }
    return k;
}

void write_padded(StagedOutput *out, const char *text, int width)
{
    size_t len = text_length(text);
    out->add(text, len);
    out->add_repeated(' ', width - width_of(len) + kColumnGap);
}

void print_segment(const disp_table *t, const table_split *seg)
{
    int ncols = stored_cols(t);
    int nrows = stored_rows(t);
    int nseg = std::clamp(seg->ncols, 0, CLI_MAX_SPLIT_COLS);
    auto column = [&](int i) -> const table_col * {
        int c = seg->cols[i];
        return c >= 0 && c < ncols ? &t->cols[c] : nullptr;
    };

    StagedOutput out;
    for (int i = 0; i < nseg; i++)
        if (const table_col *col = column(i))
            write_padded(&out, col->header ? col->header : "", col->width);
    out.add("\n", 1);
    for (int i = 0; i < nseg; i++)
        if (const table_col *col = column(i)) {
            out.add_repeated('-', col->width);
            out.add_repeated(' ', kColumnGap);
        }
    out.add("\n", 1);
    for (int row = 0; row < nrows; row++) {
        for (int i = 0; i < nseg; i++)
            if (const table_col *col = column(i))
                write_padded(&out, cell_text(col, row), col->width);
        out.add("\n", 1);
    }
    out.add("\n", 1);
}

// The table driver's state for one call: the table being filled and the
// paths whose values were dropped because the table was full.
class TableBuilder {
public:
    TableBuilder() : t_(new disp_table{}) {}
    ~TableBuilder() { free_disp_table(t_.get()); }

    void add(attr_entry *ie)
    {
        if (ie->is_key)
            add_key(ie);
        else
            add_item(ie);
    }

    // Split and print the table, then start afresh.
    void finish()
    {
        give_placeholders();
        split_table(t_.get());
        print_table(t_.get());
    }

    void finish_and_clear()
    {
        finish();
        write_text("\n");
        free_disp_table(t_.get());
        *t_ = disp_table{};
        dropped_paths_.clear();
    }

private:
    void add_key(attr_entry *ie)
    {
        disp_table *t = t_.get();
        last_join_ = LastJoin{};  // a key changes cells the record of it does not follow
        if (t->ncols == 0) {
            add_new_table_col(t, ie, t->nrows);
            t->nrows++;
            return;
        }
        if (!same_text(ie->path, t->cols[0].path) || t->nrows >= CLI_MAX_ROWS) {
            finish_and_clear();
            t->nrows = 1;
            add_new_table_col(t, ie, 0);
            return;
        }
        start_row(ie);
        t->nrows++;
    }

    // A key with column 0's path begins a new row, as update_table_col
    // does for column 0, except that the row's other cells stay empty
    // (null) rather than each getting a placeholder: most rows fill them,
    // and a placeholder made now would only be freed again.  Their width is
    // that of a placeholder all the same, and give_placeholders() gives the
    // cells still empty theirs before the table is split and printed.
    void start_row(attr_entry *ie)
    {
        disp_table *t = t_.get();
        int row = t->nrows;
        for (int j = 1; j < t->ncols; j++) {
            release_text(&t->cols[j].cells[row]);
            widen_to(&t->cols[j], std::strlen(kPlaceholderText));
        }
        join_cell(&t->cols[0], row, value_of(ie));
    }

    void give_placeholders()
    {
        disp_table *t = t_.get();
        int nrows = stored_rows(t);
        for (int j = 0; j < stored_cols(t); j++)
            for (int row = 0; row < nrows; row++)
                if (!t->cols[j].cells[row])
                    t->cols[j].cells[row] = copy_text(kPlaceholderText);
    }

    void add_item(attr_entry *ie)
    {
        disp_table *t = t_.get();
        if (t->ncols == 0)
            return;  // attributes before the first key have no row
        int row = t->nrows - 1;
        int j = matching_column(ie->path);
        if (j >= 0) {
            // Column 0 too only gets the value joined: the row keeps its cells.
            join_cell(&t->cols[j], row, value_of(ie), &last_join_);
            return;
        }
        if (t->ncols < CLI_MAX_COLS)
            add_new_table_col(t, ie, row);
        else
            report_dropped_column(ie->path);
    }

    // The column whose path is `path`, or -1.  The driver adds a column only
    // for a path that no column has, so at most one matches; the items of a
    // row mostly come in column order, so the column after the last match
    // is tried first.
    int matching_column(const char *path)
    {
        const disp_table *t = t_.get();
        int hint = next_column_ < t->ncols ? next_column_ : 0;
        int j = hint;
        do {
            if (same_text(path, t->cols[j].path)) {
                next_column_ = j + 1;
                return j;
            }
            j = (j + 1) % t->ncols;
        } while (j != hint);
        return -1;
    }

    void report_dropped_column(const char *path)
    {
        if (std::find(dropped_paths_.begin(), dropped_paths_.end(), path) !=
            dropped_paths_.end())
            return;
        dropped_paths_.emplace_back(path);
        write_held_output();
        std::fprintf(stdout, "Too many columns in this table: %s!\n", path);
    }

    std::unique_ptr<disp_table> t_;
    std::vector<std::string> dropped_paths_;
    LastJoin last_join_;
    int next_column_ = 0;
};

void show_table(void *rsp)
{
    TableBuilder table;
    PathTokens paths;  // the table keeps its own copies of what it shows
    for (;;) {
        int handle = 0;
        int aux = 0;
        int id = cmd_rsp_attr_getnext(rsp, &handle, &aux);
        if (id == CLI_ATTR_END)
            break;
        attr_entry ie;
        read_attribute(id, handle, &ie, &paths);
        if (!is_table_keyword(&ie))
            table.add(&ie);
    }
    table.finish();
}

}  // namespace

/* ==== Exported functions =================================================== */
/* Each is a thin layer that keeps exceptions (only bad_alloc can arise)
 * from reaching the host. */

extern "C" {

void path_to_tokens(const char *path, token_stack *ts)
{
    if (!ts)
        return;
    split_path(path, ts, [](std::string_view piece) { return copy_text(piece); });
}

void free_token_stack(token_stack *ts)
{
    if (!ts)
        return;
    int count = stored_count(ts);
    for (int i = 0; i < count; i++)
        release_text(&ts->tokens[i]);
}

void print_token_stack(token_stack *ts)
{
    if (!ts)
        return;
    std::fprintf(stdout, "tokens: (%d-%d)", ts->start, ts->end);
    int last = std::min(ts->end, stored_count(ts) - 1);
    for (int i = std::max(ts->start, 0); i <= last; i++) {
        if (ts->tokens[i]) {
            write_text(" ");
            write_text(ts->tokens[i]);
        }
    }
    write_text("\n");
}

void get_display_tokens(attr_entry *ie, prn_state *ps)
{
    CLI_CHECK(ie, "ie");
    CLI_CHECK(ps, "ps");
    if (!ie)
        return;
    try {
        display_tokens(ie, ps, Snapshot::Copy);
    } catch (...) {
    }
}

void free_prn_state(prn_state *ps)
{
    if (!ps)
        return;
    int last = last_open_key_pos(ps);
    for (int k = 0; k <= last; k++)
        release_text(&ps->keys[k]);
    free_token_stack(&ps->prev_ts);
}

void cli_generic_show_plain(void *rsp)
{
    try {
        show_plain(rsp);
    } catch (...) {
    }
}

void add_new_table_col(disp_table *t, attr_entry *ie, int row)
{
    if (!t || !ie || t->ncols < 0 || t->ncols >= CLI_MAX_COLS || row < 0 || row >= CLI_MAX_ROWS)
        return;
    table_col *col = &t->cols[t->ncols++];
    col->width = 0;
    int nrows = stored_rows(t);
    for (int r = 0; r < nrows; r++)
        set_placeholder(col, r);
    col->header = make_heading(ie);
    col->path = copy_text(ie->path);
    col->is_key = ie->is_key;
    replace_text(&col->cells[row], copy_text(value_of(ie)));
    widen_to(col, text_length(col->cells[row]));
    widen_to(col, text_length(col->header));
}

void update_table_col(disp_table *t, attr_entry *ie, int col, int row)
{
    if (!t || !ie || col < 0 || col >= stored_cols(t) || row < 0 || row >= CLI_MAX_ROWS)
        return;
    if (col == 0) {
        for (int j = 1; j < stored_cols(t); j++)
            set_placeholder(&t->cols[j], row);
    }
    join_cell(&t->cols[col], row, value_of(ie));
}

void free_disp_table(disp_table *t)
{
    if (!t)
        return;
    int ncols = stored_cols(t);
    for (int j = 0; j < ncols; j++) {
        table_col *col = &t->cols[j];
        release_text(&col->header);
        release_text(&col->path);
        for (char *&cell : col->cells)
            release_text(&cell);
    }
}

void split_table(disp_table *t)
{
    if (!t)
        return;
    t->nsplits = 0;
    int ncols = stored_cols(t);
    if (ncols == 0)
        return;
    int next = 1;
    do {
        next = fill_segment(t, next, &t->splits[t->nsplits++]);
    } while (next < ncols && t->nsplits < CLI_MAX_SPLITS);
}

void print_table(disp_table *t)
{
    if (!t)
        return;
    int nsplits = std::clamp(t->nsplits, 0, CLI_MAX_SPLITS);
    for (int s = 0; s < nsplits; s++)
        print_segment(t, &t->splits[s]);
    if (nsplits < CLI_MAX_SPLITS)
        return;
    // The stored segments are full: lay out and print the columns after
    // them the same way, one segment at a time.
    const table_split *last = &t->splits[CLI_MAX_SPLITS - 1];
    int last_ncols = std::clamp(last->ncols, 1, CLI_MAX_SPLIT_COLS);
    int next = last->cols[last_ncols - 1] + 1;
    while (next > 0 && next < stored_cols(t)) {
        table_split seg;
        next = fill_segment(t, next, &seg);
        print_segment(t, &seg);
    }
}

void cli_generic_show_table(void *rsp)
{
    try {
        show_table(rsp);
    } catch (...) {
    }
}

}  // extern "C"

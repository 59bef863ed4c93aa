/*
 * listing.cpp - prints a response as an indented listing.
 *
 * Map of this file:
 *   1. Key nesting: find_diverging_level, close_levels_from and nest_key
 *      keep the open levels of keys in prn_state.
 *   2. Display tokens: choose_start (how much of the path is shown) and
 *      display_tokens, the body of get_display_tokens.
 *   3. Lines: LineText composes one attribute's line (cut at 999
 *      bytes, at a character boundary in the UTF-8 mode) and writes it
 *      (the host's texts escaped with safe text); effective_length folds
 *      its measure at the screen width; write_key_line and write_item hold
 *      the layout rules, joining items with ", " while a line's measure
 *      stays within the screen width less 6 (72 by default).
 *   4. The driver, show_plain: the response's markers, the hand-over of a
 *      brief or summary response to the table driver.
 */
#include "listing.h"

#include "display.h"
#include "output.h"
#include "table.h"
#include "texts.h"
#include "tokens.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace libcliprn {
namespace {

// Items are joined while a line's measure stays within the screen width
// less this margin (72 at the default 78).
constexpr int kJoinMargin = 6;
constexpr size_t kLineCapacity = 999; // a composed listing line is cut here
constexpr int kMaxOpenLevels = CLI_MAX_KEY_LEVELS - 1;

/* ==== 1. Key nesting ======================================================= */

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
            std::fprintf(output_stream(), "Too many levels of keys (%d)\n", c + 1);
        } else {
            for (int k = first; k <= endk; k++)
                ps->keys[k] = copy_text(token_at(&ie->ts, k));
            ps->key_pos[c] = endk;
            ps->levels = c + 1;
        }
    }
    ps->indent = ps->levels - 1;
}

/* ==== 2. Display tokens ==================================================== */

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
        release_tokens(&ps->prev_ts);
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

/* ==== 3. Lines ============================================================= */

// The listing indents two spaces a level; 0 or less indents nothing.
void write_indent(StagedOutput *out, int indent)
{
    out->add_repeated(' ', indent > 0 ? 2 * indent : 0);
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
        size_t room = capacity_ - len_;
        if (n > room) {
            append_cut(s, n, room);
            return;
        }
        // Apart from the cut, so that the short constant texts (" ", "is ")
        // are copied without a call.
        std::memcpy(buf_ + kHeadRoom + len_, s, n);
        len_ += n;
    }
    void append(const char *s) { append(s, std::strlen(s)); }
    void append_indent(int indent)
    {
        for (int i = 0; i < indent && len_ < capacity_; i++)
            append("  ", 2);
    }
    // Length of the composed text, without what is put around it.
    size_t size() const { return len_; }
    // Its measure in the text mode.
    size_t measure() const { return text_measure(buf_ + kHeadRoom, len_); }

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
    void write(StagedOutput *out) const
    {
        if (!safe_text()) {
            out->add(buf_ + head_, kHeadRoom - head_ + len_ + tail_);
            return;
        }
        // The composed text is the host's (tokens and value); what is put
        // around it is the listing's own line breaks and separators.
        out->add(buf_ + head_, kHeadRoom - head_);
        out->add_host_text(buf_ + kHeadRoom, len_);
        out->add(buf_ + kHeadRoom + len_, tail_);
    }

private:
    // The line is cut (in the UTF-8 mode a few bytes short of the
    // capacity) and takes nothing more.
    void append_cut(const char *s, size_t n, size_t room)
    {
        n = line_cut(s, n, room);
        std::memcpy(buf_ + kHeadRoom + len_, s, n);
        len_ += n;
        capacity_ = len_;
    }

    // A line break and the deepest indentation: 29 levels of two spaces.
    static constexpr size_t kHeadRoom = 2 * CLI_MAX_KEY_LEVELS + 4;
    char buf_[kHeadRoom + kLineCapacity + 1];
    size_t head_ = kHeadRoom;
    size_t len_ = 0;
    size_t tail_ = 0;
    size_t capacity_ = kLineCapacity;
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

// Measure of the last row of a line of measure `len` folded at the screen
// width.
int effective_length(size_t len)
{
    size_t columns = static_cast<size_t>(screen_width());
    if (len <= columns)
        return static_cast<int>(len);
    return static_cast<int>((len - 1) % columns) + 1;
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
    int eff = effective_length(line.measure());
    if (ps->line_len != 0 && eff + ps->line_len <= screen_width() - kJoinMargin) {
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

/* ==== 4. The driver ======================================================== */

// Releases the listing state on every way out of the driver.  Its prev_ts
// only borrows tokens, which the driver's path copies release.
struct ListingStateGuard {
    prn_state *ps;
    ~ListingStateGuard()
    {
        ps->prev_ts = token_stack{};
        release_listing_state(ps);
    }
};

}  // namespace

void choose_display_tokens(attr_entry *ie, prn_state *ps)
{
    display_tokens(ie, ps, Snapshot::Copy);
}

void release_listing_state(prn_state *ps)
{
    int last = last_open_key_pos(ps);
    for (int k = 0; k <= last; k++)
        release_text(&ps->keys[k]);
    release_tokens(&ps->prev_ts);
}

void show_plain(void *rsp)
{
    PathTokens paths;  // prev_ts borrows the previous attribute's tokens here
    prn_state ps{};
    ListingStateGuard release_state{&ps};
    // The listing's text is held and written in pieces: a line at a time
    // where the stream shows lines as they end, else up to 4 KiB at a time.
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
            show_table(rsp);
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

}  // namespace libcliprn

/*
 * listing.cpp - prints a response as an indented listing.
 *
 * Map of this file:
 *   0. The lost tokens (kLostPath) of a path the driver could not copy, and
 *      whose listing state the nesting works on (StateOwner).
 *      DisplayedTokens, ListedAttribute: an attribute as the listing
 *      reads it, its token list borrowed (the caller's entry, or the
 *      driver's path cache, with each token's length) and narrowed to the
 *      displayed range.
 *   1. Key nesting: find_diverging_level, close_levels_from and nest_key
 *      keep the open levels of keys in ListingState.
 *   2. Display tokens: choose_start (how much of the path is shown) and
 *      display_tokens, the body of get_display_tokens.
 *   3. Lines: LineText composes one attribute's line (cut at 999 bytes,
 *      at a character boundary in the UTF-8 mode) and writes it (the
 *      host's texts escaped with safe text; a line of plain text is
 *      measured and written as its bytes); last_row_measure is the
 *      measure of its last row once folded at the screen width;
 *      write_key_line and write_item hold the layout rules, joining items
 *      with ", " while a line's measure stays within the screen width
 *      less 6 (72 by default).
 *   4. Item steps: what an item's line takes from its path and the
 *      previous one (ItemStep: the displayed tokens and the line's head),
 *      known from its cached split, or with the path context kept per pair
 *      of paths (PairSteps); write_plain_item lays out an item of plain
 *      bytes from its step.
 *   5. The driver, show_plain, in steps: apply_marker, chooses_tables
 *      (the hand-over of a brief or summary response to the table driver),
 *      display_step and write_line; PendingList gathers a typed host's
 *      list of scalars into one item.
 */
#include "views/listing.h"

#include "views/indent.h"
#include "intake/intake.h"
#include "output/output.h"
#include "core/settings.h"
#include "views/table_driver.h"
#include "core/text_measure.h"
#include "core/texts.h"
#include "core/word_test.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace libcliprn {
namespace {

// Items are joined while a line's measure stays within the screen width
// less this margin (72 at the default 78).
constexpr int kJoinMargin = 6;
constexpr size_t kLineCapacity = 999; // a composed listing line is cut here
constexpr int kMaxOpenLevels = CLI_MAX_KEY_LEVELS - 1;

// Out of memory, the driver goes on with what it has.  A path it could not
// copy is listed with each token the placeholder "-": this very text, told
// apart from a host's "-" by its address.  Such a token is unknown: the key
// nesting takes it to be the token its level holds (the levels keep a lost
// key token as null), and it is the same as no other token.
char g_lost_token[] = "-";

bool is_lost(const char *token) { return token == g_lost_token; }

constexpr CachedTokens lost_path_tokens()
{
    CachedTokens lost{};
    for (char *&token : lost.ts.tokens)
        token = g_lost_token;
    for (uint8_t &length : lost.lengths)
        length = 1;
    lost.plain = true;
    return lost;
}
constexpr CachedTokens kLostPath = lost_path_tokens();

// Whose listing state the key nesting works on.  The driver's own: a null
// key token is one it could not copy, taken to be the token the key's path
// holds there, so the nesting stays as far as the known tokens tell, and
// no check line is printed for it.  A host's record (get_display_tokens):
// a null token is reported with its check line and equals nothing.
enum class StateOwner { host, driver };

// The tokens of one attribute as the listing reads them: the stored list
// (the caller's entry, or the driver's path cache; never written here), the
// length of each token when known, and the range the listing narrows.
struct DisplayedTokens {
    const TokenList *list;
    const CachedTokens *split;  // the cached path `list` is part of, or null
    int stored;              // stored_count(list), counted once
    int start;
    int end;

    // Token i, or null outside the stored tokens (as token_at).
    const char *at(int i) const { return i >= 0 && i < stored ? list->tokens[i] : nullptr; }
    // The length of token i when the cache knows it, else -1.
    int known_length(int i) const { return split ? split->known_length(i) : -1; }
    // The length of token i, `token`.
    size_t length(int i, const char *token) const
    {
        int known = known_length(i);
        return known >= 0 ? static_cast<size_t>(known) : std::strlen(token);
    }
    // The cached head of the line (CachedTokens::shown_head) when the
    // range is the one token it holds, else null.
    const char *shown_head() const
    {
        return split && split->shown_head && start == end && start == split->shown_token
                   ? split->shown_head
                   : nullptr;
    }
};

// The attribute the listing lays out: its tokens and its value.
struct ListedAttribute {
    DisplayedTokens tokens;
    const char *value;
    bool is_key;
    bool not_config;
    bool plain_tokens;  // every token is printable ASCII (is_plain_text)
};

DisplayedTokens range_of(const TokenList *ts, const CachedTokens *split = nullptr)
{
    return DisplayedTokens{ts, split, stored_count(ts), ts->start, ts->end};
}

/* ==== 1. Key nesting ======================================================= */

// Index of the first key token of level c.
int first_of_level(const ListingState *ps, int c)
{
    return c == 0 ? 0 : ps->key_pos[c - 1] + 1;
}

int open_levels(const ListingState *ps)
{
    return std::clamp(ps->levels, 0, kMaxOpenLevels);
}

// Index of the last key token of the open levels, -1 when none is open.
int last_open_key_pos(const ListingState *ps)
{
    int levels = open_levels(ps);
    return levels > 0 ? std::clamp(ps->key_pos[levels - 1], -1, CLI_MAX_KEY_LEVELS - 1) : -1;
}

// The driver's note of where each key slot's text came from: the serial
// of the cached split (CachedTokens::serial) whose token at that index the
// slot is known to equal, 0 when not known.  A key of the same path then
// keeps its level without comparing texts.  And the last key's split, when
// its level stands as it left it (opened or kept, every token copied): a
// next key of that split with the same kind of prefix is its sibling, and
// keeps the levels as they are.  A host's record has none.
//
// A closed level's copies are kept as spares, so that a key that opens the
// level again with the same tokens (the unit of every interface) takes
// them back instead of copying them once an entry.  A slot holds its text
// either open (in ListingState::keys) or spare, never both, and slot[k]
// tells of whichever it holds.
struct KeySources {
    uint64_t slot[CLI_MAX_KEY_LEVELS];
    char *spare[CLI_MAX_KEY_LEVELS];  // owned, or null
    uint64_t sibling;     // 0 when none
    bool sibling_named;   // the sibling's prefix took the last token
};

void release_spares(KeySources *sources)
{
    for (char *&spare : sources->spare)
        release_text(&spare);
}

// Whether key slot k is known to hold token k of `tokens`.
bool known_same_key(const KeySources *sources, const DisplayedTokens &tokens, int k)
{
    return sources && tokens.split && tokens.split->serial != 0 &&
           sources->slot[k] == tokens.split->serial;
}

// Whether key slot k (`stored`, the driver's) holds token k of `tokens`
// (`token`, not lost): known from its source, or else compared, and
// noted for the next key of the same path.
bool same_key(KeySources *sources, const DisplayedTokens &tokens, int k, const char *stored,
              const char *token)
{
    if (known_same_key(sources, tokens, k))
        return true;
    if (!same_text(stored, token))
        return false;
    if (sources && tokens.split)
        sources->slot[k] = tokens.split->serial;
    return true;
}

// The level at which a key prefix ending at token `last_key_token` leaves
// the stored nesting: the first level holding a token that differs from the prefix or
// holding the prefix's last token; `levels` when the prefix runs past them.
// Inline in nest_key, its one caller, whatever the number of listing loops
// made (the compiler stops inlining it when the filter's loop is made too).
[[gnu::always_inline]] inline int find_diverging_level(const DisplayedTokens &tokens, const ListingState *ps, int last_key_token,
                         StateOwner owner, KeySources *sources)
{
    if (last_key_token < 0)
        return 0;
    int levels = open_levels(ps);
    for (int c = 0; c < levels; c++) {
        int last = std::min(ps->key_pos[c], CLI_MAX_KEY_LEVELS - 1);
        for (int k = std::max(first_of_level(ps, c), 0); k <= last; k++) {
            const char *stored = ps->keys[k];
            const char *token = tokens.at(k);
            bool differs;
            if (owner == StateOwner::driver) {
                differs = stored && token && !is_lost(token) &&
                          !same_key(sources, tokens, k, stored, token);
            } else {
                if (!stored)
                    report_failed_check("ps->keys[j]", "get_display_tokens", __LINE__);
                if (!token)
                    report_failed_check("ie->ts.tokens[j]", "get_display_tokens", __LINE__);
                differs = !same_text(stored, token);
            }
            if (differs || k == last_key_token)
                return c;
        }
    }
    return levels;
}

// Closes the levels from `c` on; the driver's copies become spares
// (`sources`, null for a host's record, whose copies are released).
void close_levels_from(ListingState *ps, int c, KeySources *sources)
{
    int last = last_open_key_pos(ps);
    for (int k = std::max(first_of_level(ps, c), 0); k <= last; k++) {
        if (sources) {
            release_text(&sources->spare[k]);
            sources->spare[k] = ps->keys[k];
            ps->keys[k] = nullptr;
        } else {
            release_text(&ps->keys[k]);
        }
    }
    ps->levels = c;
}

// Whether open level `c` ends at the prefix's last token and holds the
// prefix's very tokens (none lost or missing): then the key only closes the
// levels after it, and the level keeps its copies.
bool reopens_level(const DisplayedTokens &tokens, const ListingState *ps, int c, int last_key_token,
                   KeySources *sources)
{
    if (c >= open_levels(ps) || ps->key_pos[c] != last_key_token)
        return false;
    for (int k = std::max(first_of_level(ps, c), 0); k <= last_key_token; k++) {
        const char *stored = ps->keys[k];
        const char *token = tokens.at(k);
        if (!stored || !token || is_lost(token) || !same_key(sources, tokens, k, stored, token))
            return false;
    }
    return true;
}

// The copy of a key token the nesting keeps.  In the driver's state a lost
// token is kept as null, and so is a copy that cannot be made, which the
// call notes as a failure.
char *copy_key_token(const char *token, StateOwner owner)
{
    if (owner == StateOwner::driver && is_lost(token))
        return nullptr;
    return copy_text(token);  // which records a failed copy
}

// The text key slot k of the driver's state takes for token k of
// `tokens`: the slot's spare when that holds the same text, else a copy
// (and the spare is released).
char *take_key_token(KeySources *sources, const DisplayedTokens &tokens, size_t k)
{
    const char *token = tokens.at(static_cast<int>(k));
    char *kept = sources->spare[k];
    sources->spare[k] = nullptr;
    if (kept && token && !is_lost(token) &&
        same_key(sources, tokens, static_cast<int>(k), kept, token))
        return kept;
    release_text(&kept);
    return copy_key_token(token, StateOwner::driver);
}

// Notes the key of split `serial` as the one whose levels stand.
void note_sibling(KeySources *sources, uint64_t serial, bool prefix_has_name)
{
    if (!sources)
        return;
    sources->sibling = serial;
    sources->sibling_named = prefix_has_name;
}

// A key: find where its prefix leaves the open levels, close the rest and
// open a level for the remainder of the prefix.  `sources` is the
// driver's KeySources, null for a host's record.
void nest_key(const ListedAttribute &a, ListingState *ps, bool repeated, StateOwner owner,
              KeySources *sources)
{
    ps->in_entry = 1;
    bool prefix_has_name = !a.value || same_text(a.value, CLI_KEYWORD_VALUE) || repeated;
    uint64_t serial = sources && a.tokens.split ? a.tokens.split->serial : 0;
    if (serial != 0 && serial == sources->sibling && prefix_has_name == sources->sibling_named) {
        // The levels hold this very prefix, its last level last: the
        // steps below would keep them as they are.
        ps->indent = ps->levels - 1;
        return;
    }
    if (sources)
        sources->sibling = 0;
    // The prefix holds stored tokens only, however far a caller's `end` runs
    // (either way: the clamp keeps the arithmetic within an int and changes
    // no prefix).
    const DisplayedTokens &tokens = a.tokens;
    int end = std::clamp(tokens.end, -1, tokens.stored);
    int last_key_token = std::min(prefix_has_name ? end : end - 1, tokens.stored - 1);

    int c = find_diverging_level(tokens, ps, last_key_token, owner, sources);
    if (owner == StateOwner::driver && reopens_level(tokens, ps, c, last_key_token, sources)) {
        // A sibling key: its level holds these very tokens, copied once.
        close_levels_from(ps, c + 1, sources);
        ps->indent = ps->levels - 1;
        note_sibling(sources, serial, prefix_has_name);
        return;
    }
    close_levels_from(ps, c, sources);
    int first = first_of_level(ps, c);
    if (last_key_token >= first) {
        if (c == kMaxOpenLevels) {
            char levels[16];
            std::snprintf(levels, sizeof levels, "%d", c + 1);
            report_limit("Too many levels of keys (", levels, ")\n");
        } else {
            bool copied = true;
            for (int k = std::max(first, 0); k <= last_key_token; k++) {
                ps->keys[k] = sources ? take_key_token(sources, tokens, static_cast<size_t>(k))
                                      : copy_key_token(tokens.at(k), owner);
                copied = copied && ps->keys[k];
                if (sources)
                    sources->slot[k] = ps->keys[k] ? serial : 0;
            }
            ps->key_pos[c] = last_key_token;
            ps->levels = c + 1;
            // Every token of the prefix is copied (those of the levels
            // kept were compared): a sibling reopens this level.
            if (copied && reopens_level(tokens, ps, c, last_key_token, sources))
                note_sibling(sources, serial, prefix_has_name);
        }
    }
    ps->indent = ps->levels - 1;
}

/* ==== 2. Display tokens ==================================================== */

// Whether token i of `a` and token j of `b` are the same text, `ta` and
// `tb`.  Lists of the same path share their tokens, and known lengths
// spare most comparisons.
[[gnu::always_inline]] inline bool same_token(const DisplayedTokens &a, int i, const char *ta,
                                              const DisplayedTokens &b, int j, const char *tb)
{
    if (!ta || !tb)
        return false;  // a missing token equals nothing
    if (ta == tb)
        return !is_lost(ta);
    int la = a.known_length(i);
    int lb = b.known_length(j);
    if (la >= 0 && lb >= 0 && la != lb)
        return false;
    return !is_lost(ta) && !is_lost(tb) && same_text(ta, tb);
}

// Number of leading tokens `tokens` shares with the previous attribute's.
int shared_leading_tokens(const DisplayedTokens &tokens, const DisplayedTokens &prev)
{
    int i = 0;
    while (i <= tokens.end && i <= prev.end) {
        const char *before = prev.at(i);
        if (!before)
            break;
        const char *token = tokens.at(i);
        if (!token)
            report_failed_check("ie->ts.tokens[i]", "get_display_tokens", __LINE__);
        if (!token || !same_token(tokens, i, token, prev, i, before))
            break;
        i++;
    }
    return i;
}

// The first displayed token; `prev` is the previous attribute's tokens,
// `path_context` the call's value of g_path_context.
[[gnu::always_inline]] inline int choose_start(const ListedAttribute &a, const ListingState *ps,
                                               const DisplayedTokens &prev, bool path_context)
{
    if (!path_context)
        return a.tokens.end;
    if (!ps)
        return 0;
    if (a.is_key)
        return open_levels(ps) > 0 ? last_open_key_pos(ps) : 0;
    if (prev.end >= 0)
        return shared_leading_tokens(a.tokens, prev);
    return 0;
}

// The copy owns its stored tokens, and its slots past them are null
// whatever the host's record held there.
TokenList copy_token_list(const TokenList *ts)
{
    TokenList copy = *ts;
    int count = stored_count(ts);
    for (int i = 0; i < CLI_MAX_TOKENS; i++)
        copy.tokens[i] = i < count && ts->tokens[i] ? copy_text(ts->tokens[i]) : nullptr;
    return copy;
}

// The body of get_display_tokens, on the tokens as the listing reads them:
// narrows a.tokens to the displayed range and keeps the key nesting in ps
// (when given).  `prev` is the previous attribute's tokens; what becomes of
// them is the caller's choice; `path_context` is the call's value of
// g_path_context and `owner` says whose `ps` is (`sources`: the driver's
// KeySources, else null).  Always inline: the listing runs it for every
// attribute.
[[gnu::always_inline]] inline void display_tokens(ListedAttribute *a, ListingState *ps,
                                                const DisplayedTokens &prev, bool path_context,
                                                StateOwner owner, KeySources *sources)
{
    DisplayedTokens *tokens = &a->tokens;
    if (a->not_config && tokens->end > 1 && !tokens->at(tokens->end))
        report_failed_check("ie->ts.tokens[ie->ts.end]", "get_display_tokens", __LINE__);

    bool repeated = false;
    int last = tokens->end;
    const CachedTokens *split = tokens->split;
    if (split && split->shown_head && last == split->ts.end) {
        // The cached path has applied the rule below when it was split.
        repeated = split->shown_token != last;
        tokens->end = split->shown_token;
    } else if (last >= 1 && same_token(*tokens, last, tokens->at(last), *tokens, last - 1,
                                       tokens->at(last - 1))) {
        tokens->end--;
        repeated = true;
    }

    if (ps) {
        if (ps->in_entry && !a->is_key) {
            ps->indent++;
            ps->in_entry = 0;
        }
        if (a->is_key)
            nest_key(*a, ps, repeated, owner, sources);
    }
    tokens->start = choose_start(*a, ps, prev, path_context);
}

/* ==== 3. Lines ============================================================= */

// A composed listing line, cut at kLineCapacity characters, composed in
// place at the end of the listing's held output (HeldOutput::reserve), so
// that its bytes are copied once.  What goes before the text (a line break
// and an indentation, or the ", " of a join) is known only once the line
// is measured: the text is composed `head_guess` bytes into the reserved
// room, where the caller expects it, and moved when the head turns out
// longer or shorter.  The reserved room is not cleared: only the bytes
// written into it are ever read.  With kWhole (CLI_LISTING_WHOLE) a longer
// line is not cut: the text moves to the call's `whole` text and grows
// there.  The listing is made once for each, so that the default pays
// nothing.
template <bool kWhole>
class LineText {
public:
    [[gnu::always_inline]] LineText(HeldOutput *out, size_t head_guess, std::string *whole)
        : text_(out->reserve(kReserved) + head_guess), at_(head_guess), whole_(whole)
    {
    }

    [[gnu::always_inline]] void append(const char *s, size_t n)
    {
        size_t room = capacity_ - len_;
        if (n > room) {
            append_cut(s, n, room);
            return;
        }
        // Apart from the cut, so that the short texts are copied without
        // a call.
        copy_bytes(text_ + len_, s, n);
        len_ += n;
    }
    // Appends `n` bytes and tells whether they are all known to pass the
    // word test `fold` (non_plain_fold, or the ASCII test): their words
    // folded while they are copied show no high bit.  A cut text is not
    // known to.
    template <class Fold>
    [[gnu::always_inline]] bool append_tested(const char *s, size_t n, Fold fold)
    {
        if (n > capacity_ - len_) {
            append_cut(s, n, capacity_ - len_);
            return false;
        }
        uint64_t seen = copy_and_fold(text_ + len_, s, n, fold);
        len_ += n;
        return (seen & kHighBits) == 0;
    }
    // The indentation of `level` levels (at most kMaxOpenLevels, so one
    // run of spaces; the bound, said to the compiler, keeps the copy
    // short); the line is empty, so it fits.
    [[gnu::always_inline]] void append_indent(int level)
    {
        static_assert(kIndentStep * kMaxOpenLevels <= kSpaceRun, "one run of spaces");
        append(kSpaces, std::min(indent_width(level), kSpaceRun));
    }
    // The composed text is known to be plain (is_plain_text): its measure
    // is its length and safe text writes it as it is.  Unknown until set.
    void set_plain(bool plain) { plain_ = plain; }
    // Its measure in the text mode.
    [[gnu::always_inline]] size_t measure() const
    {
        if (kWhole && spilled_)
            return plain_ ? whole_->size() : text_measure(whole_->data(), whole_->size());
        return plain_ ? len_ : text_measure(text_, len_);
    }

    // Puts `n` bytes before the text (at most the head room, with the
    // rest of the head).
    [[gnu::always_inline]] void prepend(const char *s, size_t n)
    {
        // One or two bytes (a separator, line breaks): a loop, not a call.
        for (size_t i = n; i > 0; i--)
            head_[--head_at_] = s[i - 1];
    }

    // Puts `n` spaces (at most the head room, with the rest of the head)
    // before the text.
    [[gnu::always_inline]] void prepend_spaces(size_t n)
    {
        static_assert(kSpaceRun >= kHeadRoom, "one run of spaces fills the room");
        head_at_ -= n;
        copy_bytes(head_ + head_at_, kSpaces, n);
    }
    void end_with_newline() { tail_ = 1; }

    // Adds the line, its head and its newline to `out`, the output it was
    // composed in.
    [[gnu::always_inline]] void write(HeldOutput *out)
    {
        if ((kWhole && spilled_) || !(plain_ || !safe_text())) {
            write_apart(out);
            return;
        }
        size_t head = kHeadRoom - head_at_;
        char *start = text_ - at_;
        if (head != at_)
            std::memmove(start + head, text_, len_);
        copy_bytes(start, head_ + head_at_, head);
        start[head + len_] = '\n';  // kept only with the tail
        out->commit(head + len_ + tail_);
    }

    // The room a line takes at most: the longest head, the text and a
    // newline.
    static constexpr size_t kHeadRoom = 2 * CLI_MAX_KEY_LEVELS + 4;
    static constexpr size_t kReserved = kHeadRoom + kLineCapacity + 1;
    static_assert(kReserved <= HeldOutput::kMaxReserve, "a line fits the held output's reserve");

private:
    // The line is cut (in the UTF-8 mode a few bytes short of the
    // capacity) and takes nothing more; or, kept whole, it goes on in the
    // whole text.
    [[gnu::noinline]] void append_cut(const char *s, size_t n, size_t room)
    {
        if (kWhole && append_whole(s, n))
            return;
        n = line_cut(s, n, room);
        std::memcpy(text_ + len_, s, n);
        len_ += n;
        capacity_ = len_;
    }

    // Appends to the whole text, which takes the line so far first; false
    // (the text as it was, the failure recorded) when memory runs out.
    bool append_whole(const char *s, size_t n)
    {
        try {
            if (!spilled_) {
                whole_->assign(text_, len_);
                spilled_ = true;
                capacity_ = len_;  // every later append comes here
            }
            whole_->append(s, n);
            return true;
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);
            if (spilled_)
                return true;  // the line so far is there; this text is lost
            return false;
        }
    }

    // A line not written in place: one kept whole, or one whose host text
    // safe text escapes.  The text composed in the output's reserved room
    // is copied out first, since adding to the output writes there.  The
    // composed text is the host's (tokens and value); what is put around it
    // is the listing's own line breaks and separators.
    [[gnu::noinline]] void write_apart(HeldOutput *out)
    {
        char copy[kLineCapacity];
        const char *text = copy;
        size_t len = len_;
        if (kWhole && spilled_) {
            text = whole_->data();
            len = whole_->size();
        } else {
            std::memcpy(copy, text_, len_);
        }
        out->add(head_ + head_at_, kHeadRoom - head_at_);
        if (plain_ || !safe_text())
            out->add(text, len);
        else
            out->add_host_text(text, len);
        if (tail_)
            out->add("\n", 1);
    }

    char *text_;  // in the output's reserved room, `at_` bytes in
    size_t at_;
    char head_[kHeadRoom];  // the head, at its end
    size_t head_at_ = kHeadRoom;
    size_t len_ = 0;
    size_t tail_ = 0;
    size_t capacity_ = kLineCapacity;
    bool plain_ = false;
    std::string *whole_;    // CLI_LISTING_WHOLE: where a longer line goes on
    bool spilled_ = false;  // the text is in *whole_
};

// The text a line starts with before its value, when it is known whole:
// the displayed tokens each followed by a space, and "is " after an item's
// (empty when no token is shown).  A null text: the line is composed from
// the tokens.
struct LineHead {
    const char *text;
    size_t len;
};

// The cached head of the line of `a` (CachedTokens::shown_head), when its
// range is the one token it holds: a key's line takes the token and its
// space, an item's the token and " is ".
[[gnu::always_inline]] inline LineHead shown_line_head(const ListedAttribute &a)
{
    const char *head = a.tokens.shown_head();
    if (!head)
        return LineHead{nullptr, 0};
    return LineHead{head, a.tokens.split->shown_length + (a.is_key ? 1 : 4)};
}

// The line of one attribute: a key's indentation, the displayed tokens each
// followed by a space, then the value (of `value_len` bytes), after "is "
// for an item that shows a name.  Always inline: the driver's loop is its
// one caller, and out of line it costs a call per attribute.
template <class Line>
[[gnu::always_inline]] inline void compose_line(const ListedAttribute &a, LineHead head,
                                                size_t value_len, const ListingState *ps,
                                                Line *line)
{
    if (a.is_key)
        line->append_indent(ps->indent);
    const DisplayedTokens &tokens = a.tokens;
    if (head.text) {
        line->append(head.text, head.len);
    } else {
        bool named = false;
        int last = std::min(tokens.end, tokens.stored - 1);
        for (int i = std::max(tokens.start, 0); i <= last; i++) {
            const char *token = tokens.list->tokens[i];
            if (token)
                line->append(token, tokens.length(i, token));
            line->append(" ", 1);
            named = true;
        }
        if (named && !a.is_key)
            line->append("is ", 3);
    }
    // The tokens are known: of the line, the modes need test only the
    // value, as it is copied.  Safe text would read the whole line twice,
    // to measure it and to escape it; the UTF-8 mode measures an item's
    // line.
    int text = settings().text;
    if (text == CLI_TEXT_BYTES) {
        line->append(a.value, value_len);
    } else if (text & CLI_TEXT_SAFE) {  // in either encoding
        bool plain = line->append_tested(a.value, value_len, non_plain_fold);
        line->set_plain(plain && a.plain_tokens);
    } else if (!a.is_key) {
        bool ascii = line->append_tested(a.value, value_len, ascii_fold);
        line->set_plain(ascii && a.plain_tokens);
    } else {
        line->append(a.value, value_len);
    }
}

// Measure of the last row of a line of measure `len` folded at the screen
// width.
[[gnu::always_inline]] inline int last_row_measure(size_t len)
{
    size_t columns = static_cast<size_t>(screen_width());
    if (len <= columns)
        return static_cast<int>(len);
    return static_cast<int>((len - 1) % columns) + 1;
}

// The joining rule: whether an item whose last row measures `eff` joins
// the open line with ", ".
[[gnu::always_inline]] inline bool joins_open_line(const ListingState *ps, int eff)
{
    return ps->line_len != 0 && eff + ps->line_len <= screen_width() - kJoinMargin;
}

template <class Line>
[[gnu::always_inline]] inline void write_key_line(ListingState *ps, Line &line, HeldOutput *out)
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

// Always inline, as list_attribute (which calls it).
template <class Line>
[[gnu::always_inline]] inline void write_item(ListingState *ps, Line &line, bool auto_layout,
                                              HeldOutput *out)
{
    if (!auto_layout) {
        line.write(out);
        ps->line_len = 0;
        return;
    }
    int eff = last_row_measure(line.measure());
    if (joins_open_line(ps, eff)) {
        line.prepend(", ", 2);
        line.write(out);
        ps->line_len += eff + 2;
        return;
    }
    // The head room holds a break and the deepest indentation (see LineText).
    size_t spaces = indent_width(ps->indent);
    size_t breaks = ps->line_len != 0 ? 1 : 0;
    line.prepend_spaces(spaces);
    line.prepend("\n", breaks);
    line.write(out);
    if (breaks)
        out->end_line();
    ps->line_len = eff;
}

// The length of a line's text as compose_line makes it, from the known
// lengths: its measure when the text is plain.
[[gnu::always_inline]] inline size_t expected_length(const ListedAttribute &a, LineHead head,
                                                     size_t value_len)
{
    const DisplayedTokens &tokens = a.tokens;
    if (head.text)
        return std::min(head.len + value_len, kLineCapacity);
    size_t len = value_len;
    int last = std::min(tokens.end, tokens.stored - 1);
    int first = std::max(tokens.start, 0);
    for (int i = first; i <= last; i++) {
        const char *token = tokens.list->tokens[i];
        len += (token ? tokens.length(i, token) : 0) + 1;
    }
    if (first <= last)
        len += 3;  // "is "
    return std::min(len, kLineCapacity);
}

// The head the line of `a` is expected to take (what write_key_line and
// write_item put before the text), so that it is composed where it stays.
// An item's join is decided from the known lengths, as if its text were
// plain; when it is not, the line only moves.
[[gnu::always_inline]] inline size_t expected_head(const ListedAttribute &a, LineHead head,
                                                   size_t value_len, const ListingState *ps,
                                                   bool auto_layout)
{
    if (a.is_key)
        return (ps->line_len > 0 ? 1 : 0) + (ps->indent == 0 ? 1 : 0);
    if (!auto_layout)
        return 0;
    if (ps->line_len == 0)
        return indent_width(ps->indent);
    if (joins_open_line(ps, last_row_measure(expected_length(a, head, value_len))))
        return 2;
    return 1 + indent_width(ps->indent);
}

/* ==== 4. Item steps ======================================================= */

// What an item's line takes from its path and the previous attribute's in
// the call's modes: the displayed tokens and the line's head.  A response
// repeats the same few pairs of successive paths entry after entry, so the
// driver works a step out once and then lays out each item of that pair
// with one join test and the copies.
struct ItemStep {
    LineHead head;  // never a null text
    int start;
    int end;
};

// The steps of the pairs of successive paths met with the path context on,
// by the two cached splits' serials: which tokens an item shows then
// depends on the previous path.  Without the path context an item shows
// the token whose head its own split holds, whatever came before.  A head
// longer than the room of an entry is not kept: that pair takes the whole
// display step each time.
class PairSteps {
public:
    // The step from the split of serial `from` to that of `to`, or null.
    const ItemStep *find(uint64_t from, uint64_t to) const
    {
        const Entry &e = entries_[place(from, to)];
        return e.to == to && e.from == from && to != 0 && from != 0 ? &e.step : nullptr;
    }

    // Keeps the step of an item after the split of serial `from`: `tokens`
    // as display_tokens narrowed them.
    void note(uint64_t from, const DisplayedTokens &tokens)
    {
        uint64_t to = tokens.split ? tokens.split->serial : 0;
        if (from == 0 || to == 0)
            return;
        Entry &e = entries_[place(from, to)];
        e.from = 0;  // until the head is known to fit
        size_t len = 0;
        int last = std::min(tokens.end, tokens.stored - 1);
        int first = std::max(tokens.start, 0);
        for (int i = first; i <= last; i++) {
            const char *token = tokens.list->tokens[i];
            size_t n = token ? tokens.length(i, token) : 0;
            if (n + 4 > kHeadRoom - len)  // the token, its space and "is "
                return;
            if (token)
                std::memcpy(e.head + len, token, n);
            e.head[len + n] = ' ';
            len += n + 1;
        }
        if (first <= last) {
            std::memcpy(e.head + len, "is ", 3);
            len += 3;
        }
        e.from = from;
        e.to = to;
        e.step = ItemStep{LineHead{e.head, len}, tokens.start, tokens.end};
    }

private:
    static constexpr size_t kSteps = 32;
    static constexpr size_t kHeadRoom = 88;
    struct Entry {
        uint64_t from = 0;
        uint64_t to = 0;
        ItemStep step;
        char head[kHeadRoom];
    };
    static size_t place(uint64_t from, uint64_t to) { return (to * 5 + from) % kSteps; }

    Entry entries_[kSteps];
};

// The serial of the split a displayed token list is part of, 0 for none.
inline uint64_t split_serial(const DisplayedTokens &tokens)
{
    return tokens.split ? tokens.split->serial : 0;
}

// The known step of item `a` after `prev`: without the path context the
// one its cached split holds (when it has a token at its end), with it the
// pair's.
[[gnu::always_inline]] inline const ItemStep *known_item_step(const ListedAttribute &a,
                                                            const DisplayedTokens &prev,
                                                            bool path_context,
                                                            const PairSteps &steps,
                                                            ItemStep *own)
{
    const CachedTokens *split = a.tokens.split;
    if (!split || !split->shown_head)
        return nullptr;
    if (path_context)
        return steps.find(split_serial(prev), split->serial);
    *own = ItemStep{LineHead{split->shown_head, split->shown_length + 4}, split->shown_token,
                    split->shown_token};
    return own;
}

// An item after a key: it is inside the key's entry, one level in.
[[gnu::always_inline]] inline void enter_entry(ListingState *ps)
{
    if (ps->in_entry) {
        ps->indent++;
        ps->in_entry = 0;
    }
}

// Writes an item of plain bytes (the bytes mode) whose line is not cut:
// its head and value composed in place after what the layout puts before
// them, under the rules of write_item.
[[gnu::always_inline]] inline void write_plain_item(ListingState *ps, LineHead head,
                                                    const char *value, size_t value_len,
                                                    bool auto_layout, HeldOutput *out)
{
    static_assert(1 + kIndentStep * kMaxOpenLevels + kLineCapacity + 16 <= HeldOutput::kMaxReserve,
                  "a break, the deepest indentation and a line fit the reserve");
    size_t len = head.len + value_len;
    char *start = out->reserve(HeldOutput::kMaxReserve);
    char *at = start;
    bool breaks = false;
    if (!auto_layout) {
        ps->line_len = 0;
    } else {
        int eff = last_row_measure(len);
        if (joins_open_line(ps, eff)) {
            at[0] = ',';
            at[1] = ' ';
            at += 2;
            ps->line_len += eff + 2;
        } else {
            breaks = ps->line_len != 0;
            *at = '\n';
            at += breaks;
            size_t spaces = indent_width(ps->indent);
            store_spaces(at, spaces);
            at += spaces;
            ps->line_len = eff;
        }
    }
    copy_bytes(at, head.text, head.len);
    copy_bytes(at + head.len, value, value_len);
    out->commit(static_cast<size_t>(at - start) + len);
    if (breaks)
        out->end_line();
}

/* ==== 5. The driver ======================================================== */

// Releases the listing state on every way out of the driver.
struct ListingStateGuard {
    ListingState *ps;
    KeySources *sources;
    ~ListingStateGuard()
    {
        release_listing_state(ps);
        release_spares(sources);
    }
};

// One attribute of the response, its tokens borrowed from the path cache,
// or lost tokens as many as its path has when no copy could be had.  The
// drivers' path cache never splits a path into "configure".
[[gnu::always_inline]] inline ListedAttribute listed_attribute(const HostAttribute &a)
{
    if (a.split->lost()) {  // the path cache has recorded the failure
        const TokenList &ts = a.split->ts;
        DisplayedTokens lost{&kLostPath.ts, &kLostPath, stored_count(&ts), ts.start, ts.end};
        return ListedAttribute{lost, a.value, a.is_key != 0, true, true};
    }
    return ListedAttribute{range_of(&a.split->ts, a.split), a.value, a.is_key != 0,
                           true, a.split->plain};
}

// A host's listing state, read within the record: the open levels are
// those whose key positions rise strictly within the key slots (the first
// level that does not ends them, as if it were closed, and the texts a
// closed level would have released are released), and the indentation
// lies within what the levels make.  A field out of range so counts as a
// limit reached, without a message; a state the library made is left as
// it is.
void keep_state_within_record(ListingState *ps)
{
    int levels = open_levels(ps);
    int first = 0;  // the first key slot of level c
    for (int c = 0; c < levels; c++) {
        if (ps->key_pos[c] < first || ps->key_pos[c] >= CLI_MAX_KEY_LEVELS) {
            levels = c;
            break;
        }
        first = ps->key_pos[c] + 1;
    }
    ps->levels = levels;
    for (int k = first; k < CLI_MAX_KEY_LEVELS; k++)
        if (ps->keys[k])
            release_text(&ps->keys[k]);
    ps->indent = std::clamp(ps->indent, -1, kMaxOpenLevels);
}

}  // namespace

void choose_display_tokens(TokenList *ts, const char *value, bool is_key, bool not_config,
                           ListingState *ps, bool path_context)
{
    if (ps)
        keep_state_within_record(ps);
    ListedAttribute a{range_of(ts), value, is_key, not_config, false};
    const TokenList none{};
    display_tokens(&a, ps, range_of(ps ? &ps->prev_ts : &none), path_context, StateOwner::host,
                   nullptr);
    int start_before = ts->start;
    ts->start = a.tokens.start;
    ts->end = a.tokens.end;
    if (!ps)
        return;
    // prev_ts becomes the list as it stands now, with the start it came with.
    // Every text the old one holds is released, whatever its count says:
    // its slots hold its own texts or null.
    TokenList copy = copy_token_list(ts);
    for (char *&token : ps->prev_ts.tokens)
        if (token)
            release_text(&token);
    ps->prev_ts = copy;
    ps->prev_ts.start = start_before;
}

void release_listing_state(ListingState *ps)
{
    int last = last_open_key_pos(ps);
    for (int k = 0; k <= last; k++)
        release_text(&ps->keys[k]);
    release_tokens(&ps->prev_ts);
}

namespace {

// The two mode flags as a listing call sees them: read once when the call
// starts and written back when it ends, so that calls in other threads
// never change them halfway through a response, and a toggle still lasts
// past the call.  A flag the call left as it found it is not written, so
// a call without markers never undoes another thread's toggle.
class CallModes {
public:
    explicit CallModes(ModeFlags flags)
        : auto_layout(__atomic_load_n(flags.auto_layout, __ATOMIC_RELAXED)),
          path_context(__atomic_load_n(flags.path_context, __ATOMIC_RELAXED)),
          flags_(flags), auto_layout_at_start_(auto_layout), path_context_at_start_(path_context)
    {
    }
    CallModes(const CallModes &) = delete;
    CallModes &operator=(const CallModes &) = delete;
    ~CallModes() { write_back(); }

    int auto_layout;
    int path_context;

private:
    // Out of line: the driver's loop stays as small as it was.
    [[gnu::noinline]] void write_back() const
    {
        if (auto_layout != auto_layout_at_start_)
            __atomic_store_n(flags_.auto_layout, auto_layout, __ATOMIC_RELAXED);
        if (path_context != path_context_at_start_)
            __atomic_store_n(flags_.path_context, path_context, __ATOMIC_RELAXED);
    }

    ModeFlags flags_;
    int auto_layout_at_start_;
    int path_context_at_start_;
};

// A marker id: applies it and says so.  The toggles invert the call's
// modes; a newline marker writes one.
[[gnu::always_inline]] inline bool apply_marker(int id, CallModes *modes, HeldOutput *out)
{
    switch (id) {
    case CLI_ATTR_TOGGLE_CONTEXT:
        modes->path_context = !modes->path_context;
        return true;
    case CLI_ATTR_TOGGLE_LAYOUT:
        modes->auto_layout = !modes->auto_layout;
        return true;
    case CLI_ATTR_NEWLINE:
        out->add("\n", 1);
        out->end_line();
        return true;
    default:
        return false;
    }
}

// Token `i` of `path` by the splitting rule, read from the host's text (""
// when there is none): the one token of a lost path the driver needs.
std::string_view host_token(const char *path, int i)
{
    std::string_view found;
    int n = 0;
    for_each_path_token(path, [&](std::string_view piece) {
        if (n++ < i)
            return true;
        found = piece;
        return false;
    });
    return found;
}

// Whether the first attribute hands the response to the table driver: a
// "brief" or "summary" keyword.  A lost path is read from the host's text,
// so running out of memory does not turn tables into a listing.
bool chooses_tables(const ListedAttribute &a, const char *host_path)
{
    if (!same_text(a.value, CLI_KEYWORD_VALUE))
        return false;
    if (a.tokens.list == &kLostPath.ts)
        return is_view_word(host_token(host_path, a.tokens.end));
    return is_table_keyword(a.tokens.list, a.tokens.end);
}

// What the display step gives the line: its head, and whether the line is
// an item whose head came from its step.
struct ShownLine {
    LineHead head;
    bool stepped_item;
};

// The display step of one attribute: narrows its tokens to those shown,
// keeps the key nesting and gives the line's head, from the item's step
// when it is known (else it is worked out, and with the path context kept
// for the pair).  `prev` is the previous attribute's tokens and becomes
// this one's.  Always inline, as the other steps of the loop: the loop is
// made once for each kind of host, and the inliner would otherwise call
// them.
[[gnu::always_inline]] inline ShownLine display_step(ListedAttribute *a, ListingState *ps,
                                                     KeySources *sources, DisplayedTokens *prev,
                                                     PairSteps *steps, bool path_context)
{
    int start_before = a->tokens.start;
    ItemStep own;
    const ItemStep *step =
        a->is_key ? nullptr : known_item_step(*a, *prev, path_context, *steps, &own);
    ShownLine shown;
    if (step) {
        enter_entry(ps);
        a->tokens.start = step->start;
        a->tokens.end = step->end;
        shown = ShownLine{step->head, true};
    } else {
        display_tokens(a, ps, *prev, path_context, StateOwner::driver, sources);
        if (!a->is_key && path_context)
            steps->note(split_serial(*prev), a->tokens);
        // The cached head, when the line shows the one token it holds.
        shown = ShownLine{shown_line_head(*a), false};
    }
    *prev = a->tokens;
    prev->start = start_before;
    return shown;
}

// Writes the line of `a` after its display step, its value `a.value` of
// `value_len` bytes: a key's heading or an item.  An item of plain bytes
// whose head came from its step and whose line is not cut is composed at
// once; any other line is measured and laid out as a LineText.
template <bool kWhole>
[[gnu::always_inline]] inline void write_line(const ListedAttribute &a, ShownLine shown,
                                              size_t value_len, ListingState *ps,
                                              const CallModes &modes, HeldOutput *out,
                                              std::string *whole)
{
    bool auto_layout = modes.auto_layout != 0;
    LineHead head = shown.head;
    if (shown.stepped_item && settings().text == CLI_TEXT_BYTES &&
        head.len + value_len <= kLineCapacity) {
        write_plain_item(ps, head, a.value, value_len, auto_layout, out);
        return;
    }
    LineText<kWhole> line(out, expected_head(a, head, value_len, ps, auto_layout), whole);
    compose_line(a, head, value_len, ps, &line);
    if (a.is_key)
        write_key_line(ps, line, out);
    else
        write_item(ps, line, auto_layout, out);
}

// The members of a list of scalars (a typed host's CLI_VALUE_ARRAY) met so
// far: successive members with the same path form one list, which the
// listing prints as one item, its values joined with "," (no space, so
// that the list stays apart from the ", " between items), once the list
// ends.  The first member's display step is taken when it arrives; the
// joined value is measured whole when the item is written.  The host's
// path and values are copied, since they last only until its next call.
class PendingList {
public:
    bool open() const { return open_; }
    // Whether an item member with the host's path `path` continues it.
    bool continues(const char *path) const { return open_ && path_ == path; }

    // Opens the list at its first member, `a` after its display step,
    // from the host's `path`; false (the failure recorded, nothing kept)
    // when out of memory.
    bool start(const ListedAttribute &a, ShownLine shown, size_t value_len, const char *path)
    {
        try {
            path_.assign(path);
            values_.assign(a.value, value_len);
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);
            return false;
        }
        first_ = a;
        shown_ = shown;
        open_ = true;
        return true;
    }
    // Adds a further member's value; false (the failure recorded, the
    // list as it was) when out of memory.
    bool add(const char *value, size_t value_len)
    {
        try {
            values_.reserve(values_.size() + 1 + value_len);
            values_ += ',';
            values_.append(value, value_len);
        } catch (const std::bad_alloc &) {
            record_failure(ENOMEM);
            return false;
        }
        return true;
    }
    // Writes the list as one item and closes it.
    template <bool kWhole>
    void write(ListingState *ps, const CallModes &modes, HeldOutput *out, std::string *whole)
    {
        open_ = false;
        first_.value = values_.data();
        write_line<kWhole>(first_, shown_, values_.size(), ps, modes, out, whole);
    }

private:
    bool open_ = false;
    ListedAttribute first_{};
    ShownLine shown_{};
    std::string path_;
    std::string values_;
};

// Whether the host's type of an attribute makes it a member of a list of
// scalars: an item whose type has CLI_VALUE_ARRAY (a key heads an entry
// and is never a member).
inline bool is_list_member(const HostTexts &t, int type)
{
    return !t.is_key && (type & CLI_VALUE_ARRAY) != 0;
}

}  // namespace

namespace {

// The loop of the listing.  With kLists (a printer's host that gives a
// type function) it reads each attribute's type and joins the members of
// each list of scalars into one item; without, it never asks for a type.
template <bool kWhole, bool kLists, class Host>
void list_response(const Host &r, ModeFlags flags)
{
    CallModes modes(flags);  // written back on every way out
    DriverPathCache paths;  // `prev` borrows the previous attribute's tokens here
    ListingState ps{};
    KeySources key_sources{};
    PairSteps steps;
    ListingStateGuard release_state{&ps, &key_sources};
    // Before the first attribute: no token, and an end of 0 as in a fresh
    // ListingState.
    const TokenList none{};
    DisplayedTokens prev = range_of(&none);
    // The listing's text is held and written in pieces: a line at a time
    // where the stream shows lines as they end, else up to 4 KiB at a time.
    HeldOutput out;
    bool first = true;
    // CLI_LISTING_WHOLE: a line longer than the buffer goes on here, made
    // once for the call.
    std::string whole_text;
    std::string *whole = kWhole ? &whole_text : nullptr;
    PendingList list;  // kLists only

    int id, handle;
    while (next_attribute(r, &id, &handle)) {
        // A marker ends a list: the list is written before it.
        if constexpr (kLists) {
            if (list.open() && is_marker(id))
                list.write<kWhole>(&ps, modes, &out, whole);
        }
        if (apply_marker(id, &modes, &out))
            continue;
        HostTexts texts = read_host_texts(r, id, handle);
        bool member = false;
        if constexpr (kLists) {
            member = is_list_member(texts, r.type(id, handle));
            // A member of the open list adds its value; anything else
            // ends the list, which is written before this attribute's
            // path is even looked up (whose messages follow it).
            if (list.open()) {
                if (member && list.continues(texts.path)) {
                    const char *value = texts.value ? texts.value : g_placeholder_value;
                    size_t len = texts.value ? texts.value_len : sizeof g_placeholder_value - 1;
                    if (list.add(value, len))
                        continue;
                }
                list.write<kWhole>(&ps, modes, &out, whole);
            }
        }
        HostAttribute host = attribute_with_tokens(texts, &paths);
        ListedAttribute a = listed_attribute(host);
        if (!a.tokens.at(a.tokens.end))
            report_failed_check("ie.ts.tokens[ie.ts.end]", "cli_generic_show_plain", __LINE__);
        if (first && chooses_tables(a, host.path)) {
            out.write_held();  // the markers' newlines before it
            show_table(r.response());
            return;
        }
        first = false;
        ShownLine shown =
            display_step(&a, &ps, &key_sources, &prev, &steps, modes.path_context != 0);
        if constexpr (kLists) {
            if (member && list.start(a, shown, host.value_len, host.path))
                continue;
        }
        write_line<kWhole>(a, shown, host.value_len, &ps, modes, &out, whole);
    }
    if (output_failed())  // else the rest would be lost
        return;
    if constexpr (kLists) {
        if (list.open())
            list.write<kWhole>(&ps, modes, &out, whole);
    }
    out.add("\n\n", 2);
}

// The listing's loop for the host `r`: made once with and once without
// CLI_LISTING_WHOLE, and for a printer's host with a type function once
// more, so that neither the original host nor a printer's host without
// one pays for the lists.
template <bool kWhole, class Host>
void list_with_host(const Host &r, ModeFlags flags)
{
    if constexpr (std::is_same_v<Host, PrinterHost>) {
        if (r.response().host->type) {
            list_response<kWhole, true>(r, flags);
            return;
        }
    } else if constexpr (std::is_same_v<Host, FilteredHost>) {
        if (r.has_types()) {
            list_response<kWhole, true>(r, flags);
            return;
        }
    }
    list_response<kWhole, false>(r, flags);
}

}  // namespace

void show_plain(const Response &r, ModeFlags flags)
{
    with_host<true>(
        r,
        [&](const auto &host) {
            if (whole_lines())
                list_with_host<true>(host, flags);
            else
                list_with_host<false>(host, flags);
        },
        true);
}

}  // namespace libcliprn

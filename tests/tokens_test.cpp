// The exported token-list and listing-state functions, called directly:
// path_to_tokens, free_token_stack, print_token_stack, get_display_tokens
// and free_prn_state, their limit messages and their check lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli_print.h"
#include "check_lines.h"
#include "deep_path.h"
#include "mode_flags.h"
#include "test_host.h"

using testhost::capture_stdout;

namespace {

using Tokens = ModeFlagsTest;

// The stored tokens, tokens[0] to tokens[count-1].
std::vector<std::string> stored(const token_stack &ts)
{
    std::vector<std::string> all;
    // The bound is count, not end, so tokens outside the shown range are listed too. A null slot
    // becomes the text "(null)", because building a std::string from a null pointer is undefined.
    for (int i = 0; i < ts.count; i++)
        all.push_back(ts.tokens[i] ? ts.tokens[i] : "(null)");
    return all;
}

// The tokens a listing shows, tokens[start] to tokens[end], space-separated.
std::string shown(const token_stack &ts)
{
    std::string text;
    // Both ends are clamped to the stored tokens, since tests set end past them and a path without
    // tokens has end -1. With start 0, end -1 and count 0 the loop does not run and the text stays
    // empty.
    for (int i = std::max(ts.start, 0); i <= std::min(ts.end, ts.count - 1); i++)
        text += std::string(text.empty() ? "" : " ") + (ts.tokens[i] ? ts.tokens[i] : "(null)");
    return text;
}

// The open key levels' key_pos values.
std::vector<int> key_positions(const prn_state &ps)
{
    // Each element is the index in keys of the last string of that level's prefix, so {0, 1, 2}
    // means three levels whose prefixes end at keys[0], keys[1] and keys[2]. With levels 0 the
    // vector is empty.
    return std::vector<int>(ps.key_pos, ps.key_pos + ps.levels);
}

// The stored key strings keys[0] to keys[key_pos[levels-1]].
std::vector<std::string> stored_keys(const prn_state &ps)
{
    std::vector<std::string> all;
    // levels is tested first, as with no open level the bound would read key_pos[-1]. The bound is
    // inclusive: key_pos {0, 1, 2} yields three strings.
    for (int k = 0; ps.levels > 0 && k <= ps.key_pos[ps.levels - 1]; k++)
        all.push_back(ps.keys[k] ? ps.keys[k] : "(null)");
    return all;
}

// An attribute entry as the drivers read one; it owns its tokens.  A null
// value stays null.
class Entry {
public:
    Entry(const std::string &path, const char *value, bool is_key)
        : path_(path), value_(value ? value : ""), has_value_(value != nullptr)
    {
        // path and value point into this object's own strings, so the entry is usable only while
        // the Entry lives.
        ie.path = path_.data();
        ie.value = has_value_ ? value_.data() : nullptr;
        ie.is_key = is_key ? 1 : 0;
        path_to_tokens(ie.path, &ie.ts);
        // Set for every entry because the check for a missing last token is skipped when
        // not_config is 0. A test that wants a configure path clears it after construction.
        ie.not_config = 1;
    }
    ~Entry() { free_token_stack(&ie.ts); }
    // A copy would hold the same token pointers, and both destructors would free them. Its path
    // and value would also still point into the other object's strings.
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    // Replaces token i by a missing one, as a failed copy leaves it.
    void drop_token(int i)
    {
        // The slot must be nulled after the free, or the destructor would release the same token
        // again. count and end stay as they were, so the gap lies inside the range the functions
        // walk.
        std::free(ie.ts.tokens[i]);
        ie.ts.tokens[i] = nullptr;
    }

    attr_entry ie{};

private:
    std::string path_;
    std::string value_;
    bool has_value_;
};

// A listing state that releases what it holds at the end of the test.
struct State {
    prn_state ps{};
    ~State() { free_prn_state(&ps); }
};

TEST_F(Tokens, PathToTokens)
{
    struct PathCase {
        const char *path;
        std::vector<std::string> tokens;
    };
    // Components equal to show, configure or __readonly__ are dropped at any depth, and empty ones
    // between slashes are skipped. The match is on the whole component and its case: Show, showing
    // and _readonly_ stay. Percent signs are stored as plain text.
    const std::vector<PathCase> cases = {
        {"/show/interfaces/interface/mtu", {"interfaces", "interface", "mtu"}},
        {"//a///b/", {"a", "b"}},
        {"/configure/system/show/name", {"system", "name"}},
        {"/__readonly__/a/__readonly__", {"a"}},
        {"/Show/showing/configured/_readonly_", {"Show", "showing", "configured", "_readonly_"}},
        {"a/b", {"a", "b"}},
        {"/%s/%n", {"%s", "%n"}},
        {"/show", {}},
        {"///", {}},
        {"", {}},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.path);
        token_stack ts;
        std::memset(&ts, 0x5a, sizeof ts);  // whatever was there is overwritten
        EXPECT_EQ(capture_stdout([&] { path_to_tokens(c.path, &ts); }), "");
        EXPECT_EQ(stored(ts), c.tokens);
        EXPECT_EQ(ts.start, 0);
        EXPECT_EQ(ts.end, ts.count - 1);
        // The slots past count must be null up to the end of the array. As the memory was filled
        // with 0x5a, a slot that path_to_tokens skipped would show up here as a non-null pointer.
        for (int i = ts.count; i < CLI_MAX_TOKENS; i++)
            EXPECT_EQ(ts.tokens[i], nullptr) << "tokens[" << i << "]";
        free_token_stack(&ts);
    }
}

TEST_F(Tokens, NullPathGivesNoToken)
{
    token_stack ts;
    std::memset(&ts, 0x5a, sizeof ts);
    EXPECT_EQ(capture_stdout([&] { path_to_tokens(nullptr, &ts); }), "");
    EXPECT_EQ(ts.count, 0);
    // end is count - 1 here as well, so a loop from start 0 to end runs zero times.
    EXPECT_EQ(ts.end, -1);
    EXPECT_EQ(ts.tokens[0], nullptr);
}

// The message comes as the 30th token is stored, once, even when nothing
// follows; a longer path keeps its first 30 tokens.
TEST_F(Tokens, ThirtyTokensOrMore)
{
    struct LimitCase {
        std::string path;
        int count;
        bool message;
    };
    std::string percents;
    // 31 components go one past the limit, so the message has to print this path. The text comes
    // out unchanged only if the path is not itself used as a format string.
    for (int i = 0; i < 31; i++)
        percents += "/%s%n";
    // Dropped components do not count towards the limit: 29 real tokens with show and configure
    // added stay silent, while the 30th real token brings the message with or without them.
    const std::vector<LimitCase> cases = {
        {deep_path(29), 29, false},
        {deep_path(29, "/show//configure/"), 29, false},
        {deep_path(30), 30, true},
        {deep_path(30, "/show//"), 30, true},
        {deep_path(31), 30, true},
        {deep_path(45), 30, true},
        {percents, 30, true},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.path);
        token_stack ts{};
        std::string out = capture_stdout([&] { path_to_tokens(c.path.c_str(), &ts); });
        // The message quotes the path in full, including the components beyond the 30th that are
        // not stored.
        EXPECT_EQ(out, c.message ? "Too many tokens in this path: " + c.path + "!\n" : "");
        EXPECT_EQ(ts.count, c.count);
        EXPECT_EQ(ts.end, c.count - 1);
        // The tokens of deep_path are numbered from t1, so for 45 components the last one kept
        // must be t30, which proves that the tail was cut and not the head. The percent path has
        // no numbers to compare.
        if (c.path != percents) {
            EXPECT_STREQ(ts.tokens[ts.count - 1], ("t" + std::to_string(c.count)).c_str());
        }
        free_token_stack(&ts);
    }
}

TEST_F(Tokens, FreeTokenStackReleasesTokensOnly)
{
    token_stack ts{};
    path_to_tokens("/show/interfaces/interface/mtu", &ts);
    // A start other than 0 makes the check below able to tell an untouched field from one reset to
    // 0.
    ts.start = 1;
    free_token_stack(&ts);
    for (char *token : ts.tokens)
        EXPECT_EQ(token, nullptr);
    // Only the pointers are cleared. count still says 3 although the three slots are now null, so
    // code that walks a released stack by count meets null tokens.
    EXPECT_EQ(ts.start, 1);
    EXPECT_EQ(ts.end, 2);
    EXPECT_EQ(ts.count, 3);
    free_token_stack(&ts);  // nothing left to release

    token_stack empty{};
    free_token_stack(&empty);
}

TEST_F(Tokens, PrintTokenStack)
{
    struct PrintCase {
        const char *path;
        int start;
        int end;
        const char *expected;
    };
    // The range is printed as it is set, even when it is empty: 3-2 prints no token, and end -1
    // gives the double dash in "(0--1)". The last case shows that a token is printed as text and
    // not as a format.
    const std::vector<PrintCase> cases = {
        {"/show/interfaces/interface/mtu", 1, 2, "tokens: (1-2) interface mtu\n"},
        {"/show/interfaces/interface/mtu", 0, 2, "tokens: (0-2) interfaces interface mtu\n"},
        {"/show/interfaces/interface/mtu", 3, 2, "tokens: (3-2)\n"},
        {"/show", 0, -1, "tokens: (0--1)\n"},
        {"/%s%n", 0, 0, "tokens: (0-0) %s%n\n"},
    };
    for (const PrintCase &c : cases) {
        SCOPED_TRACE(c.expected);
        token_stack ts{};
        path_to_tokens(c.path, &ts);
        // The range is set after path_to_tokens, which would overwrite it with 0 and count - 1.
        ts.start = c.start;
        ts.end = c.end;
        EXPECT_EQ(capture_stdout([&] { print_token_stack(&ts); }), c.expected);
        free_token_stack(&ts);
    }
}

// The key nesting of a list of interfaces with units and vlans, one
// attribute at a time.
TEST_F(Tokens, NestingWorkedExample)
{
    struct Step {
        const char *path;
        const char *value;
        bool key;
        std::vector<int> key_pos;
        int indent;
        const char *shown;
    };
    // The first key has the prefix "interfaces", one string, so key_pos is {0}. eth1 has the same
    // prefix and reuses that level. unit has the prefix "interfaces interface", which adds keys[1]
    // and a second level, and vlan adds keys[2] and a third. A key is indented by levels - 1 and
    // an item by levels: vlan gets 2, tag gets 3.
    const std::vector<Step> steps = {
        {"/show/interfaces/interface", "eth0", true, {0}, 0, "interface"},
        {"/show/interfaces/interface/speed", "100", false, {0}, 1, "speed"},
        {"/show/interfaces/interface", "eth1", true, {0}, 0, "interface"},
        {"/show/interfaces/interface/unit", "0", true, {0, 1}, 1, "unit"},
        {"/show/interfaces/interface/unit/address", "10.0.0.1", false, {0, 1}, 2, "address"},
        {"/show/interfaces/interface/unit/vlan", "5", true, {0, 1, 2}, 2, "vlan"},
        {"/show/interfaces/interface/unit/vlan/tag", "outer", false, {0, 1, 2}, 3, "tag"},
    };
    // One state lives through all steps, because each step's result depends on the levels left
    // open by the steps before it. The entries are rebuilt and released every time round.
    State state;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.path);
        Entry e(s.path, s.value, s.key);
        EXPECT_EQ(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); }), "");
        EXPECT_EQ(key_positions(state.ps), s.key_pos);
        EXPECT_EQ(state.ps.indent, s.indent);
        EXPECT_EQ(state.ps.in_entry, s.key ? 1 : 0);
        EXPECT_EQ(shown(e.ie.ts), s.shown);
    }
    // The open levels hold the key prefix; prev_ts holds copies of the last
    // attribute's tokens, still readable after the entry released its own.
    EXPECT_EQ(stored_keys(state.ps),
              (std::vector<std::string>{"interfaces", "interface", "unit"}));
    EXPECT_EQ(stored(state.ps.prev_ts),
              (std::vector<std::string>{"interfaces", "interface", "unit", "vlan", "tag"}));
    // The tag entry itself ended with start 4, its only shown token, but the copy keeps start 0
    // and covers the whole path.
    EXPECT_EQ(state.ps.prev_ts.start, 0);
}

// Which tokens make a key's prefix, from an empty state: all but the key's
// own name, or all of them for a "keyword" or null value or a repeated name.
TEST_F(Tokens, KeyPrefix)
{
    struct PrefixCase {
        const char *path;
        const char *value;
        std::vector<std::string> keys;
        int indent;
        const char *shown;
    };
    // For a/b/c with a plain value the prefix stops before c, while "keyword" and null take c in
    // as well. In a/b/b the repeated b is dropped, leaving a and b as the prefix. A lone a with a
    // plain value leaves an empty prefix, so no level opens and the indent is 0 - 1 = -1.
    const std::vector<PrefixCase> cases = {
        {"/show/a/b/c", "v", {"a", "b"}, 0, "c"},
        {"/show/a/b/c", "keyword", {"a", "b", "c"}, 0, "c"},
        {"/show/a/b/c", nullptr, {"a", "b", "c"}, 0, "c"},
        {"/show/a/b/b", "v", {"a", "b"}, 0, "b"},
        {"/show/a", "keyword", {"a"}, 0, "a"},
        {"/show/a", "v", {}, -1, "a"},
        {"/show", "v", {}, -1, ""},
    };
    for (const PrefixCase &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + (c.value ? c.value : "(null)"));
        State state;
        Entry e(c.path, c.value, true);
        EXPECT_EQ(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); }), "");
        EXPECT_EQ(stored_keys(state.ps), c.keys);
        // A prefix opens one level however many strings it has: a, b and c together are still a
        // single level.
        EXPECT_EQ(state.ps.levels, c.keys.empty() ? 0 : 1);
        EXPECT_EQ(state.ps.indent, c.indent);
        EXPECT_EQ(shown(e.ie.ts), c.shown);
    }
}

// Without a state only the repeated-leaf rule and the choice of start apply:
// the last token, or the whole path with path context on.
TEST_F(Tokens, NullState)
{
    struct NullStateCase {
        const char *path;
        bool key;
        int context;
        const char *shown;
    };
    // x/list/list loses its repeated last token, so end falls from 2 to 1. With path context the
    // range 0 to 1 shows "x list"; without it only token 1, "list", is shown.
    const std::vector<NullStateCase> cases = {
        {"/show/interfaces/interface/mtu", false, 0, "mtu"},
        {"/show/interfaces/interface/mtu", false, 1, "interfaces interface mtu"},
        {"/show/interfaces/interface", true, 0, "interface"},
        {"/show/interfaces/interface", true, 1, "interfaces interface"},
        {"/show/x/list/list", false, 0, "list"},
        {"/show/x/list/list", true, 1, "x list"},
    };
    for (const NullStateCase &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.key ? " key" : "") +
                     (c.context ? " with path context" : ""));
        // The flag is a global, so it is set for every case, including those that need 0, or a
        // case would inherit the value of the one before.
        g_path_context = c.context;
        Entry e(c.path, "v", c.key);
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, nullptr); })),
                  check_line("ps", "get_display_tokens"));
        EXPECT_EQ(shown(e.ie.ts), c.shown);
    }
}

TEST_F(Tokens, NullEntry)
{
    State state;
    Entry first("/show/interfaces/interface", "eth0", true);
    get_display_tokens(&first.ie, &state.ps);
    // This copies the pointers, not the strings. It is a plain prn_state and not a State, so that
    // the strings are released once, by state. The memcmp calls below therefore check that the
    // very same allocations are still in place.
    const prn_state before = state.ps;

    EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(nullptr, &state.ps); })),
              check_line("ie", "get_display_tokens"));
    EXPECT_EQ(std::memcmp(before.keys, state.ps.keys, sizeof before.keys), 0);
    EXPECT_EQ(key_positions(before), key_positions(state.ps));
    EXPECT_EQ(std::memcmp(before.prev_ts.tokens, state.ps.prev_ts.tokens,
                          sizeof before.prev_ts.tokens), 0);
    EXPECT_EQ(state.ps.prev_ts.end, before.prev_ts.end);
    EXPECT_EQ(state.ps.in_entry, before.in_entry);
    EXPECT_EQ(state.ps.indent, before.indent);

    // With both arguments null both check lines are printed, the one for ie first.
    EXPECT_EQ(without_line_numbers(capture_stdout([] { get_display_tokens(nullptr, nullptr); })),
              check_line("ie", "get_display_tokens") + check_line("ps", "get_display_tokens"));
}

// Entries whose tokens are missing (as a failed copy leaves them) print the
// check line of the comparison that meets them, and processing goes on.
TEST_F(Tokens, CheckLinesForMissingTokens)
{
    const std::string last_missing = check_line("ie->ts.tokens[ie->ts.end]", "get_display_tokens");
    {
        SCOPED_TRACE("the last token of a path of three is missing");
        State state;
        Entry e("/a/b/c", "v", false);
        e.drop_token(2);
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); })),
                  last_missing);
        // The range is still worked out after the check line: start moves to the last token, index
        // 2, although that slot is null.
        EXPECT_EQ(e.ie.ts.start, 2);
        EXPECT_EQ(e.ie.ts.end, 2);
    }
    {
        SCOPED_TRACE("not checked for a configure path");
        State state;
        Entry e("/a/b/c", "v", false);
        e.drop_token(2);
        e.ie.not_config = 0;
        EXPECT_EQ(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); }), "");
    }
    {
        SCOPED_TRACE("not checked for a path of two");
        State state;
        Entry e("/a/b", "v", false);
        e.drop_token(1);
        EXPECT_EQ(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); }), "");
    }
    {
        SCOPED_TRACE("end past the stored tokens counts as missing");
        State state;
        Entry e("/a/b/c", "v", false);
        // Three tokens are stored, so index 5 lies past them, in a slot that path_to_tokens left
        // null.
        e.ie.ts.end = 5;
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); })),
                  last_missing);
    }
    {
        SCOPED_TRACE("a stored key string is missing");
        State state;
        Entry opener("/a/b/c", "v", true);
        get_display_tokens(&opener.ie, &state.ps);
        // The key string is nulled after the free so that the State destructor does not release it
        // twice. The opener stored "a" and "b", so keys[1] is the string the next key's "b" is
        // compared with.
        std::free(state.ps.keys[1]);
        state.ps.keys[1] = nullptr;
        Entry e("/a/b/d", "v", true);
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); })),
                  check_line("ps->keys[j]", "get_display_tokens"));
        // The failed comparison counts as a mismatch: the damaged level is replaced by the new
        // key's prefix a, b instead of a second level being opened, so the indent stays 0.
        EXPECT_EQ(stored_keys(state.ps), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(state.ps.indent, 0);
    }
    {
        SCOPED_TRACE("a key's token is missing where it meets a stored level");
        State state;
        Entry opener("/a/b/c", "v", true);
        get_display_tokens(&opener.ie, &state.ps);
        Entry e("/a/b/d", "v", true);
        // Token 1 belongs to the prefix, so it is met when the key is compared with the stored
        // level. The last token, d, is present, and so only the one check line appears.
        e.drop_token(1);
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); })),
                  check_line("ie->ts.tokens[j]", "get_display_tokens"));
        EXPECT_EQ(state.ps.levels, 1);
        EXPECT_EQ(state.ps.indent, 0);
    }
    {
        SCOPED_TRACE("with path context, an item's token is missing where it meets prev_ts");
        g_path_context = 1;
        State state;
        Entry before("/a/b/c", "v", false);
        get_display_tokens(&before.ie, &state.ps);
        Entry e("/a/b/d", "v", false);
        e.drop_token(1);
        EXPECT_EQ(without_line_numbers(capture_stdout([&] { get_display_tokens(&e.ie, &state.ps); })),
                  check_line("ie->ts.tokens[i]", "get_display_tokens"));
        // "a" equals the first token of prev_ts, and the comparison ends at the missing token 1,
        // so the shown range starts there.
        EXPECT_EQ(e.ie.ts.start, 1);
    }
}

// 29 keyword keys /t1, /t1/t2, ... open 29 levels.  A key that would open
// the 30th prints the message each time and changes no level.
TEST_F(Tokens, ThirtiethLevelOfKeys)
{
    State state;
    // A "keyword" value takes the whole path as prefix, so key n extends the prefix of key n - 1
    // by one string and opens level n. After 29 keys the indent is 29 - 1 = 28.
    for (int n = 1; n <= 29; n++) {
        Entry e(deep_path(n), "keyword", true);
        get_display_tokens(&e.ie, &state.ps);
    }
    ASSERT_EQ(state.ps.levels, 29);
    EXPECT_EQ(state.ps.indent, 28);
    const prn_state before = state.ps;

    // Two different names show that the refusal and its message are repeated for each new key, not
    // only for the first.
    for (const char *last : {"/t30", "/u30"}) {
        SCOPED_TRACE(last);
        std::unique_ptr<Entry> e;
        // A path of 30 tokens prints its own limit message while the entry is built. That output
        // is captured and dropped here, so the next capture holds only the message about levels.
        // The unique_ptr lets the entry outlive the lambda.
        capture_stdout([&] { e = std::make_unique<Entry>(deep_path(29, last), "keyword", true); });
        EXPECT_EQ(capture_stdout([&] { get_display_tokens(&e->ie, &state.ps); }),
                  "Too many levels of keys (30)\n");
        EXPECT_EQ(state.ps.levels, 29);
        EXPECT_EQ(state.ps.indent, 28);
        EXPECT_EQ(state.ps.in_entry, 1);
        EXPECT_EQ(std::memcmp(before.keys, state.ps.keys, sizeof before.keys), 0);
        EXPECT_EQ(std::memcmp(before.key_pos, state.ps.key_pos, sizeof before.key_pos), 0);
    }
    Entry item("/t1/x", "1", false);
    get_display_tokens(&item.ie, &state.ps);
    // An item closes no level, even though /t1/x shares only t1 with the open prefix, so its
    // indent is the full level count, 29.
    EXPECT_EQ(state.ps.indent, 29);
}

TEST_F(Tokens, FreePrnStateReleasesStringsOnly)
{
    // A plain prn_state is used because the test releases it by hand and then looks at the fields.
    prn_state ps{};
    for (const char *path : {"/show/interfaces/interface", "/show/interfaces/interface/unit"}) {
        Entry e(path, "0", true);
        get_display_tokens(&e.ie, &ps);
    }
    free_prn_state(&ps);
    for (char *key : ps.keys)
        EXPECT_EQ(key, nullptr);
    for (char *token : ps.prev_ts.tokens)
        EXPECT_EQ(token, nullptr);
    // The counters keep their values: levels is still 2 while all keys are null, so a released
    // state does not look like an empty one. prev_ts.count is 3 from the second path, interfaces,
    // interface and unit.
    EXPECT_EQ(ps.levels, 2);
    EXPECT_EQ(ps.indent, 1);
    EXPECT_EQ(ps.prev_ts.count, 3);
    free_prn_state(&ps);  // nothing left to release

    prn_state empty{};
    free_prn_state(&empty);
}

}  // namespace

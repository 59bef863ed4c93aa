// The record functions on records a hostile or broken host hands in: every
// int field they read (counts, positions, key positions, levels, widths,
// segment columns, the table's counts) set in turn to values far outside
// its range, on an otherwise well-formed record.  Each call must stay
// within the record and free of signed overflow (the asan preset runs this
// under ASan and UBSan, which abort on either), print a bounded amount,
// and leave every text slot either null or an owned text: the cleanup
// frees every slot of the record, so a text freed and left behind shows
// as a double free and a text lost shows as a leak.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli_print.h"

namespace {

// The values each field is given in turn.
const int kHostile[] = {INT_MIN, INT_MIN + 1, -1000000000, -3, -2, -1, 29, 30, 31, 49,
                        50, 51, 99, 100, 101, 1000000000, INT_MAX - 1, INT_MAX};

// A stream that counts what it is given and keeps nothing, so that a call
// which would print gigabytes costs a count.
class CountingStream {
public:
    CountingStream()
    {
        cookie_io_functions_t io{};
        io.write = [](void *cookie, const char *, size_t size) -> ssize_t {
            static_cast<CountingStream *>(cookie)->written_ += size;
            return static_cast<ssize_t>(size);
        };
        file_ = fopencookie(this, "w", io);
    }
    ~CountingStream() { std::fclose(file_); }
    CountingStream(const CountingStream &) = delete;
    CountingStream &operator=(const CountingStream &) = delete;

    FILE *stream() const { return file_; }
    size_t written()
    {
        std::fflush(file_);
        return written_;
    }
    void reset()
    {
        std::fflush(file_);
        written_ = 0;
    }

private:
    FILE *file_;
    size_t written_ = 0;
};

// The most any one call here may print: a few lines of a few hundred
// columns, not the gigabytes a width of 10^9 would once have made.
constexpr size_t kMostPrinted = 1 << 20;

class HostileRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(out_.stream(), nullptr);
        cli_print_set_output(out_.stream());
    }
    void TearDown() override
    {
        cli_print_set_output(nullptr);
        cli_print_set_table(0);
        g_path_context = 0;
    }

    // Runs `call` and expects a bounded output.
    void expect_bounded(const std::function<void()> &call, const std::string &what)
    {
        out_.reset();
        call();
        EXPECT_LE(out_.written(), kMostPrinted) << what;
    }

    CountingStream out_;
};

void free_slot(char **slot)
{
    std::free(*slot);
    *slot = nullptr;
}

void free_every_token(token_stack *ts)
{
    for (char *&token : ts->tokens)
        free_slot(&token);
}

// An entry whose path has `n` tokens, t1 to tn.
attr_entry entry(int n, const char *value, bool is_key)
{
    static std::string paths[CLI_MAX_TOKENS + 1];
    std::string &path = paths[n];
    path.clear();
    for (int i = 1; i <= n; i++)
        path += "/t" + std::to_string(i);
    attr_entry ie{};
    ie.path = path.data();
    ie.value = const_cast<char *>(value);
    ie.is_key = is_key ? 1 : 0;
    ie.not_config = 1;
    path_to_tokens(ie.path, &ie.ts);
    return ie;
}

// The fields of a token list, by name.
struct TokenField {
    const char *name;
    int token_stack::*field;
};
const TokenField kTokenFields[] = {
    {"start", &token_stack::start},
    {"end", &token_stack::end},
    {"count", &token_stack::count},
};

TEST_F(HostileRecords, TokenListFunctions)
{
    for (const TokenField &f : kTokenFields) {
        for (int v : kHostile) {
            std::string what = std::string(f.name) + " = " + std::to_string(v);
            attr_entry ie = entry(5, "x", false);
            ie.ts.*f.field = v;
            expect_bounded([&] { print_token_stack(&ie.ts); }, "print_token_stack, " + what);
            free_token_stack(&ie.ts);
            free_every_token(&ie.ts);
            ie.ts.*f.field = v;
            path_to_tokens("/a/b", &ie.ts);  // overwrites what it was handed
            EXPECT_EQ(ie.ts.count, 2) << what;
            free_every_token(&ie.ts);
        }
    }
}

// A listing state with three open levels (key positions 0, 2 and 4) and a
// previous attribute, made by get_display_tokens itself.
prn_state three_levels()
{
    prn_state ps{};
    attr_entry keys[] = {entry(2, "a", true), entry(4, "b", true), entry(6, "c", true)};
    for (attr_entry &ie : keys) {
        get_display_tokens(&ie, &ps);
        free_every_token(&ie.ts);
    }
    return ps;
}

void free_every_text(prn_state *ps)
{
    for (char *&key : ps->keys)
        free_slot(&key);
    free_every_token(&ps->prev_ts);
}

// Every int field of the listing state, by name: the scalars and each key
// position.
std::vector<std::pair<std::string, std::function<int &(prn_state &)>>> state_fields()
{
    std::vector<std::pair<std::string, std::function<int &(prn_state &)>>> fields = {
        {"levels", [](prn_state &ps) -> int & { return ps.levels; }},
        {"in_entry", [](prn_state &ps) -> int & { return ps.in_entry; }},
        {"indent", [](prn_state &ps) -> int & { return ps.indent; }},
        {"line_len", [](prn_state &ps) -> int & { return ps.line_len; }},
        {"prev_ts.start", [](prn_state &ps) -> int & { return ps.prev_ts.start; }},
        {"prev_ts.end", [](prn_state &ps) -> int & { return ps.prev_ts.end; }},
        {"prev_ts.count", [](prn_state &ps) -> int & { return ps.prev_ts.count; }},
    };
    for (int c = 0; c < CLI_MAX_KEY_LEVELS; c += (c < 4 ? 1 : 25))
        fields.push_back({"key_pos[" + std::to_string(c) + "]",
                          [c](prn_state &ps) -> int & { return ps.key_pos[c]; }});
    return fields;
}

// The attributes get_display_tokens is handed with a hostile state: a key
// deeper than the open levels, a keyword key, a repeated key, a key with
// an empty prefix and an item; each with the path context off and on.
struct Attribute {
    const char *name;
    int tokens;
    const char *value;
    bool is_key;
};
const Attribute kAttributes[] = {
    {"deeper key", 8, "k", true},       {"keyword key", 3, "keyword", true},
    {"one-token key", 1, "k", true},     {"item", 7, "v", false},
    {"long key", CLI_MAX_TOKENS, "k", true},
};

TEST_F(HostileRecords, ListingStateFields)
{
    for (const auto &[name, field] : state_fields()) {
        for (int v : kHostile) {
            for (const Attribute &a : kAttributes) {
                for (int context : {0, 1}) {
                    std::string what = name + " = " + std::to_string(v) + ", " + a.name +
                                       (context ? ", path context" : "");
                    g_path_context = context;
                    prn_state ps = three_levels();
                    field(ps) = v;
                    attr_entry ie = entry(a.tokens, a.value, a.is_key);
                    expect_bounded([&] { get_display_tokens(&ie, &ps); },
                                   "get_display_tokens, " + what);
                    expect_bounded([&] { get_display_tokens(&ie, &ps); },
                                   "get_display_tokens again, " + what);
                    free_every_token(&ie.ts);
                    free_prn_state(&ps);
                    free_every_text(&ps);
                }
            }
        }
    }
}

TEST_F(HostileRecords, ListingEntryFields)
{
    for (const TokenField &f : kTokenFields) {
        for (int v : kHostile) {
            for (const Attribute &a : kAttributes) {
                for (int context : {0, 1}) {
                    std::string what = std::string("ie->ts.") + f.name + " = " +
                                       std::to_string(v) + ", " + a.name +
                                       (context ? ", path context" : "");
                    g_path_context = context;
                    prn_state ps = three_levels();
                    attr_entry ie = entry(a.tokens, a.value, a.is_key);
                    ie.ts.*f.field = v;
                    expect_bounded([&] { get_display_tokens(&ie, &ps); },
                                   "get_display_tokens, " + what);
                    expect_bounded([&] { get_display_tokens(&ie, nullptr); },
                                   "get_display_tokens without a state, " + what);
                    free_every_token(&ie.ts);
                    free_prn_state(&ps);
                    free_every_text(&ps);
                }
            }
        }
    }
}

// A table of three columns and two rows, made by the record functions,
// split; on the heap at its own size, so a write past it shows.
struct FreeTable {
    void operator()(disp_table *t) const
    {
        for (table_col &col : t->cols) {
            free_slot(&col.header);
            free_slot(&col.path);
            for (char *&cell : col.cells)
                free_slot(&cell);
        }
        delete t;
    }
};
using Table = std::unique_ptr<disp_table, FreeTable>;

// With `all_segments`, the one segment stored in all ten places, as a
// table too wide for them leaves them: print_table then goes on after the
// last column of the tenth.
Table small_table(bool all_segments = false)
{
    Table t(new disp_table{});
    const char *paths[] = {"/show/ports/port", "/show/ports/port/speed",
                           "/show/ports/port/description"};
    for (int row = 0; row < 2; row++) {
        for (int col = 0; col < 3; col++) {
            attr_entry ie{};
            ie.path = const_cast<char *>(paths[col]);
            ie.value = const_cast<char *>(col == 0 ? "eth" : "value");
            ie.is_key = col == 0;
            path_to_tokens(ie.path, &ie.ts);
            if (row == 0)
                add_new_table_col(t.get(), &ie, row);
            else
                update_table_col(t.get(), &ie, col, row);
            free_every_token(&ie.ts);
        }
        t->nrows = row + 1;
    }
    split_table(t.get());
    if (all_segments) {
        for (table_split &split : t->splits)
            split = t->splits[0];
        t->nsplits = CLI_MAX_SPLITS;
    }
    return t;
}

// Every int field of the table that the functions read, by name.
std::vector<std::pair<std::string, std::function<int &(disp_table &)>>> table_fields()
{
    std::vector<std::pair<std::string, std::function<int &(disp_table &)>>> fields = {
        {"ncols", [](disp_table &t) -> int & { return t.ncols; }},
        {"nrows", [](disp_table &t) -> int & { return t.nrows; }},
        {"nsplits", [](disp_table &t) -> int & { return t.nsplits; }},
        {"splits[0].ncols", [](disp_table &t) -> int & { return t.splits[0].ncols; }},
        {"splits[9].ncols", [](disp_table &t) -> int & { return t.splits[9].ncols; }},
    };
    for (int c = 0; c < 3; c++) {
        fields.push_back({"cols[" + std::to_string(c) + "].width",
                          [c](disp_table &t) -> int & { return t.cols[c].width; }});
        fields.push_back({"splits[0].cols[" + std::to_string(c) + "]",
                          [c](disp_table &t) -> int & { return t.splits[0].cols[c]; }});
    }
    fields.push_back({"splits[9].cols[0]", [](disp_table &t) -> int & { return t.splits[9].cols[0]; }});
    fields.push_back({"splits[9].cols[1]", [](disp_table &t) -> int & { return t.splits[9].cols[1]; }});
    return fields;
}

// The tables the hostile fields are tried on: padded and trimmed, with one
// segment stored or all ten.
struct TableVariant {
    const char *name;
    int flags;
    bool all_segments;
};
const TableVariant kTableVariants[] = {
    {"", 0, false},
    {", trimmed", CLI_TABLE_TRIM, false},
    {", ten segments", 0, true},
};

// The calls on a table with one hostile field: filling a cell and a new
// column, splitting, printing (padded and trimmed) and releasing.
TEST_F(HostileRecords, TableFields)
{
    for (const auto &[name, field] : table_fields()) {
        for (int v : kHostile) {
            for (const TableVariant &variant : kTableVariants) {
                std::string what = name + " = " + std::to_string(v) + variant.name;
                ASSERT_EQ(cli_print_set_table(variant.flags), 0);
                Table t = small_table(variant.all_segments);
                field(*t) = v;
                attr_entry ie = entry(3, "more", false);
                expect_bounded([&] { print_table(t.get()); }, "print_table, " + what);
                expect_bounded([&] { update_table_col(t.get(), &ie, 1, 1); },
                               "update_table_col, " + what);
                expect_bounded([&] { add_new_table_col(t.get(), &ie, 1); },
                               "add_new_table_col, " + what);
                expect_bounded([&] { print_table(t.get()); }, "print_table again, " + what);
                field(*t) = v;
                expect_bounded([&] { split_table(t.get()); }, "split_table, " + what);
                expect_bounded([&] { print_table(t.get()); }, "print_table split, " + what);
                field(*t) = v;
                free_disp_table(t.get());
                free_every_token(&ie.ts);
            }
        }
    }
}

// The positions handed to the filling functions themselves, on a
// well-formed table.
TEST_F(HostileRecords, TablePositions)
{
    for (int v : kHostile) {
        std::string what = std::to_string(v);
        Table t = small_table();
        attr_entry ie = entry(3, "more", false);
        expect_bounded([&] { update_table_col(t.get(), &ie, v, 1); }, "col " + what);
        expect_bounded([&] { update_table_col(t.get(), &ie, 1, v); }, "row " + what);
        expect_bounded([&] { add_new_table_col(t.get(), &ie, v); }, "new column's row " + what);
        for (const TokenField &f : kTokenFields) {
            attr_entry odd = entry(3, "odd", false);
            odd.ts.*f.field = v;
            expect_bounded([&] { add_new_table_col(t.get(), &odd, 0); },
                           std::string("new column from ts.") + f.name + " = " + what);
            expect_bounded([&] { update_table_col(t.get(), &odd, 2, 0); },
                           std::string("cell from ts.") + f.name + " = " + what);
            free_every_token(&odd.ts);
        }
        expect_bounded([&] { print_table(t.get()); }, "print_table after " + what);
        free_every_token(&ie.ts);
    }
}

// A width of 10^9 prints what the texts need: a column's padding and rule
// are at most the screen width or the widest text of the column.
TEST_F(HostileRecords, HugeWidthPrintsWhatTheTextsNeed)
{
    Table t = small_table();
    std::string normal;
    {
        char *text = nullptr;
        size_t len = 0;
        FILE *mem = open_memstream(&text, &len);
        cli_print_set_output(mem);
        t->cols[2].width = 1000000000;
        split_table(t.get());
        print_table(t.get());
        std::fclose(mem);
        normal.assign(text, len);
        std::free(text);
        cli_print_set_output(out_.stream());
    }
    // Column 2 ("Description", texts of 11 columns at most) gets a segment
    // of its own beside column 0 and is printed 78 columns wide (the
    // screen width), the rest as they were.
    std::string segment = "Port   Description" + std::string(78 - 11 + 3, ' ') + "\n" +
                          "----   " + std::string(78, '-') + "   \n" +
                          "eth    value" + std::string(78 - 5 + 3, ' ') + "\n";
    EXPECT_NE(normal.find(segment), std::string::npos) << normal;
    EXPECT_LT(normal.size(), 2000u);
}

}  // namespace

/*
 * settings.h - the output settings.  Private to the library.
 *
 * Map:
 *   - Settings: every setting of the output in one record: the stream, the
 *     screen width, the text mode and the table flags that
 *     cli_print_set_output, cli_print_set_width, cli_print_set_text and
 *     cli_print_set_table set.
 *   - settings(): the running call's, which every unit reads them from.
 *   - screen_width, utf8_text, safe_text, whole_tables, trimmed_lines:
 *     what the units ask of it.
 *   - set_output_stream, set_writer, set_screen_width, set_text_mode,
 *     set_table_flags, set_key_columns, set_message_stream: the setters' bodies, for
 *     either door.
 *   - TextSetting, set_table_columns, set_table_sort: the table view's
 *     text settings, their storage at a door and their setters' bodies.
 *   - The filter's storage and setter: core/filter_expr.h.
 *
 * The library never resets a setting.  The listing's two mode flags are
 * not settings: each door hands its own pair to the listing.
 */
#ifndef LIBCLIPRN_SETTINGS_H
#define LIBCLIPRN_SETTINGS_H

#include "cli_common.h"

#include <cstddef>
#include <cstdio>

namespace libcliprn {

class Filter;

inline constexpr int kTextModeBits = CLI_TEXT_UTF8 | CLI_TEXT_SAFE;
inline constexpr int kTableFlagBits = CLI_TABLE_WHOLE | CLI_TABLE_TRIM | CLI_TABLE_WRAP;

// A printer's writer: takes the output's bytes instead of a stream and
// returns 0, or an errno that ends the call.
struct Writer {
    int (*write)(void *ctx, const char *text, size_t len) = nullptr;
    void *ctx = nullptr;
};

struct Settings {
    std::FILE *stream = nullptr;  // null: whatever `stdout` names at the time
    Writer writer;                // when it has a function, it takes the bytes
    int columns = CLI_WIDTH_DEFAULT;
    int text = CLI_TEXT_BYTES;
    int table = 0;  // CLI_TABLE_WHOLE, CLI_TABLE_TRIM, CLI_TABLE_WRAP; 0: capacities and padding
    int listing = 0;  // CLI_LISTING_WHOLE; 0: lines cut at 999 bytes

    // The table view's choices: texts borrowed from the door's TextSetting
    // (null: every column, rows in response order).
    const char *table_columns = nullptr;  // comma-separated headings to print
    const char *table_sort = nullptr;     // the heading whose cells order the rows
    bool table_sort_descending = false;
    // The entries every view prints: borrowed from the door's
    // FilterSetting (core/filter_expr.h); null: all of them.
    const Filter *filter = nullptr;
    int key_columns = 1;  // the first columns every segment repeats, 1 to CLI_KEY_COLUMNS_MAX
    // Where the limit messages and check lines go; null: into the output.
    std::FILE *messages = nullptr;
    // With no message stream, the check lines (and the notes on names that
    // match nothing) go to stderr rather than into the output: a printer's
    // output is the host's data.  The original ABI's stay in the output,
    // where they always were.
    bool checks_apart = false;
};

// The settings of the running call: a door (the original ABI with the
// thread's settings, a printer with its own) puts them here for the
// call (call/call.h).  Outside a call they are the defaults.  Defined
// here, constant-initialised, so a read needs no initialisation check.
// The initial-exec model makes a read one load from the thread pointer:
// the local-dynamic model a hidden symbol gets calls __tls_get_addr in
// every function that reads it, which cost the listing a fifth of its
// instructions.  The few bytes come from the static TLS space glibc
// keeps for libraries loaded with dlopen.
[[gnu::tls_model("initial-exec")]] inline thread_local Settings g_settings;

inline Settings &settings()
{
    return g_settings;
}

inline int screen_width()
{
    return settings().columns;
}

inline bool utf8_text()
{
    return (settings().text & CLI_TEXT_UTF8) != 0;
}

inline bool safe_text()
{
    return (settings().text & CLI_TEXT_SAFE) != 0;
}

// CLI_TABLE_WHOLE: the table driver keeps every row and column of a table.
inline bool whole_tables()
{
    return (settings().table & CLI_TABLE_WHOLE) != 0;
}

// CLI_TABLE_TRIM: table lines end with their last text that is not empty.
inline bool trimmed_lines()
{
    return (settings().table & CLI_TABLE_TRIM) != 0;
}

// CLI_TABLE_WRAP: no column wider than the screen leaves it; long cells
// continue on the next lines of their row.
inline bool wrapped_cells()
{
    return (settings().table & CLI_TABLE_WRAP) != 0;
}

// ---- Text settings -----------------------------------------------------
// A door's copy of a text setting (the chosen columns, the sort column),
// which its Settings borrow.  A call that may read the copy it started
// with borrows it for its span (TextSetting::Borrowed); a copy replaced
// meanwhile (a setter called from inside a host function) is freed when
// the last call that borrowed it ends, and any other replaced copy at
// once, so that the copies alive are those some call reads and the one
// set: setting a text a million times during a call holds no more memory
// than setting it once.

class TextSetting {
    struct Copy;

public:
    TextSetting() = default;
    TextSetting(const TextSetting &) = delete;
    TextSetting &operator=(const TextSetting &) = delete;
    ~TextSetting();  // no call may still borrow the copy

    // A copy of `text`, or null for NULL or "".  False when out of
    // memory, the setting as it was.
    bool set(const char *text);
    // The copy; null when none.
    const char *text() const;

    // The copy as it is now, borrowed by a call until this ends.
    class Borrowed {
    public:
        // Borrows nothing when `setting` is null.
        explicit Borrowed(const TextSetting *setting);
        Borrowed(const Borrowed &) = delete;
        Borrowed &operator=(const Borrowed &) = delete;
        ~Borrowed();

    private:
        Copy *copy_;
    };

private:
    Copy *copy_ = nullptr;
};

bool set_table_columns(Settings *s, TextSetting *storage, const char *names);
bool set_table_sort(Settings *s, TextSetting *storage, const char *name, int descending);


// CLI_LISTING_WHOLE: listing lines are never cut.
inline bool whole_lines()
{
    return (settings().listing & CLI_LISTING_WHOLE) != 0;
}

// The setters' bodies, on the record of a door (the thread's, a
// printer's): false for a value the library does not take, which leaves
// the setting as it was.  A stream and a writer replace each other.
void set_output_stream(Settings *s, std::FILE *stream);
void set_writer(Settings *s, Writer writer);
bool set_screen_width(Settings *s, int columns);
bool set_text_mode(Settings *s, int flags);
bool set_table_flags(Settings *s, int flags);
bool set_key_columns(Settings *s, int n);
// The stream of the limit messages and check lines; null: the output.
void set_message_stream(Settings *s, std::FILE *stream);
bool set_listing_flags(Settings *s, int flags);

}  // namespace libcliprn

#endif

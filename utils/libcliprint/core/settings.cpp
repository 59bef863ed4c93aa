/*
 * settings.cpp - the settings' setters (see settings.h).
 */
#include "core/settings.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace libcliprn {

// Each setter stores a value in the Settings record it is given, and one that returns false leaves
// that record unchanged. The text settings pass through TextSetting::set, which owns the copy
// while the record borrows its pointer, so the storage must outlive that use. A copy replaced
// while g_calls_running is above zero waits in a per-thread list until release_retired_texts frees
// it.
void set_output_stream(Settings *s, std::FILE *stream)
{
    s->stream = stream;
    s->writer = Writer{};
}

void set_writer(Settings *s, Writer writer)
{
    // Without a function the whole writer is dropped, ctx included, and output returns to the
    // stream, which stays set.
    s->writer = writer.write ? writer : Writer{};
}

bool set_screen_width(Settings *s, int columns)
{
    if (columns == 0)
        columns = CLI_WIDTH_DEFAULT;
    if (columns < CLI_WIDTH_MIN || columns > CLI_WIDTH_MAX)
        return false;
    s->columns = columns;
    return true;
}

namespace {

// A set of flags: taken when every bit is one of `known`.
bool set_known_flags(int *setting, int flags, int known)
{
    // With known 3, flags 5 leaves bit 4 and is refused whole; 0 always passes and clears the
    // setting.
    if ((flags & ~known) != 0)
        return false;
    *setting = flags;
    return true;
}

}  // namespace

bool set_text_mode(Settings *s, int flags)
{
    return set_known_flags(&s->text, flags, kTextModeBits);
}

bool set_table_flags(Settings *s, int flags)
{
    return set_known_flags(&s->table, flags, kTableFlagBits);
}

bool set_key_columns(Settings *s, int n)
{
    if (n < 1 || n > CLI_KEY_COLUMNS_MAX)
        return false;
    s->key_columns = n;
    return true;
}

bool set_listing_flags(Settings *s, int flags)
{
    return set_known_flags(&s->listing, flags, CLI_LISTING_WHOLE);
}

// ---- Text settings ---------------------------------------------------

namespace {

// The copies replaced while calls ran in this thread.
thread_local std::vector<char *> t_retired;

}  // namespace

TextSetting::~TextSetting()
{
    std::free(text_);
}

bool TextSetting::set(const char *text)
{
    char *copy = nullptr;
    if (text && *text) {
        size_t len = std::strlen(text);
        copy = static_cast<char *>(std::malloc(len + 1));
        // text_ is still untouched here, so a failed allocation keeps the old setting.
        if (!copy)
            return false;
        std::memcpy(copy, text, len + 1);
    }
    if (text_ && g_calls_running > 0) {
        try {
            t_retired.push_back(text_);
        } catch (const std::bad_alloc &) {
            // The old copy was not queued and stays in text_; only the new one is freed.
            std::free(copy);
            return false;
        }
    } else {
        std::free(text_);
    }
    text_ = copy;
    return true;
}

void release_retired_texts()
{
    for (char *text : t_retired)
        std::free(text);
    // Forgets the freed pointers, so the next release cannot free them twice.
    t_retired.clear();
}

bool set_table_columns(Settings *s, TextSetting *storage, const char *names)
{
    if (!storage->set(names))
        return false;
    // set() may have freed the old copy, so the borrowed pointer must be renewed at once.
    s->table_columns = storage->text();
    return true;
}

bool set_table_sort(Settings *s, TextSetting *storage, const char *name, int descending)
{
    if (!storage->set(name))
        return false;
    s->table_sort = storage->text();
    s->table_sort_descending = descending != 0;
    return true;
}

void set_message_stream(Settings *s, std::FILE *stream)
{
    s->messages = stream;
}

}  // namespace libcliprn

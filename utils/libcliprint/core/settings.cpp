/*
 * settings.cpp - the settings' setters (see settings.h).
 */
#include "core/settings.h"

#include <cstdlib>
#include <cstring>
#include <new>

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

// One copy of a text setting: the calls that borrow it, whether the
// setting has moved on to another copy, and the text, which follows.
struct TextSetting::Copy {
    int borrowers = 0;
    bool replaced = false;

    char *text() { return reinterpret_cast<char *>(this + 1); }

    // A copy of the `len` bytes at `text`, or null when out of memory.
    static Copy *make(const char *text, size_t len)
    {
        void *block = std::malloc(sizeof(Copy) + len + 1);
        if (!block)
            return nullptr;
        Copy *copy = new (block) Copy();
        std::memcpy(copy->text(), text, len + 1);
        return copy;
    }
    // Frees the copy once nothing reads it: the setting holds another and
    // no call borrows it.
    static void release_if_unread(Copy *copy)
    {
        if (copy && copy->replaced && copy->borrowers == 0)
            std::free(copy);
    }
};

TextSetting::~TextSetting()
{
    std::free(copy_);
}

bool TextSetting::set(const char *text)
{
    Copy *copy = nullptr;
    if (text && *text) {
        copy = Copy::make(text, std::strlen(text));
        if (!copy)
            return false;
    }
    if (copy_) {
        copy_->replaced = true;
        Copy::release_if_unread(copy_);
    }
    copy_ = copy;
    return true;
}

const char *TextSetting::text() const
{
    return copy_ ? copy_->text() : nullptr;
}

TextSetting::Borrowed::Borrowed(const TextSetting *setting)
    : copy_(setting ? setting->copy_ : nullptr)
{
    if (copy_)
        copy_->borrowers++;
}

TextSetting::Borrowed::~Borrowed()
{
    if (copy_) {
        copy_->borrowers--;
        Copy::release_if_unread(copy_);
    }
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

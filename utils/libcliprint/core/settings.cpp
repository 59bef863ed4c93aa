/*
 * settings.cpp - the settings' setters (see settings.h).
 */
#include "core/settings.h"

namespace libcliprn {

void set_output_stream(Settings *s, std::FILE *stream)
{
    s->stream = stream;
    s->writer = Writer{};
}

void set_writer(Settings *s, Writer writer)
{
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

bool set_text_mode(Settings *s, int flags)
{
    if ((flags & ~kTextModeBits) != 0)
        return false;
    s->text = flags;
    return true;
}

bool set_table_flags(Settings *s, int flags)
{
    if ((flags & ~kTableFlagBits) != 0)
        return false;
    s->table = flags;
    return true;
}

bool set_listing_flags(Settings *s, int flags)
{
    if ((flags & ~CLI_LISTING_WHOLE) != 0)
        return false;
    s->listing = flags;
    return true;
}

}  // namespace libcliprn

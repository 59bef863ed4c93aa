/*
 * settings.cpp - the settings' setters (see settings.h).
 */
#include "core/settings.h"

namespace libcliprn {

void set_output_stream(std::FILE *stream)
{
    settings().stream = stream;
}

bool set_screen_width(int columns)
{
    if (columns == 0)
        columns = CLI_WIDTH_DEFAULT;
    if (columns < CLI_WIDTH_MIN || columns > CLI_WIDTH_MAX)
        return false;
    settings().columns = columns;
    return true;
}

bool set_text_mode(int flags)
{
    if ((flags & ~kTextModeBits) != 0)
        return false;
    settings().text = flags;
    return true;
}

bool set_table_flags(int flags)
{
    if ((flags & ~kTableFlagBits) != 0)
        return false;
    settings().table = flags;
    return true;
}

}  // namespace libcliprn

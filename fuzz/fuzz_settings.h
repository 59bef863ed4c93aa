// Output settings for one fuzz input: the screen width and the text mode
// are derived from a hash of the input, so that every input runs the same
// way each time it is replayed and the corpus keeps its meaning; a quarter
// of the inputs run with the defaults.  The settings are process-wide and
// the library never resets them, so they are reset when the input is done.
#ifndef CLIPRN_FUZZ_SETTINGS_H
#define CLIPRN_FUZZ_SETTINGS_H

#include <cstddef>
#include <cstdint>

#include "cli_print.h"
#include "fuzz_check.h"

namespace fuzzcheck {

class InputSettings {
public:
    InputSettings(const uint8_t *data, size_t size)
    {
        uint32_t h = 2166136261u;  // FNV-1a
        for (size_t i = 0; i < size; i++)
            h = (h ^ data[i]) * 16777619u;
        if ((h & 3) != 0) {
            columns_ = 20 + static_cast<int>((h >> 2) % 981);  // 20 to 1000
            text_ = static_cast<int>((h >> 12) & (CLI_TEXT_UTF8 | CLI_TEXT_SAFE));
        }
        require(cli_print_set_width(columns_) == 0 && cli_print_set_text(text_) == 0,
                "a setting in range was refused");
    }
    InputSettings(const InputSettings &) = delete;
    InputSettings &operator=(const InputSettings &) = delete;
    ~InputSettings()
    {
        cli_print_set_width(0);
        cli_print_set_text(CLI_TEXT_BYTES);
    }

    // The screen width and the text mode in force.
    int columns() const { return columns_; }
    int text() const { return text_; }

private:
    int columns_ = 78;
    int text_ = CLI_TEXT_BYTES;
};

}  // namespace fuzzcheck

#endif

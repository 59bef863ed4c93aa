// Prints what the drivers print for each input of the fuzz corpora, so that
// two builds of the library can be compared byte for byte (see
// scripts/differential).  Every input is decoded as the listing and table
// targets decode it; the listing responses are served twice in a row, as
// fuzz_listing serves them, so that toggled modes carry over; then the
// same responses once more as JSON documents.
//
// --width=N and --text=FLAGS set the screen width and the text mode (as
// cli_print_set_width and cli_print_set_text take them) for every input.
//
//   cliprn_replay [--width=N] [--text=FLAGS] FILE...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cli_print.h"
#include "response_script.h"

namespace {

void write(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void replay(const std::string &input)
{
    g_auto_layout = 1;
    g_path_context = 0;
    for (int pass = 0; pass < 2; pass++)
        for (const testhost::Response &rsp : fuzzscript::decode(input, false))
            write(testhost::show_plain(rsp));
    for (const testhost::Response &rsp : fuzzscript::decode(input, true))
        write(testhost::show_table(rsp));
    for (const testhost::Response &rsp : fuzzscript::decode(input, false))
        write(testhost::show_json(rsp));
}

}  // namespace

// Applies "--width=N" or "--text=FLAGS"; false for any other argument.
bool apply_setting(const char *arg)
{
    if (std::strncmp(arg, "--width=", 8) == 0) {
        cli_print_set_width(std::atoi(arg + 8));
        return true;
    }
    if (std::strncmp(arg, "--text=", 7) == 0) {
        cli_print_set_text(std::atoi(arg + 7));
        return true;
    }
    return false;
}

int main(int argc, char **argv)
{
    int first = 1;
    while (first < argc && apply_setting(argv[first]))
        first++;
    for (int i = first; i < argc; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("==== %s\n", argv[i]);
        replay(input);
    }
    return 0;
}

// Fuzzes cliprn's JSON reader (--from-json) on arbitrary bytes.  The reader
// either makes a response or refuses the document with
// "FILE:LINE:COL: what"; this target checks both outcomes:
//   - taken or refused as an independent parser (nlohmann-json) judges the
//     bytes, with the reader's own refusals added: a root that is neither
//     object nor array, a string holding U+0000, nesting past the limit
//     (numbers near 1.8e308 aside, where the two parsers differ), and any
//     NUL byte refused;
//   - refused: the message has that form and LINE:COL is a place in the
//     input (or just after its end);
//   - taken: every path starts with "/show", no item comes from nothing,
//     and reading the bytes again gives the same response;
//   - laid out as tables, keyed by --key names, the bytes are taken just
//     the same, with the same paths' start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "json_input.h"

namespace {

using cliprn::JsonResponse;
using fuzzcheck::require;

constexpr std::string_view kFileName = "in.json";

// nlohmann-json's judgement plus the reader's own rules, from its events.
class Judge : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t &) override { return scalar(); }
    bool string(string_t &s) override { return text(s) && scalar(); }
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &s) override { return text(s); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e) override
    {
        overflow = e.id == kNumberOverflow;
        return false;
    }

    // A number past the range of a double, which this parser refuses.
    static constexpr int kNumberOverflow = 406;
    bool overflow = false;

private:
    bool scalar() { return depth_ > 0; }
    bool text(const string_t &s) { return s.find('\0') == std::string::npos; }
    bool open() { return ++depth_ <= cliprn::kMaxJsonDepth; }
    bool close()
    {
        --depth_;
        return true;
    }
    size_t depth_ = 0;
};

enum class Verdict { Valid, Invalid, Overflow };

Verdict judge(const std::string &text)
{
    Judge judge;
    if (nlohmann::json::sax_parse(text, &judge, nlohmann::json::input_format_t::json, true))
        return Verdict::Valid;
    return judge.overflow ? Verdict::Overflow : Verdict::Invalid;
}

// The place "LINE:COL: " names must exist: LINE a line of the text and COL
// at most one past the end of that line.
void require_place(const std::string &text, const std::string &error)
{
    std::string prefix = std::string(kFileName) + ":";
    require(error.compare(0, prefix.size(), prefix) == 0, "message names the file");
    size_t line = 0;
    size_t column = 0;
    int used = 0;
    require(std::sscanf(error.c_str() + prefix.size(), "%zu:%zu: %n", &line, &column, &used) == 2 &&
                used > 0,
            "message has the form FILE:LINE:COL: what");
    require(error.size() > prefix.size() + static_cast<size_t>(used), "message says what");
    size_t line_start = 0;
    for (size_t n = 1; n < line; ++n) {
        size_t eol = text.find('\n', line_start);
        require(eol != std::string::npos, "LINE is a line of the input");
        line_start = eol + 1;
    }
    size_t eol = text.find('\n', line_start);
    size_t line_length = (eol == std::string::npos ? text.size() : eol) - line_start;
    require(line >= 1 && column >= 1 && column <= line_length + 1, "COL is on the line");
}

std::string listed(JsonResponse &response)
{
    std::string out;
    for (size_t i = 0; i < response.size(); ++i) {
        if (response.kind(i) == hostkit::ItemKind::ToggleContext) {
            out += "toggle-context\n";
            continue;
        }
        out += response.kind(i) == hostkit::ItemKind::Key ? "key " : "attr ";
        out += response.path(i);
        out += ' ';
        out += response.value(i);
        out += '\n';
    }
    return out;
}

void require_paths_under_show(JsonResponse &response)
{
    for (size_t i = 0; i < response.size(); ++i) {
        if (response.kind(i) != hostkit::ItemKind::ToggleContext)
            require(std::strncmp(response.path(i), "/show", 5) == 0,
                    "every path starts with /show");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    // Parsed in place in a buffer of just the text and its padding, as
    // cliprn reads a file, so that the sanitizers see any byte read past it.
    std::vector<char> buffer(size + cliprn::kTextPadding, '\0');
    std::copy(text.begin(), text.end(), buffer.begin());
    JsonResponse response;
    std::string error;
    bool taken = cliprn::read_json_document_in_place(buffer.data(), size, kFileName, {},
                                                     &response, &error);

    // Numbers near the range of a double are where the two parsers differ:
    // each refuses some that the other takes.
    bool too_big = !taken && error.find("number too big") != std::string::npos;
    // nlohmann-json ends its input at a NUL byte; JSON holds none.
    if (text.find('\0') != std::string::npos) {
        require(!taken, "a NUL byte is refused");
    } else {
        Verdict verdict = judge(text);
        if (!too_big && verdict != Verdict::Overflow)
            require(taken == (verdict == Verdict::Valid),
                    "taken exactly when the independent parser takes it");
    }
    if (!taken) {
        require_place(text, error);
        return 0;
    }
    // Every item comes from at least one byte: a value, "{}" or "[{", and
    // the two toggles from the root's brackets.
    require(response.size() <= size, "no item from nothing");
    require_paths_under_show(response);

    JsonResponse again;
    require(cliprn::read_json_document(text, kFileName, {}, &again, &error) &&
                listed(again) == listed(response),
            "reading again gives the same response");

    cliprn::JsonReading tables;
    tables.layout = cliprn::JsonLayout::Tables;
    tables.key_names = {"name", "a"};
    JsonResponse table_response;
    require(cliprn::read_json_document(text, kFileName, tables, &table_response, &error),
            "what the listing takes, the tables take");
    require_paths_under_show(table_response);
    return 0;
}

// Fuzzes the host kit's response-file reader on arbitrary bytes.  The parser
// either takes the whole file or reports "FILE:LINE: what" for the first
// bad line; this target checks both outcomes:
//   - refused: the message has that form, LINE is a line of the input, the
//     lines before it parse, and that line alone is refused the same way;
//   - taken: every item is well formed, and writing the items back with
//     the kit's writer and parsing that gives the same items and types.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "response_file.h"

namespace {

using hostkit::ItemKind;
using hostkit::ResponseItem;
using fuzzcheck::require;

constexpr std::string_view kFileName = "in.rsp";

// The first `n` lines of `text`, each with its newline.
std::string_view first_lines(std::string_view text, size_t n)
{
    size_t end = 0;
    for (size_t i = 0; i < n; i++)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

std::string_view line_at(std::string_view text, size_t line_no)
{
    std::string_view rest = text.substr(first_lines(text, line_no - 1).size());
    return rest.substr(0, rest.find('\n'));
}

size_t count_lines(std::string_view text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

// Splits "FILE:LINE: what"; false when the message has another form.
bool split_error(const std::string &error, size_t *line_no, std::string *what)
{
    std::string prefix = std::string(kFileName) + ":";
    if (error.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t i = prefix.size();
    size_t n = 0;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9' && n < 100000000)
        n = n * 10 + static_cast<size_t>(error[i++] - '0');
    if (i == prefix.size() || error.compare(i, 2, ": ") != 0 || i + 2 == error.size())
        return false;
    *line_no = n;
    *what = error.substr(i + 2);
    return true;
}

void check_refusal(std::string_view text, const std::string &error)
{
    size_t line_no = 0;
    std::string what;
    require(split_error(error, &line_no, &what), "error is not \"FILE:LINE: what\"");
    require(error.find('\n') == std::string::npos, "error holds a newline");
    require(line_no >= 1 && line_no <= count_lines(text), "error names no line of the input");

    std::vector<ResponseItem> items;
    std::string again;
    require(hostkit::parse_response(first_lines(text, line_no - 1), kFileName, &items, &again),
            "a line before the reported one is refused");
    require(!hostkit::parse_response(line_at(text, line_no), kFileName, &items, &again) &&
                again == std::string(kFileName) + ":1: " + what,
            "the reported line alone is not refused the same way");
}

void check_item(const ResponseItem &item)
{
    bool attribute = item.kind == ItemKind::Key || item.kind == ItemKind::Attr;
    if (!attribute) {
        require(item.path.empty() && item.value.empty(), "a marker with a path or value");
        return;
    }
    require(!item.path.empty(), "an attribute without a path");
    for (unsigned char c : item.path)
        require(c != ' ' && c >= 0x20 && c != 0x7f, "a path with a space or control byte");
    require(item.value.find('\0') == std::string::npos, "a value holds NUL");
}

// The items as the host kit's writer writes them, a response held in memory.
std::string write_items(const std::vector<ResponseItem> &items)
{
    hostkit::Response response;
    for (const ResponseItem &item : items) {
        int type = static_cast<int>(item.type);
        switch (item.kind) {
        case ItemKind::Key: response.key(item.path, item.value, type); break;
        case ItemKind::Attr: response.item(item.path, item.value, type); break;
        case ItemKind::Newline: response.newline(); break;
        case ItemKind::ToggleContext: response.toggle_context(); break;
        case ItemKind::ToggleLayout: response.toggle_layout(); break;
        }
    }
    return hostkit::response_file_text(response, "written back");
}

bool same_items(const std::vector<ResponseItem> &a, const std::vector<ResponseItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].type != b[i].type || a[i].path != b[i].path ||
            a[i].value != b[i].value)
            return false;
    return true;
}

void check_taken(std::string_view text, const std::vector<ResponseItem> &items)
{
    require(items.size() <= count_lines(text), "more items than lines");
    for (const ResponseItem &item : items)
        check_item(item);
    std::vector<ResponseItem> again;
    std::string error;
    require(hostkit::parse_response(write_items(items), kFileName, &again, &error),
            "the written-back items are refused");
    require(same_items(items, again), "the written-back items parse differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<ResponseItem> items;
    std::string error;
    if (hostkit::parse_response(text, kFileName, &items, &error))
        check_taken(text, items);
    else
        check_refusal(text, error);
    return 0;
}

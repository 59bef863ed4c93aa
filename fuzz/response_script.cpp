#include "response_script.h"

#include <climits>
#include <optional>
#include <string>

#include "cli_host.h"
#include "path_model.h"

namespace fuzzscript {
namespace {

using testhost::Item;
using testhost::Response;

// Caps that keep one input's run short.  What the drivers do, and print,
// grows with the items served and their texts, so the whole input (every
// response, repetitions included) has a budget of items and of path and
// value bytes; the items past it are dropped.  The budget leaves room for
// every capacity: more than 100 rows, more than 50 columns, values longer
// than a 999-byte line or a 1000-column screen.
constexpr size_t kMaxItems = 112;
constexpr size_t kMaxItemBytes = 4096;
constexpr long kMaxRepeat = 200;
constexpr long kMaxWide = 80;
constexpr long kMaxRun = 5000;
constexpr size_t kMaxGeneratedBytes = 200000;

// Paths and values with a meaning to the library, and shapes that have
// found faults in printers of this kind before.
const char *const kVocabulary[] = {
    "/show/interfaces/interface",
    "/show/interfaces/interface/speed",
    "/show/interfaces/interface/description",
    "/show/interfaces/interface/unit",
    "/show/interfaces/interface/unit/address",
    "/show/interfaces/brief",
    "/show/interfaces/summary",
    "/show/system/ntp",
    "/show/system/ntp/server",
    "/show/x/list/list",
    "/show/x/list/list/item",
    "/configure/system/show/name",
    "/__readonly__/state",
    "//a///b/",
    "/show",
    "/",
    "",
    "/Show/showing/configured",
    "eth0",
    "100",
    "keyword",
    "-",
    "null:unknown-val",
    "up null:unknown-val down",
    "%s%n%d%%",
    "brief",
    "summary",
    "a,b",
    "0123456789012345678901234567890123456789",
    "012345678901234567890123456789012345678901234567890123456789012345678901234567890",
};
constexpr size_t kVocabularySize = sizeof kVocabulary / sizeof kVocabulary[0];

// Ids an 'A' record may carry.  The first three are marker ids, used only
// when the driver reads markers as attributes.
const int kOddIds[] = {
    CLI_ATTR_NEWLINE, CLI_ATTR_TOGGLE_CONTEXT, CLI_ATTR_TOGGLE_LAYOUT,
    INT_MIN, INT_MIN + 4, INT_MIN + 7, INT_MAX, -2, 0x7ffffffe,
};
constexpr size_t kMarkerIdCount = 3;
constexpr size_t kOddIdCount = sizeof kOddIds / sizeof kOddIds[0];

// A decimal count at the front of `s`, consumed; 0 when there is none.
long take_count(std::string_view *s, long cap)
{
    long n = 0;
    while (!s->empty() && (*s)[0] >= '0' && (*s)[0] <= '9') {
        n = std::min(cap, n * 10 + ((*s)[0] - '0'));
        s->remove_prefix(1);
    }
    return n;
}

class Decoder {
public:
    explicit Decoder(bool markers_are_attributes) : markers_read_(markers_are_attributes)
    {
        start_response();
    }

    void record(std::string_view line)
    {
        if (line.empty())
            return;
        char kind = line[0];
        line.remove_prefix(1);
        switch (kind) {
        case 'K': attribute(line, true); break;
        case 'I': attribute(line, false); break;
        case 'D': deeper_key(line); break;
        case 'A': odd_id_item(line); break;
        case 'N': marker(CLI_ATTR_NEWLINE); break;
        case 'C': marker(CLI_ATTR_TOGGLE_CONTEXT); break;
        case 'L': marker(CLI_ATTR_TOGGLE_LAYOUT); break;
        case 'E': start_response(); break;
        case 'R': repeat(line); break;
        case 'W': wide(line); break;
        default: break;
        }
    }

    std::vector<Response> finish() { return std::move(responses_); }

private:
    // A PATH or VALUE field; nullopt for "~".
    std::optional<std::string> text(std::string_view s)
    {
        if (s == "~")
            return std::nullopt;
        if (s.size() == 2 && s[0] == '#')
            return std::string(kVocabulary[static_cast<unsigned char>(s[1]) % kVocabularySize]);
        if (s.size() >= 2 && s[0] == '*') {
            s.remove_prefix(1);
            long n = take_count(&s, kMaxRun);
            char c = s.empty() ? 'x' : s[0];
            size_t len = std::min(static_cast<size_t>(n), generated_room());
            generated_ += len;
            return std::string(len, c);
        }
        generated_ += std::min(s.size(), generated_room());
        return std::string(s);
    }

    size_t generated_room() const { return kMaxGeneratedBytes - generated_; }

    // Splits "PATH=VALUE" at the first "=".
    static void split_field(std::string_view s, std::string_view *path, std::string_view *value)
    {
        size_t eq = s.find('=');
        *path = s.substr(0, eq);
        *value = eq == std::string_view::npos ? std::string_view() : s.substr(eq + 1);
    }

    static Item make_item(std::optional<std::string> path, std::optional<std::string> value,
                          bool is_key)
    {
        Item it;
        it.is_key = is_key;
        it.null_path = !path;
        it.null_value = !value;
        it.path = path.value_or("");
        it.value = value.value_or("");
        return it;
    }

    // Charges `item` to the input's budget; false when it does not fit.
    bool within_budget(const Item &item)
    {
        size_t bytes = item.path.size() + item.value.size();
        if (items_ >= kMaxItems || item_bytes_ + bytes > kMaxItemBytes)
            return false;
        items_++;
        item_bytes_ += bytes;
        return true;
    }

    void push(const Item &item)
    {
        if (!within_budget(item))
            return;
        if (item.is_key && !item.is_marker) {
            last_key_index_ = current().items().size();
            last_key_path_ = item.null_path ? std::string() : item.path;
        }
        current().add(item);
    }

    void attribute(std::string_view line, bool is_key)
    {
        std::string_view path, value;
        split_field(line, &path, &value);
        push(make_item(text(path), text(value), is_key));
    }

    void deeper_key(std::string_view line)
    {
        std::string_view seg, value;
        split_field(line, &seg, &value);
        std::string path = last_key_path_ + "/" + text(seg).value_or("");
        push(make_item(path, text(value), true));
    }

    void odd_id_item(std::string_view line)
    {
        if (line.empty())
            return;
        size_t first = markers_read_ ? 0 : kMarkerIdCount;
        size_t pick = static_cast<unsigned char>(line[0]) % (kOddIdCount - first);
        line.remove_prefix(1);
        std::string_view path, value;
        split_field(line, &path, &value);
        Item it = make_item(text(path), text(value), false);
        it.id = kOddIds[first + pick];
        push(it);
    }

    void marker(int id)
    {
        Item it;
        it.id = id;
        it.is_marker = true;
        it.path = "/marker";
        it.value = "marker";
        push(it);
    }

    // Repeats the records from the last key on (or all of the response
    // when it has no key yet).
    void repeat(std::string_view line)
    {
        long n = take_count(&line, kMaxRepeat);
        std::vector<Item> run(current().items().begin() + static_cast<long>(last_key_index_),
                              current().items().end());
        for (long i = 0; i < n; i++)
            for (const Item &it : run)
                if (within_budget(it))
                    current().add(it);  // last_key_index_ stays on the first run
    }

    void wide(std::string_view line)
    {
        long n = take_count(&line, kMaxWide);
        std::optional<std::string> value =
            text(line.empty() || line[0] != '=' ? std::string_view() : line.substr(1));
        for (long i = 0; i < n; i++)
            push(make_item(last_key_path_ + "/c" + std::to_string(i), value, false));
    }

    void start_response()
    {
        responses_.emplace_back();
        responses_.back().markers_are_attributes(markers_read_);
        last_key_index_ = 0;
    }

    Response &current() { return responses_.back(); }

    bool markers_read_;
    std::vector<Response> responses_;
    std::string last_key_path_ = "/show";
    size_t last_key_index_ = 0;
    size_t generated_ = 0;
    size_t items_ = 0;       // items served by the input so far
    size_t item_bytes_ = 0;  // their path and value bytes
};

}  // namespace

namespace {

// Index of the first item that the listing driver reads as an attribute.
size_t first_attribute(const Response &rsp)
{
    size_t i = 0;
    while (i < rsp.items().size() && rsp.items()[i].is_marker && !rsp.markers_read())
        i++;
    return i;
}

// A response that the listing driver hands over, with its markers after the
// first attribute turned into attributes under the same ids.
Response with_markers_read_after_first(const Response &rsp)
{
    Response out;
    size_t first = first_attribute(rsp);
    for (size_t i = 0; i < rsp.items().size(); i++) {
        Item it = rsp.items()[i];
        if (i > first)
            it.is_marker = false;
        out.add(it);
    }
    return out;
}

std::vector<Response> decode_records(std::string_view input, bool markers_are_attributes)
{
    Decoder decoder(markers_are_attributes);
    while (!input.empty()) {
        size_t nl = input.find('\n');
        decoder.record(input.substr(0, nl));
        input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    }
    return decoder.finish();
}

}  // namespace

std::vector<Response> decode_as_written(std::string_view input)
{
    return decode_records(input, false);
}

std::vector<Response> decode(std::string_view input, bool markers_are_attributes)
{
    std::vector<Response> responses = decode_records(input, markers_are_attributes);
    if (!markers_are_attributes)
        for (Response &rsp : responses)
            if (hands_over(rsp))
                rsp = with_markers_read_after_first(rsp);
    return responses;
}

bool hands_over(const Response &rsp)
{
    size_t first = first_attribute(rsp);
    if (first >= rsp.items().size())
        return false;
    const Item &it = rsp.items()[first];
    // The host serves C strings: the library sees each text up to its first NUL.
    if (it.null_path || it.null_value || std::string_view(it.value.c_str()) != "keyword")
        return false;
    std::vector<std::string_view> tokens = fuzzmodel::path_tokens(it.path.c_str());
    return !tokens.empty() && (tokens.back() == "brief" || tokens.back() == "summary");
}

Response after_first_attribute(const Response &rsp)
{
    Response rest;
    rest.markers_are_attributes(rsp.markers_read());
    for (size_t i = first_attribute(rsp) + 1; i < rsp.items().size(); i++)
        rest.add(rsp.items()[i]);
    return rest;
}

}  // namespace fuzzscript

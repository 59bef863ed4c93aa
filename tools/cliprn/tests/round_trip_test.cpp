// The round trip of a JSON view document: for a response whose arrays hold
// only values or only list entries, and with no empty name, the document D that
// cli_generic_show_json prints, read back with read_json_document as cliprn
// --from-json -j reads it and printed again with the JSON view, is D as a JSON value
// up to the order of members (the reader puts an object's leaves before
// its lists); read back and printed once more, it comes back byte for byte.
//
// A seeded generator makes the responses: lists, lists inside entries,
// keys repeated in their entries' names (/vlans/vlan/vlan), repeated
// leaves, keyword containers, the view words brief and summary, null and
// unknown values, markers, skipped path words, empty pieces, and names and
// values with quotes, control bytes, UTF-8 and bytes that are not UTF-8.
// D is printed through the test host, which checks the host protocol; the
// reader's response, whose types make its lists and empty objects, by a
// printer through the host kit's typed host functions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_input.h"
#include "printer_host.h"
#include "test_host.h"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kSeed = 20240612;
constexpr int kDocumentsWanted = 10000;  // documents the property must hold for
constexpr int kResponsesAtMost = 40000;  // responses generated to find them

// ---- Random responses -------------------------------------------------------

class ResponseGenerator {
public:
    explicit ResponseGenerator(uint64_t seed) : rng_(seed) {}

    testhost::Response next()
    {
        testhost::Response rsp;
        std::vector<std::string> entry;  // path of the key the items go below
        size_t items = pick(24);
        for (size_t i = 0; i < items; ++i)
            add_item(&rsp, &entry);
        return rsp;
    }

private:
    size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }
    bool chance(unsigned percent) { return pick(100) < percent; }

    template <size_t N>
    const char *one_of(const char *const (&choices)[N])
    {
        return choices[pick(N)];
    }

    // Few names, so that paths meet: lists repeat, containers are met again.
    std::string name()
    {
        static const char *const kNames[] = {
            "if", "unit", "vlan", "name", "speed", "state", "a", "b", "c",
            "show", "brief", "summary", "configure", "__readonly__", "sp ace", "q\"uote",
            "back\\slash", "tab\tbed", "\x01", "caf\xC3\xA9", "bad\xFF", "\xE2\x82", "\x7F"};
        return one_of(kNames);
    }

    std::string value()
    {
        static const char *const kValues[] = {
            "1", "10", "eth0", "up", "", "-", "keyword", "null:unknown-val",
            "x null:unknown-val", "a\"b\\c/d", "line\nbreak\r\t\b\f", "\x1F\x01", "\x7F",
            "caf\xC3\xA9 \xF0\x9F\x98\x80", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF",
            "1.50", "0012"};
        return one_of(kValues);
    }

    // The path of `tokens`, spelt as hosts vary: with the words the
    // drivers skip and empty pieces.
    std::string path(const std::vector<std::string> &tokens)
    {
        static const char *const kPrefixes[] = {"/show", "/show", "/show", "", "/configure",
                                                "//show/"};
        std::string p = one_of(kPrefixes);
        for (const std::string &t : tokens)
            p += (chance(5) ? "//" : "/") + t;
        if (chance(3))
            p += "/";
        return p;
    }

    // `base` and 1 to `at_most` names after it.
    std::vector<std::string> below(const std::vector<std::string> &base, size_t at_most)
    {
        std::vector<std::string> tokens = base;
        size_t n = 1 + pick(at_most);
        for (size_t i = 0; i < n; ++i)
            tokens.push_back(name());
        return tokens;
    }

    void add_item(testhost::Response *rsp, std::vector<std::string> *entry)
    {
        switch (pick(10)) {
        case 0:  // leave the entry, for an outer one or for the root
            entry->resize(chance(50) ? 0 : entry->size() / 2);
            break;
        case 1:
        case 2: {  // a key: a list entry, the items after it below it
            std::vector<std::string> key = below(*entry, 2);
            if (chance(50))
                key.push_back(key.back());  // /vlans/vlan/vlan
            rsp->key(path(key), chance(5) ? "keyword" : value());
            *entry = key;
            break;
        }
        case 3:  // a container, or a view word
            rsp->item(path(below(*entry, 2)), "keyword");
            break;
        case 4:  // a null value
            rsp->null_value_item(path(below(*entry, 2)));
            break;
        case 5:  // a marker
            if (chance(50))
                rsp->newline();
            else
                rsp->toggle_context();
            break;
        case 6:  // a leaf again: a leaf list
            if (!rsp->items().empty()) {
                testhost::Item again = rsp->items()[pick(rsp->items().size())];
                again.value = value();
                if (!again.is_marker)
                    rsp->add(again);
            }
            break;
        default:
            rsp->item(path(below(*entry, 3)), value());
            break;
        }
    }

    std::mt19937_64 rng_;
};

// ---- Which documents the property is about -------------------------------------

// Whether every array in `value` (`name` being its member's name) holds
// only values, or only entries: objects whose first member is named like
// the list and holds its key's value, as the view writes an entry.  An
// entry whose key name is given again inside it holds a leaf list there
// instead; the reader keys such an entry by its position, as it keys
// every object that starts with an array, so it does not come back.  The
// keys of one array's entries differ too: entries with the same key are
// keyed by a member whose values differ.
bool arrays_unmixed(const nlohmann::ordered_json &value, const std::string &name)
{
    if (value.is_object()) {
        for (const auto &member : value.items()) {
            if (!arrays_unmixed(member.value(), member.key()))
                return false;
        }
        return true;
    }
    if (!value.is_array())
        return true;
    bool entries = value.front().is_object();
    std::set<std::string> keys;
    for (const auto &element : value) {
        if (element.is_array() || element.is_object() != entries)
            return false;
        if (entries && (element.empty() || element.begin().key() != name ||
                        element.begin().value().is_structured() ||
                        !arrays_unmixed(element, name) ||
                        !keys.insert(element.begin().value().dump()).second))
            return false;
    }
    return true;
}

// Whether a member of `value` has an empty name, which the view writes for
// a path with no token and the reader prints as "" (two quotes): a path
// cannot hold an empty token, and an empty name inside an object must not
// vanish into its parent.
bool has_empty_name(const nlohmann::ordered_json &value)
{
    if (value.is_array()) {
        for (const auto &element : value) {
            if (has_empty_name(element))
                return true;
        }
    }
    if (value.is_object()) {
        for (const auto &member : value.items()) {
            if (member.key().empty() || has_empty_name(member.value()))
                return true;
        }
    }
    return false;
}

// ---- Running the documents ---------------------------------------------------

// The response the reader made, with its values' types.
testhost::Response served(cliprn::JsonResponse &read)
{
    testhost::Response rsp;
    for (size_t i = 0; i < read.size(); ++i) {
        int type = static_cast<int>(read.type(i));
        if (read.kind(i) == cliprn::ItemKind::ToggleContext)
            rsp.toggle_context();
        else if (read.kind(i) == cliprn::ItemKind::Key)
            rsp.key(read.path(i), read.value(i), type);
        else
            rsp.item(read.path(i), read.value(i), type);
    }
    return rsp;
}

std::string show_json_checked(const testhost::Response &rsp)
{
    std::string out = testhost::show_json(rsp);
    for (const std::string &v : testhost::violations())
        ADD_FAILURE() << v;
    return out;
}

// D read back as cliprn --from-json -j reads it and printed with the
// view by a printer, which serves the types; empty after a failure.
std::string read_and_show(const std::string &document, int response_number)
{
    cliprn::JsonResponse read;
    std::string error;
    cliprn::JsonReading reading;
    reading.layout = cliprn::JsonLayout::Document;
    if (!cliprn::read_json_document(document, "view.json", reading, &read, &error)) {
        ADD_FAILURE() << "response " << response_number << ": " << error << "\n" << document;
        return "";
    }
    printerhost::Printer printer;
    printerhost::ScriptHost host;
    int result = -1;
    std::string out =
        printer.show(CLI_VIEW_JSON, served(read), &result, printerhost::kTypedHost, &host);
    if (result != 0)
        ADD_FAILURE() << "response " << response_number << ": the printer returned " << result;
    return out;
}

}  // namespace

// Every document of the view is read back; the unmixed ones print again as
// the same value, and that print is a fixed point.
TEST(JsonRoundTrip, TheViewPrintsWhatItsDocumentReadsAs)
{
    ResponseGenerator generator(kSeed);
    int held = 0;
    int failures = 0;
    for (int i = 0; i < kResponsesAtMost && held < kDocumentsWanted && failures < 5; ++i) {
        std::string document = show_json_checked(generator.next());
        std::string again = read_and_show(document, i);
        if (again.empty()) {
            ++failures;
            continue;
        }
        auto parsed = nlohmann::ordered_json::parse(document);
        if (!arrays_unmixed(parsed, "") || has_empty_name(parsed))
            continue;
        // nlohmann::json keeps members sorted by name: equal up to order.
        if (nlohmann::json::parse(again) != nlohmann::json::parse(document)) {
            ADD_FAILURE() << "response " << i << " printed\n" << document << "and read back\n"
                          << again;
            ++failures;
        }
        std::string third = read_and_show(again, i);
        if (third != again) {
            ADD_FAILURE() << "response " << i << " printed\n" << again << "and read back\n"
                          << third;
            ++failures;
        }
        ++held;
    }
    EXPECT_EQ(held, kDocumentsWanted) << "too few unmixed documents generated";
}

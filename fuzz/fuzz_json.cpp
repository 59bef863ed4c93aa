// Fuzzes the JSON view with responses decoded from the input (see
// response_script.h).  Every document must be read back by nlohmann-json
// as one JSON object, and its values (strings and nulls) must be exactly
// those the response carried: each attribute's value once, a null or
// unknown value as null, invalid UTF-8 replaced as nlohmann-json's own
// writer replaces it; keywords make objects only and carry no value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_output.h"
#include "response_script.h"

namespace {

using nlohmann::json;

// A value as the document holds it; null for a JSON null.
using Leaf = std::pair<bool, std::string>;  // (is null, text)

// The text a string of `bytes` must read back as: its bytes, each maximal
// invalid UTF-8 subpart replaced with U+FFFD, by a writer other than ours.
std::string as_read_back(const std::string &bytes)
{
    std::string written = json(bytes).dump(-1, ' ', false, json::error_handler_t::replace);
    return json::parse(written).get<std::string>();
}

// The values the response carries, counted.  Each distinct text is read
// back once: responses repeat their values a lot.
std::map<Leaf, long> carried_values(const testhost::Response &rsp)
{
    std::map<std::string, long> texts;
    long nulls = 0;
    for (const testhost::Item &it : rsp.items()) {
        if (it.is_marker)
            continue;
        const std::string value = it.value.c_str();  // the host serves a C string
        if (!it.null_value && value == "keyword")
            continue;
        if (it.null_value || value.find("null:unknown-val") != std::string::npos)
            nulls++;
        else
            texts[value]++;
    }
    std::map<Leaf, long> values;
    if (nulls > 0)
        values[Leaf(true, "")] = nulls;
    for (const auto &[text, n] : texts)
        values[Leaf(false, as_read_back(text))] += n;
    return values;
}

// The values found in `doc`, counted.  Iterative: a document may be as
// deep as a path is long.
std::map<Leaf, long> found_values(const json &doc)
{
    std::map<Leaf, long> values;
    std::vector<const json *> todo{&doc};
    while (!todo.empty()) {
        const json *v = todo.back();
        todo.pop_back();
        if (v->is_structured()) {
            fuzzcheck::require(!v->is_array() || !v->empty(), "an empty array");
            for (const json &child : *v)
                todo.push_back(&child);
        } else if (v->is_null()) {
            values[Leaf(true, "")]++;
        } else {
            fuzzcheck::require(v->is_string(), "a value that is not a string");
            values[Leaf(false, v->get<std::string>())]++;
        }
    }
    return values;
}

// Shows every value counted differently, then fails.
[[noreturn]] void report_difference(const std::map<Leaf, long> &found,
                                    const std::map<Leaf, long> &carried, const std::string &out)
{
    std::map<Leaf, std::pair<long, long>> counts;
    for (const auto &[leaf, n] : found)
        counts[leaf].first = n;
    for (const auto &[leaf, n] : carried)
        counts[leaf].second = n;
    for (const auto &[leaf, n] : counts)
        if (n.first != n.second)
            std::fprintf(stderr, "value %s: %ld in the document, %ld in the response\n",
                         leaf.first ? "null" : json(leaf.second).dump().c_str(), n.first,
                         n.second);
    std::fprintf(stderr, "the document:\n%s", out.c_str());
    fuzzcheck::require(false, "the document's values differ from the response's");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<testhost::Response> responses = fuzzscript::decode_as_written(
        std::string_view(reinterpret_cast<const char *>(data), size));
    for (const testhost::Response &rsp : responses) {
        fuzzcheck::Printed printed = fuzzcheck::print(testhost::show_json_discarded, rsp);
        fuzzcheck::require_host_protocol();
        if (!printed.whole)
            continue;
        const std::string &out = printed.text;
        fuzzcheck::require(fuzzcheck::ends_with(out, "}\n"), "the document does not end with }\\n");
        json doc = json::parse(out, nullptr, false);
        fuzzcheck::require(!doc.is_discarded(), "the output is not one JSON document");
        fuzzcheck::require(doc.is_object(), "the document is not an object");
        std::map<Leaf, long> found = found_values(doc);
        std::map<Leaf, long> carried = carried_values(rsp);
        if (found != carried)
            report_difference(found, carried, out);
    }
    return 0;
}

// Unit tests of the JSON reader: the response each small document makes,
// written as response-file lines, and the exact message for each way a
// document is refused.
#include <gtest/gtest.h>

#include "json_input.h"

#include <string>
#include <vector>

using cliprn::ItemKind;
using cliprn::JsonResponse;
using cliprn::read_json_document;

namespace {

// The response as lines "key PATH VALUE" / "attr PATH VALUE".
std::string listed(JsonResponse &response)
{
    std::string out;
    for (size_t i = 0; i < response.size(); ++i) {
        out += response.kind(i) == ItemKind::Key ? "key " : "attr ";
        out += response.path(i);
        out += ' ';
        out += response.value(i);
        out += '\n';
    }
    return out;
}

std::string read_ok(const std::string &text, std::string_view list_name = "entry")
{
    JsonResponse response;
    std::string error;
    EXPECT_TRUE(read_json_document(text, "t.json", list_name, &response, &error)) << error;
    return listed(response);
}

std::string read_error(const std::string &text)
{
    JsonResponse response;
    std::string error;
    EXPECT_FALSE(read_json_document(text, "t.json", "entry", &response, &error))
        << "accepted: " << text;
    return error;
}

struct Case {
    const char *what;
    std::string document;
    std::string response;
};

}  // namespace

TEST(JsonInput, EachRuleMakesItsResponse)
{
    const Case cases[] = {
        {"scalars: strings unescaped, numbers as written, null unknown",
         R"({"s": "a\"b\\c\/\n\u00e9\ud83d\ude00", "n": 1.50, "e": -0.0E+5,
             "big": 123456789012345678901234567890, "t": true, "f": false, "z": null})",
         "attr /show/s a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80\n"
         "attr /show/n 1.50\nattr /show/e -0.0E+5\n"
         "attr /show/big 123456789012345678901234567890\n"
         "attr /show/t true\nattr /show/f false\nattr /show/z null:unknown-val\n"},
        {"objects nest; an empty object is a keyword",
         R"({"system": {"clock": {"tz": "UTC"}, "ntp": {}}, "brief": {}})",
         "attr /show/system/clock/tz UTC\nattr /show/system/ntp keyword\n"
         "attr /show/brief keyword\n"},
        {"entries keyed by their first member; the rest follows under the key",
         R"({"ifs": {"if": [{"name": "eth0", "mtu": 1500, "cfg": {"on": true}},
                            {"name": "eth1", "unit": [{"id": 0}]}]}})",
         "key /show/ifs/if/name eth0\nattr /show/ifs/if/name/mtu 1500\n"
         "attr /show/ifs/if/name/cfg/on true\n"
         "key /show/ifs/if/name eth1\nkey /show/ifs/if/name/unit/id 0\n"},
        {"an entry keyed by a member named like its list (as the JSON view writes it): "
         "the rest follows under the list",
         R"({"interfaces": {"interface": [{"interface": "eth0", "mtu": 1,
                                           "unit": [{"unit": "0", "vlan": 5}]}]}})",
         "key /show/interfaces/interface/interface eth0\nattr /show/interfaces/interface/mtu 1\n"
         "key /show/interfaces/interface/unit/unit 0\n"
         "attr /show/interfaces/interface/unit/vlan 5\n"},
        {"a first member that is null or a boolean is still the key",
         R"({"l": [{"k": null, "v": 1}, {"k": false}]})",
         "key /show/l/k null:unknown-val\nattr /show/l/k/v 1\nkey /show/l/k false\n"},
        {"keyed by position: a first member holding an object or array, no member",
         R"({"l": [{"c": {"x": 1}, "y": 2}, {"c": [3, 4]}, {}]})",
         "key /show/l 1\nattr /show/l/c/x 1\nattr /show/l/y 2\n"
         "key /show/l 2\nattr /show/l/c 3\nattr /show/l/c 4\nkey /show/l 3\n"},
        {"a leaf list", R"({"tags": ["a", 2, null, true]})",
         "attr /show/tags a\nattr /show/tags 2\nattr /show/tags null:unknown-val\n"
         "attr /show/tags true\n"},
        {"an array inside an array is read in place, positions counted on",
         R"({"m": [[{"p": {}}], "x", [[{"q": []}]]]})",
         "key /show/m 1\nattr /show/m/p keyword\nattr /show/m x\nkey /show/m 3\n"},
        {"an empty array adds nothing", R"({"a": [], "b": [[]], "c": 1})", "attr /show/c 1\n"},
        {"members in document order, a repeated name kept each time",
         R"({"b": 1, "a": 2, "b": 3})", "attr /show/b 1\nattr /show/a 2\nattr /show/b 3\n"},
        {"a \"/\" in a name becomes \"_\"; an empty name is an empty token",
         R"({"a/b": {"c/d": 1}, "l": [{"k/1": "v/w"}], "": 2})",
         "attr /show/a_b/c_d 1\nkey /show/l/k_1 v/w\nattr /show/ 2\n"},
        {"a root array is the list named entry", R"([{"ifname": "lo"}, 5, [{"x": {}}]])",
         "key /show/entry/ifname lo\nattr /show/entry 5\nkey /show/entry 3\n"
         "attr /show/entry/x keyword\n"},
        {"an empty root", "{}", ""},
        {"an empty root array", " [ ] ", ""},
        {"white space anywhere, a byte order mark first",
         "\xEF\xBB\xBF \r\n\t{ \"a\" :\n[ 1 ,\t\"2\" ] }\n\n", "attr /show/a 1\nattr /show/a 2\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_ok(c.document), c.response) << c.what;
}

TEST(JsonInput, TheListNameOfARootArray)
{
    EXPECT_EQ(read_ok(R"([{"ifindex": 1}])", "link"), "key /show/link/ifindex 1\n");
    EXPECT_EQ(read_ok(R"([1])", "links/link"), "attr /show/links_link 1\n");
}

TEST(JsonInput, EachPathAndSharedValueIsKeptOnce)
{
    JsonResponse response;
    std::string error;
    ASSERT_TRUE(read_json_document(R"([{"k": true, "v": {}}, {"k": true, "v": {}}])", "t.json",
                                   "e", &response, &error));
    ASSERT_EQ(response.size(), 4u);
    EXPECT_EQ(response.path(0), response.path(2));
    EXPECT_EQ(response.path(1), response.path(3));
    EXPECT_EQ(response.value(0), response.value(2));  // "true"
    EXPECT_EQ(response.value(1), response.value(3));  // "keyword"
}

TEST(JsonInput, NestingUpToTheLimit)
{
    std::string deepest = std::string(cliprn::kMaxJsonDepth, '[') + "1" +
                          std::string(cliprn::kMaxJsonDepth, ']');
    EXPECT_EQ(read_ok(deepest), "attr /show/entry 1\n");

    std::string objects;
    for (size_t i = 0; i < cliprn::kMaxJsonDepth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(cliprn::kMaxJsonDepth, '}');
    std::string path = "/show";
    for (size_t i = 0; i < cliprn::kMaxJsonDepth; ++i)
        path += "/a";
    EXPECT_EQ(read_ok(objects), "attr " + path + " 1\n");
}

TEST(JsonInput, EveryRefusalSaysWhatAndWhere)
{
    const Case cases[] = {
        {"empty", "", "1:1: empty document (expected an object or an array)"},
        {"blank", " \n ", "2:2: empty document (expected an object or an array)"},
        {"root string", R"("eth0")", "1:1: the document is a string (expected an object or an array)"},
        {"root number", "\n  42", "2:3: the document is a number (expected an object or an array)"},
        {"root true", "true", "1:1: the document is true (expected an object or an array)"},
        {"root null", " null", "1:2: the document is null (expected an object or an array)"},
        {"a second document", "{} {}", "1:4: unexpected text after the document"},
        {"trailing comma", R"({"a": 1,})", "1:9: expected a member name in double quotes"},
        {"unquoted name", "{a: 1}", "1:2: expected a member name in double quotes"},
        {"missing colon", "{\n  \"a\" 1}", "2:7: expected ':' after the member name"},
        {"missing comma", R"({"a": 1 "b": 2})", "1:9: expected ',' or '}' after the member"},
        {"missing comma in an array", "[1 2]", "1:4: expected ',' or ']' after the element"},
        {"misspelt literal", R"({"a": tru})", "1:7: invalid value (expected a string, a number, an "
                                              "object, an array, true, false or null)"},
        {"a tab counts one column", "{\t\"a\": x}", "1:8: invalid value (expected a string, a "
                                                    "number, an object, an array, true, false or null)"},
        {"cut short", R"({"a": [1,)", "1:10: unexpected end of the document"},
        {"cut short after a name", R"({"a")", "1:5: expected ':' after the member name"},
        {"unterminated string", R"({"a": "x)", "1:9: unterminated string (missing closing \")"},
        {"raw control character", "{\"a\": \"x\ty\"}",
         "1:9: control character 0x09 in a string (write it as an escape)"},
        {"unknown escape", R"({"a": "\q"})",
         "1:8: unknown escape (use \\\", \\\\, \\/, \\b, \\f, \\n, \\r, \\t or \\uXXXX)"},
        {"short \\u", R"({"a": "\u12"})", "1:8: \\u must be followed by four hex digits"},
        {"lone surrogate", R"({"a": "\ud800x"})", "1:8: invalid surrogate pair in a \\u escape"},
        {"lone low surrogate", R"({"a": "\ud83d\ude00\n\udc00"})",
         "1:22: invalid surrogate pair in a \\u escape"},
        {"invalid UTF-8", "{\"a\": \"x\xC3(\"}", "1:9: invalid UTF-8 in a string"},
        {"UTF-8 cut short at the end", "{\"a\": \"\xF0", "1:8: invalid UTF-8 in a string"},
        {"overlong UTF-8", "{\"a\": \"\xC0\xAF\"}", "1:8: invalid UTF-8 in a string"},
        {"no fraction digit", R"({"a": 1.})", "1:9: expected a digit after the decimal point"},
        {"no exponent digit", R"({"a": 1e})", "1:9: expected a digit in the exponent"},
        {"leading zero", R"({"a": 01})", "1:8: expected ',' or '}' after the member"},
        {"number too big", R"({"a": 1e400})", "1:7: number too big (its magnitude passes 1.8e308)"},
        {"U+0000 in a value", R"({"a": "x\"\\\u0000"})",
         "1:13: string holds U+0000 (a value or name cannot hold NUL)"},
        {"U+0000 in a name", R"({"\u0000": 1})",
         "1:3: string holds U+0000 (a value or name cannot hold NUL)"},
        {"U+0000 in an entry's key", "[{\"k\": \"\\u0000\"}]",
         "1:9: string holds U+0000 (a value or name cannot hold NUL)"},
        {"NUL byte after the document", std::string("{}\0", 3), "1:3: NUL byte (JSON text cannot hold one)"},
        {"NUL byte in a string", std::string("{\"a\": \"\0\"}", 10),
         "1:8: NUL byte (JSON text cannot hold one)"},
        {"too deep", std::string(cliprn::kMaxJsonDepth + 1, '['),
         "1:1001: nested deeper than 1000 levels"},
        {"too deep, objects", "{\"a\":" + std::string(cliprn::kMaxJsonDepth, '['),
         "1:1005: nested deeper than 1000 levels"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_error(c.document), "t.json:" + c.response) << c.what;
}

// The parser decodes strings in place, writing their newline escapes as
// newlines over the text; a refusal still names the line and column of the
// document as it was, before, after and inside such strings.
TEST(JsonInput, ARefusalPointsIntoTheTextAsItWas)
{
    const Case cases[] = {
        {"after strings holding \\n", "{\"a\": \"x\\ny\\nz\",\n \"b\": tru}",
         "2:7: invalid value (expected a string, a number, an object, an array, true, false or null)"},
        {"after a string whose escapes were quotes", "{\"a\": \"\\\"\\\"\\\"\\\"\",\n\"b\" 1}",
         "2:5: expected ':' after the member name"},
        {"deeper, names and values decoded", "{\"\\n\\n\": {\"\\t\": [1,\n2,\n\"\\u00e9\\u00e9\", x]}}",
         "3:17: invalid value (expected a string, a number, an object, an array, true, false or null)"},
        {"an unknown escape after \\n escapes", "{\"a\":\n\"\\n\\n\\t\\q\"}",
         "2:8: unknown escape (use \\\", \\\\, \\/, \\b, \\f, \\n, \\r, \\t or \\uXXXX)"},
        {"a control character after \\n escapes", "{\"a\": \"\\n\\n\",\n\"b\": \"\\n\\n\x01\"}",
         "2:11: control character 0x01 in a string (write it as an escape)"},
        {"invalid UTF-8 after escapes", "{\"a\": \"\\n\\n\",\n\"b\": \"\\n\\\"\xC3(\"}",
         "2:11: invalid UTF-8 in a string"},
        {"cut short in a string of escapes", "{\"a\": \"\\n\\n", "1:12: unterminated string (missing closing \")"},
        {"U+0000 after escapes", "{\"a\": \"\\n\",\n\"b\": \"\\n\\\"\\u0000\"}",
         "2:11: string holds U+0000 (a value or name cannot hold NUL)"},
        {"a lone low surrogate after a pair", "{\"a\": \"\\n\\\\\",\n\"b\": [\"\\n\",\n\"\\ud83d\\ude00\\\\\\udc00\"]}",
         "3:16: invalid surrogate pair in a \\u escape"},
        {"a lone high surrogate on a later line", "[\"\\n\\n\\n\",\n\"\\ud800\\n\"]",
         "2:2: invalid surrogate pair in a \\u escape"},
        {"a root string", "\n \"\\n\"", "2:2: the document is a string (expected an object or an array)"},
        {"a NUL byte in a string", std::string("{\"a\":\n\"\\n\0\"}", 12),
         "2:4: NUL byte (JSON text cannot hold one)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_error(c.document), "t.json:" + c.response) << c.what;
}

TEST(JsonInput, AnErrorBeforeANulByteIsTheOneReported)
{
    EXPECT_EQ(read_error(std::string("{\"a\" 1}\0", 8)), "t.json:1:6: expected ':' after the member name");
}

// The JSON view of cli_generic_show_json, byte for byte, through the
// scripted host; every document is also read back by nlohmann-json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <string>
#include <vector>

#include "cli_host.h"
#include "cli_print.h"
#include "deep_path.h"
#include "mode_flags.h"
#include "test_host.h"

using testhost::Response;

namespace {

// A response and the exact document it must print.
struct Case {
    const char *what;
    Response rsp;
    std::string expected;
};

class Json : public ModeFlagsTest {
protected:
    // The document of `rsp`.  The library must have kept to the host
    // protocol, asked for no marker's path, and printed one document.
    static std::string json(const Response &rsp)
    {
        std::string out = testhost::show_json(rsp);
        for (const std::string &v : testhost::violations())
            ADD_FAILURE() << v;
        int attributes = 0;
        for (const testhost::Item &item : rsp.items())
            attributes += item.is_marker ? 0 : 1;
        EXPECT_EQ(testhost::path_get_calls(), attributes);
        EXPECT_TRUE(nlohmann::json::accept(out)) << out;
        return out;
    }

    static void expect_documents(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(json(c.rsp), c.expected);
        }
    }
};

// The path /show/t1/.../tN.
std::string token_path(int n)
{
    return "/show" + deep_path(n);
}

TEST_F(Json, WorkedExample)
{
    Response rsp;
    rsp.key("/show/interfaces/interface", "eth0")
        .item("/show/interfaces/interface/speed", "100")
        .item("/show/interfaces/interface/description", "uplink")
        .key("/show/interfaces/interface", "eth1")
        .item("/show/interfaces/interface/speed", "10")
        .key("/show/interfaces/interface/unit", "0")
        .item("/show/interfaces/interface/unit/address", "10.0.0.1")
        .key("/show/interfaces/interface/unit/vlan", "5")
        .item("/show/interfaces/interface/unit/vlan/tag", "outer");
    EXPECT_EQ(json(rsp), R"({
  "interfaces": {
    "interface": [
      {
        "interface": "eth0",
        "speed": "100",
        "description": "uplink"
      },
      {
        "interface": "eth1",
        "speed": "10",
        "unit": [
          {
            "unit": "0",
            "address": "10.0.0.1",
            "vlan": [
              {
                "vlan": "5",
                "tag": "outer"
              }
            ]
          }
        ]
      }
    ]
  }
}
)");
}

TEST_F(Json, Rules)
{
    std::string forty_tokens;
    for (int i = 1; i <= 40; i++)
        forty_tokens += "  " + std::string(2 * (i - 1), ' ') + "\"t" + std::to_string(i) +
                        "\": " + (i < 40 ? "{\n" : "\"deep\"\n");
    for (int i = 39; i >= 1; i--)
        forty_tokens += "  " + std::string(2 * (i - 1), ' ') + "}\n";

    const std::vector<Case> cases = {
        {"an empty response", Response(), "{}\n"},
        {"only markers", Response().newline().toggle_context().toggle_layout(), "{}\n"},
        {"tokens: skipped words and empty pieces, as the drivers split",
         Response().item("//configure/a//show/b/__readonly__/c/", "1").item("/Show/showing", "2"),
         "{\n  \"a\": {\n    \"b\": {\n      \"c\": \"1\"\n    }\n  },\n"
         "  \"Show\": {\n    \"showing\": \"2\"\n  }\n}\n"},
        {"tokens: every one is kept, with no message", Response().item(token_path(40), "deep"),
         "{\n" + forty_tokens + "}\n"},
        {"tokens: a path with none, or a null path, is the name \"\"",
         Response().item("/show", "a").null_path_item("b").item("//", "c"),
         "{\n  \"\": [\n    \"a\",\n    \"b\",\n    \"c\"\n  ]\n}\n"},
        {"skipped: markers and the brief or summary keywords, anywhere",
         Response()
             .item("/show/interfaces/brief", "keyword")
             .item("/show/a", "1")
             .newline()
             .key("/show/x/summary", "keyword")
             .item("/show/b/brief", "no keyword")
             .toggle_layout(),
         "{\n  \"a\": \"1\",\n  \"b\": {\n    \"brief\": \"no keyword\"\n  }\n}\n"},
        {"values: null, unknown anywhere, and strings that look like numbers",
         Response()
             .null_value_item("/show/a")
             .item("/show/b", "x null:unknown-val y")
             .item("/show/c", "10G")
             .item("/show/d", "0012")
             .item("/show/e", "1e5")
             .item("/show/f", "")
             .item("/show/g", "-"),
         "{\n  \"a\": null,\n  \"b\": null,\n  \"c\": \"10G\",\n  \"d\": \"0012\",\n"
         "  \"e\": \"1e5\",\n  \"f\": \"\",\n  \"g\": \"-\"\n}\n"},
        {"entries: a key closes its sibling, a shorter path closes all",
         Response()
             .key("/show/l/e", "1")
             .key("/show/l/e/sub", "a")
             .item("/show/l/e/sub/x", "ax")
             .key("/show/l/e", "2")
             .item("/show/l/e/y", "2y")
             .item("/show/l/z", "z")
             .item("/show/l/e", "leaf"),
         R"({
  "l": {
    "e": [
      {
        "e": "1",
        "sub": [
          {
            "sub": "a",
            "x": "ax"
          }
        ]
      },
      {
        "e": "2",
        "y": "2y"
      },
      "leaf"
    ],
    "z": "z"
  }
}
)"},
        {"entries: an attribute outside the innermost goes to an outer one, and down "
         "through a list into its last entry",
         Response()
             .key("/show/l/e", "1")
             .key("/show/l/e/sub", "a")
             .item("/show/l/e/other", "o")
             .item("/show/l/e/sub/late", "s"),
         R"({
  "l": {
    "e": [
      {
        "e": "1",
        "sub": [
          {
            "sub": "a",
            "late": "s"
          }
        ],
        "other": "o"
      }
    ]
  }
}
)"},
        {"keyword: objects only, for a key too, which opens no entry",
         Response()
             .key("/show/l/e", "1")
             .key("/show/l/e/ntp", "keyword")
             .item("/show/l/e/ntp/server", "s")
             .item("/show/k", "keyword"),
         R"({
  "l": {
    "e": [
      {
        "e": "1",
        "ntp": {
          "server": "s"
        }
      }
    ]
  },
  "k": {}
}
)"},
        {"a key whose last two tokens are equal names its list once",
         Response()
             .key("/show/vlans/vlan/vlan", "5")
             .item("/show/vlans/vlan/name", "a")
             .key("/show/vlans/vlan/vlan", "6")
             .null_value_item("/show/vlans/vlan/name")
             .key("/show/x/x", "1"),
         R"({
  "vlans": {
    "vlan": [
      {
        "vlan": "5",
        "name": "a"
      },
      {
        "vlan": "6",
        "name": null
      }
    ]
  },
  "x": [
    {
      "x": "1"
    }
  ]
}
)"},
        {"a name given twice: values, a list and values, an object and a value",
         Response()
             .item("/show/speed", "10")
             .item("/show/speed", "100")
             .item("/show/o/a", "1")
             .item("/show/o", "v")
             .key("/show/l", "k")
             .item("/show/l", "v")
             .item("/show/speed", "1000"),
         R"({
  "speed": [
    "10",
    "100",
    "1000"
  ],
  "o": [
    {
      "a": "1"
    },
    "v"
  ],
  "l": [
    {
      "l": "k"
    },
    "v"
  ]
}
)"},
        {"going down through a value, and through an array of values",
         Response()
             .item("/show/a", "v")
             .item("/show/a/b", "1")
             .item("/show/a/c", "2")
             .item("/show/s", "1")
             .item("/show/s", "2")
             .item("/show/s/t", "3"),
         R"({
  "a": [
    "v",
    {
      "b": "1",
      "c": "2"
    }
  ],
  "s": [
    "1",
    "2",
    {
      "t": "3"
    }
  ]
}
)"},
        {"order of first appearance; a container met again is the same",
         Response()
             .item("/show/b/x", "1")
             .item("/show/a", "2")
             .item("/show/b/y", "3")
             .item("/show/b/x", "4"),
         "{\n  \"b\": {\n    \"x\": [\n      \"1\",\n      \"4\"\n    ],\n    \"y\": \"3\"\n"
         "  },\n  \"a\": \"2\"\n}\n"},
    };
    expect_documents(cases);
}

// Each string as Python's json.dumps(..., ensure_ascii=False) writes the
// bytes decoded with "replace".
TEST_F(Json, StringsAndNames)
{
    struct StringCase {
        const char *what;
        std::string bytes;
        std::string written;
    };
    const std::vector<StringCase> cases = {
        {"quote and backslash", "q\"b\\s", "\"q\\\"b\\\\s\""},
        {"control bytes; 0x7f as it is", "\x01\b\t\n\f\r\x1f\x7f",
         "\"\\u0001\\b\\t\\n\\f\\r\\u001f\x7f\""},
        {"format texts are data", "%s%n%d", "\"%s%n%d\""},
        {"valid UTF-8 as it is", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"a lone continuation byte", "a\x80z", "\"a\xef\xbf\xbdz\""},
        {"a truncated sequence at the end", "\xe2\x82", "\"\xef\xbf\xbd\""},
        {"a truncated sequence before ASCII", "\xf0\x9f\x98!", "\"\xef\xbf\xbd!\""},
        {"an overlong form: two replacements", "\xc0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"an overlong three bytes", "\xe0\x80\xaf",
         "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"a surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80",
         "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"bytes that never begin a sequence", "\xf5" "A\xff", "\"\xef\xbf\xbd" "A\xef\xbf\xbd\""},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(json(Response().item("/show/v", c.bytes)), "{\n  \"v\": " + c.written + "\n}\n");
        EXPECT_EQ(json(Response().item("/show/" + c.bytes, "v")),
                  "{\n  " + c.written + ": \"v\"\n}\n");
    }
    // Long values around the room a plain string is composed in with its
    // quotes (1088 bytes), and past the held output's 4 KiB.
    const std::vector<StringCase> long_values = {
        {"fills the room with its quotes", std::string(1086, 'x'),
         "\"" + std::string(1086, 'x') + "\""},
        {"one byte past the room", std::string(1087, 'y'), "\"" + std::string(1087, 'y') + "\""},
        {"an escape in its last word", std::string(1085, 'z') + "\"",
         "\"" + std::string(1085, 'z') + "\\\"\""},
        {"longer than the held output", std::string(5000, 'w'),
         "\"" + std::string(5000, 'w') + "\""},
    };
    for (const StringCase &c : long_values) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(json(Response().item("/show/a", "1").item("/show/v", c.bytes)),
                  "{\n  \"a\": \"1\",\n  \"v\": " + c.written + "\n}\n");
    }
    // A member's indentation and name are composed in one piece of at most
    // 1072 bytes: names that just fill it, just pass it, and pass the held
    // output's 4 KiB.
    for (size_t len : {1066, 1067, 5000}) {
        SCOPED_TRACE(len);
        std::string name(len, 'n');
        EXPECT_EQ(json(Response().item("/show/a", "1").item("/show/" + name, "v")),
                  "{\n  \"a\": \"1\",\n  \"" + name + "\": \"v\"\n}\n");
    }
}

// Names are compared as they are written: two paths whose bytes differ
// only in invalid UTF-8 name one member, so that no object holds a name
// twice (a reader would keep one and drop the other).
TEST_F(Json, NamesThatPrintTheSameAreOneMember)
{
    EXPECT_EQ(json(Response()
                       .key("/show/\xc8l/e", "1")
                       .item("/show/\xa7l/e/x", "2")
                       .item("/show/\xa7l", "3")
                       .item("/show/\xef\xbf\xbdl", "4")),
              "{\n  \"\xef\xbf\xbdl\": [\n    {\n      \"e\": [\n        {\n"
              "          \"e\": \"1\",\n          \"x\": \"2\"\n        }\n      ]\n    },\n"
              "    \"3\",\n    \"4\"\n  ]\n}\n");
}

TEST_F(Json, ModeFlagsStayAsTheyAre)
{
    g_auto_layout = 0;
    g_path_context = 1;
    EXPECT_EQ(json(Response().toggle_layout().toggle_context().item("/show/a", "1")),
              "{\n  \"a\": \"1\"\n}\n");
    EXPECT_EQ(g_auto_layout, 0);
    EXPECT_EQ(g_path_context, 1);
}

// Large containers: 20k names in one object (found through the shared
// hash table, which grows many times) and a list of 20k entries.  Read back
// whole.
// Containers far larger than the document the view holds at once (about
// 1 MiB): the entries of a list are written as they close, and everything
// else still comes out in its place.
TEST_F(Json, LargeContainers)
{
    Response rsp;
    const int n = 20000;
    for (int i = 0; i < n; i++)
        rsp.item("/show/names/n" + std::to_string(i), std::to_string(i));
    rsp.item("/show/names/n7", "again");  // the document is still held whole
    for (int i = 0; i < n; i++)
        rsp.key("/show/list/entry", std::to_string(i)).item("/show/list/entry/v", "x");
    rsp.item("/show/list/total", std::to_string(n));
    std::string out = testhost::show_json(rsp);
    EXPECT_TRUE(testhost::violations().empty());
    EXPECT_EQ(cli_print_last_error(), 0);
    nlohmann::json doc = nlohmann::json::parse(out);
    ASSERT_EQ(doc["names"].size(), static_cast<size_t>(n));
    EXPECT_EQ(doc["names"]["n19999"], "19999");
    EXPECT_EQ(doc["names"]["n7"], nlohmann::json::array({"7", "again"}));
    ASSERT_EQ(doc["list"]["entry"].size(), static_cast<size_t>(n));
    EXPECT_EQ(doc["list"]["entry"][n - 1]["entry"], std::to_string(n - 1));
    EXPECT_EQ(doc["list"]["entry"][n - 1]["v"], "x");
    EXPECT_EQ(doc["list"]["total"], std::to_string(n));
}

// A long response of nested lists, written in parts as it is read, prints
// exactly the document it would print held whole: the same members in the
// same order, a name given twice inside an entry an array, a member added
// to an open entry after its inner list, members after the lists.
TEST_F(Json, LongResponsesPrintAsIfHeldWhole)
{
    Response rsp;
    nlohmann::ordered_json doc;
    doc["routing"]["version"] = "1";
    rsp.item("/show/routing/version", "1");
    nlohmann::ordered_json instances = nlohmann::ordered_json::array();
    for (int k = 0; k < 40; k++) {
        const std::string vrf = "vrf-" + std::to_string(k);
        rsp.key("/show/routing/instances/instance", vrf);
        nlohmann::ordered_json instance;
        instance["instance"] = vrf;
        nlohmann::ordered_json neighbors = nlohmann::ordered_json::array();
        for (int i = 0; i < 500; i++) {
            const std::string peer = "10." + std::to_string(k) + "." + std::to_string(i);
            const std::string base = "/show/routing/instances/instance/neighbors/neighbor";
            rsp.key(base, peer)
                .item(base + "/state", i % 3 ? "established" : "idle")
                .item(base + "/flags", "a")
                .item(base + "/flags", "b");
            nlohmann::ordered_json entry;
            entry["neighbor"] = peer;
            entry["state"] = i % 3 ? "established" : "idle";
            entry["flags"] = {"a", "b"};
            neighbors.push_back(entry);
        }
        instance["neighbors"]["neighbor"] = neighbors;
        rsp.item("/show/routing/instances/instance/count", "500");
        instance["count"] = "500";
        instances.push_back(instance);
    }
    doc["routing"]["instances"]["instance"] = instances;
    rsp.item("/show/routing/total", "20000");
    doc["routing"]["total"] = "20000";
    EXPECT_EQ(json(rsp), doc.dump(2) + "\n");
    EXPECT_EQ(cli_print_last_error(), 0);
}

// One open entry far longer than the budget (here an instance of 40,000
// neighbors): its inner list's closed entries are written while it stays
// open, and the document is still exactly the one held whole.
TEST_F(Json, OneLongEntryPrintsAsIfHeldWhole)
{
    Response rsp;
    nlohmann::ordered_json doc;
    const std::string base = "/show/routing/instances/instance";
    rsp.key(base, "vrf-0");
    nlohmann::ordered_json instance;
    instance["instance"] = "vrf-0";
    nlohmann::ordered_json neighbors = nlohmann::ordered_json::array();
    for (int i = 0; i < 40000; i++) {
        const std::string peer = "10.0." + std::to_string(i);
        rsp.key(base + "/neighbors/neighbor", peer)
            .item(base + "/neighbors/neighbor/state", "up")
            .item(base + "/neighbors/neighbor/flags", "a");
        nlohmann::ordered_json entry;
        entry["neighbor"] = peer;
        entry["state"] = "up";
        entry["flags"] = "a";
        neighbors.push_back(entry);
    }
    instance["neighbors"]["neighbor"] = neighbors;
    rsp.item(base + "/count", "40000");
    instance["count"] = "40000";
    rsp.key(base, "vrf-1");
    doc["routing"]["instances"]["instance"] = {instance, {{"instance", "vrf-1"}}};
    EXPECT_EQ(json(rsp), doc.dump(2) + "\n");
    EXPECT_EQ(cli_print_last_error(), 0);
}

// Once part of a long document is written, a change to that part (here a
// name written before the list, given again after it) cannot be made: the
// document is left unfinished, so that no reader takes it for the whole,
// the response is read to the end, and the call fails with EOVERFLOW.
TEST_F(Json, AChangeToAWrittenPartLeavesTheDocumentUnfinished)
{
    Response rsp;
    const int n = 20000;
    rsp.item("/show/names/first", "1");
    for (int i = 0; i < n; i++)
        rsp.key("/show/list/entry", std::to_string(i)).item("/show/list/entry/v", "x");
    rsp.item("/show/names/first", "again");
    rsp.item("/show/names/second", "2");
    std::string out = testhost::show_json(rsp);
    EXPECT_TRUE(testhost::violations().empty());  // read to the end
    EXPECT_EQ(cli_print_last_error(), EOVERFLOW);
    EXPECT_FALSE(nlohmann::json::accept(out));
    EXPECT_EQ(out.rfind("{\n  \"names\": {\n    \"first\": \"1\"\n  },\n  \"list\": {\n", 0), 0u);
    EXPECT_EQ(out.find("again"), std::string::npos);
    // The next call prints its document whole.
    Response small;
    small.item("/show/a", "1");
    EXPECT_EQ(json(small), "{\n  \"a\": \"1\"\n}\n");
    EXPECT_EQ(cli_print_last_error(), 0);
}

// The names t1 to tN, each an object in the one before, the innermost
// holding `last`: the document of one attribute with a deep path.
std::string nested_document(int n, const std::string &last)
{
    std::string doc = "{\n";
    for (int i = 1; i <= n; i++)
        doc += std::string(2 * i, ' ') + "\"t" + std::to_string(i) + "\": {\n";
    doc += last;
    for (int i = n; i >= 0; i--)
        doc += std::string(2 * i, ' ') + "}\n";
    return doc;
}

// The names "t100/t101/.../tN": what the 100th name of a path of N tokens is.
std::string joined_names(int n)
{
    return deep_path(n).substr(deep_path(99).size() + 1);
}

// The document nests at most 100 names deep: from the 100th on, the tokens
// are one name, joined by "/".  So a key past that depth does not take the
// attributes of deeper paths: their 100th name is another.
TEST_F(Json, PathsNestAtMostOneHundredNamesDeep)
{
    const std::string indent(200, ' ');
    expect_documents({
        {"99 names", Response().item(token_path(99), "v"),
         nested_document(98, std::string(198, ' ') + "\"t99\": \"v\"\n")},
        {"100 names", Response().item(token_path(100), "v"),
         nested_document(99, indent + "\"t100\": \"v\"\n")},
        {"101 names: the last two are one", Response().item(token_path(101), "v"),
         nested_document(99, indent + "\"t100/t101\": \"v\"\n")},
        {"a key at 101 names, an item below it",
         Response().key(token_path(101), "k").item(token_path(102), "v"),
         nested_document(99, indent + "\"t100/t101\": [\n" + indent + "  {\n" + indent +
                                 "    \"t100/t101\": \"k\"\n" + indent + "  }\n" + indent +
                                 "],\n" + indent + "\"t100/t101/t102\": \"v\"\n")},
    });
}

// One attribute of 10^4 or 10^5 tokens prints its 99 levels and one long
// name, not the square of its depth in indentation (200 MB and 20 GB).
TEST_F(Json, VeryDeepPathsAreBounded)
{
    for (int n : {10000, 100000}) {
        SCOPED_TRACE(n);
        std::string out = json(Response().item(token_path(n), "v"));
        const std::string joined = joined_names(n);
        EXPECT_LE(out.size(), 2 * 100 * 100 + joined.size() + 2000);
        nlohmann::json doc = nlohmann::json::parse(out);
        const nlohmann::json *at = &doc;
        for (int i = 1; i <= 99; i++) {
            ASSERT_EQ(at->size(), 1u);
            at = &(*at)["t" + std::to_string(i)];
        }
        ASSERT_EQ(at->size(), 1u);
        EXPECT_EQ(at->begin().key(), joined);
        EXPECT_EQ(at->begin().value(), "v");
    }
}

}  // namespace

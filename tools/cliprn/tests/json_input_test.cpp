// Unit tests of the JSON reader: the response each small document makes,
// written as response-file lines, and the exact message for each way a
// document is refused.
#include <gtest/gtest.h>

#include "json_input.h"
#include "response_lines.h"

#include <iterator>
#include <string>
#include <vector>

using cliprn::ItemKind;
using cliprn::JsonResponse;
using cliprn::read_json_document;

namespace {

// The response as response-file lines: "key PATH VALUE", "attr PATH
// VALUE", "toggle-context".
std::string listed(JsonResponse &response)
{
    std::string out;
    for (size_t i = 0; i < response.size(); ++i) {
        // A marker is written without path or value. Only this one has a line of its own: a kind
        // other than the context toggle and Key falls through and is written as "attr".
        if (response.kind(i) == ItemKind::ToggleContext) {
            out += "toggle-context\n";
            continue;
        }
        out += response.kind(i) == ItemKind::Key ? "key " : "attr ";
        out += response.path(i);
        out += ' ';
        out += response.value(i);
        out += '\n';
    }
    return out;
}

// Reads with default settings unless a test passes its own. The expectation does not end the test,
// so after a refusal the reader's message is printed and the listing is compared all the same,
// which shows both what went wrong and what was made of it.
std::string read_ok(const std::string &text, const cliprn::JsonReading &reading = {})
{
    JsonResponse response;
    std::string error;
    EXPECT_TRUE(read_json_document(text, "t.json", reading, &response, &error)) << error;
    // The listing is a string of its own, so it outlives the local response whose paths and values
    // it was built from.
    return listed(response);
}

// Returns the whole message, with the "t.json:" the file name puts before line and column; callers
// add that prefix to what they expect. A document accepted by mistake is printed, and the empty or
// partial message then fails the caller's comparison too.
std::string read_error(const std::string &text)
{
    JsonResponse response;
    std::string error;
    EXPECT_FALSE(read_json_document(text, "t.json", {}, &response, &error))
        << "accepted: " << text;
    return error;
}

// A listing's response: the path-context toggle around the items.
std::string between_toggles(const std::string &items)
{
    // No items means no toggles either: an empty root object or array is expected to give an empty
    // response, not a pair of markers around nothing.
    return items.empty() ? items : "toggle-context\n" + items + "toggle-context\n";
}

// Sets only the key names and the layout; whatever else a reading holds keeps its default, and a
// test that needs more, such as column names, sets it on the result.
cliprn::JsonReading keyed_by(std::vector<std::string> names, cliprn::JsonLayout layout)
{
    cliprn::JsonReading reading;
    reading.key_names = std::move(names);
    reading.layout = layout;
    return reading;
}

// One row of a table-driven test. `what` is printed when the row fails. `response` is the expected
// listing, or, in the tests of refusals, the expected message from the line number on, without the
// file name. The document is a std::string so that a row can hold a NUL byte, given with an
// explicit length.
struct Case {
    const char *what;
    std::string document;
    std::string response;
};

}  // namespace

// Reads each document with the default settings and compares the whole listing as one text, so the
// order of the items is checked along with their paths and values. The expected texts leave out
// the two context toggles, which between_toggles() puts around them.
TEST(JsonInput, EachRuleMakesItsListing)
{
    // Two rows worth tracing. In the one with "c", "t", "name" and "n", the second entry lacks "c"
    // and "n" and "t" is "a" in both, so "name" is left as the key. In the one mixing values and
    // objects, inner arrays are read in place, which makes four elements: an object, "x", an
    // object, "y". The objects are therefore keyed 1 and 3, not 1 and 2, and the two values come
    // first as leaves. The second object's empty array adds no item.
    const Case cases[] = {
        {"scalars: strings unescaped, numbers as written, null unknown",
         R"({"s": "a\"b\\c\/\n\u00e9\ud83d\ude00", "n": 1.50, "e": -0.0E+5,
             "big": 123456789012345678901234567890, "t": true, "f": false, "z": null})",
         "attr /show/s a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80\n"
         "attr /show/n 1.50\nattr /show/e -0.0E+5\n"
         "attr /show/big 123456789012345678901234567890\n"
         "attr /show/t true\nattr /show/f false\nattr /show/z null:unknown-val\n"},
        {"objects nest; an empty object is the placeholder (a brief or summary the keyword)",
         R"({"system": {"clock": {"tz": "UTC"}, "ntp": {}}, "brief": {}})",
         "attr /show/system/clock/tz UTC\nattr /show/system/ntp -\n"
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
        {"nothing read after a list lands in its entries: an object's leaves, through "
         "nested objects, come before its lists",
         R"({"if": [{"name": "eth0", "addr": [{"ip": "a"}], "mtu": 1, "st": {"up": true}}],
             "hostname": "r1", "sys": {"ver": "2"}})",
         "attr /show/hostname r1\nattr /show/sys/ver 2\n"
         "key /show/if/name eth0\nattr /show/if/name/mtu 1\nattr /show/if/name/st/up true\n"
         "key /show/if/name/addr/ip a\n"},
        {"the lists of an object in the order met, nested ones inside their entry",
         R"({"b": [{"k": 1, "c": [{"k": 2}]}, {"k": 3}], "a": [{"k": 4}]})",
         "key /show/b/k 1\nkey /show/b/k/c/k 2\nkey /show/b/k 3\nkey /show/a/k 4\n"},
        {"a first member that is null or a boolean is still the key",
         R"({"l": [{"k": null, "v": 1}, {"k": false}]})",
         "key /show/l/k null:unknown-val\nattr /show/l/k/v 1\nkey /show/l/k false\n"},
        {"one key a list: the first member of the first entry that every entry has, whose "
         "values differ, wherever it stands; it is not repeated",
         R"({"l": [{"c": {"x": 1}, "t": "a", "name": "x", "n": 1}, {"t": "a", "name": "y"}]})",
         "key /show/l/name x\nattr /show/l/name/c/x 1\nattr /show/l/name/t a\n"
         "attr /show/l/name/n 1\nkey /show/l/name y\nattr /show/l/name/t a\n"},
        {"a member some entry lacks does not key",
         R"({"l": [{"a": 1, "b": 2}, {"b": 3}]})",
         "key /show/l/b 2\nattr /show/l/b/a 1\nkey /show/l/b 3\n"},
        {"no member's values differ: the first member every entry has",
         R"({"l": [{"t": "a", "u": 1}, {"t": "a", "u": 1}]})",
         "key /show/l/t a\nattr /show/l/t/u 1\nkey /show/l/t a\nattr /show/l/t/u 1\n"},
        {"a nested list's values differ within each array: its rows also show the parent",
         R"({"if": [{"n": "a", "u": [{"i": 0, "m": 1}]}, {"n": "b", "u": [{"i": 0, "m": 2}]}]})",
         "key /show/if/n a\nkey /show/if/n/u/i 0\nattr /show/if/n/u/i/m 1\n"
         "key /show/if/n b\nkey /show/if/n/u/i 0\nattr /show/if/n/u/i/m 2\n"},
        {"keyed by position: no member with a value, or no member",
         R"({"l": [{"c": {"x": null}}, {"c": [3, 4]}, {}]})",
         "key /show/l 1\nattr /show/l/c/x null:unknown-val\n"
         "key /show/l 2\nattr /show/l/c 3\nattr /show/l/c 4\nkey /show/l 3\n"},
        {"a leaf list", R"({"tags": ["a", 2, null, true]})",
         "attr /show/tags a\nattr /show/tags 2\nattr /show/tags null:unknown-val\n"
         "attr /show/tags true\n"},
        {"an array of values and objects: values are leaves, objects entries, positions "
         "counting every element; an array inside an array is read in place",
         R"({"m": [[{"p": {}}], "x", [[{"q": []}]], "y"]})",
         "attr /show/m x\nattr /show/m y\nkey /show/m 1\nattr /show/m/p -\nkey /show/m 3\n"},
        {"an empty array adds nothing to the listing", R"({"a": [], "b": [[]], "c": 1})",
         "attr /show/c 1\n"},
        {"members in document order, a repeated name kept each time",
         R"({"b": 1, "a": 2, "b": 3})", "attr /show/b 1\nattr /show/a 2\nattr /show/b 3\n"},
        {"a \"/\" in a name becomes \"_\"; an empty name is printed as two quotes, in "
         "objects, entries and keys alike",
         R"({"a/b": {"c/d": 1}, "l": [{"k/1": "v/w", "": {"": 3}}], "": 2,
             "m": [{"": "x"}, {"": "y"}]})",
         "attr /show/a_b/c_d 1\nattr /show/\"\" 2\nkey /show/l/k_1 v/w\n"
         "attr /show/l/k_1/\"\"/\"\" 3\nkey /show/m/\"\" x\nkey /show/m/\"\" y\n"},
        {"a root array is the list named entry; no member every entry has: positions",
         R"([{"ifname": "lo"}, 5, [{"x": {}}]])",
         "attr /show/entry 5\nkey /show/entry 1\nattr /show/entry/ifname lo\nkey /show/entry 3\n"
         "attr /show/entry/x -\n"},
        {"an empty root", "{}", ""},
        {"an empty root array", " [ ] ", ""},
        {"white space anywhere, a byte order mark first",
         "\xEF\xBB\xBF \r\n\t{ \"a\" :\n[ 1 ,\t\"2\" ] }\n\n", "attr /show/a 1\nattr /show/a 2\n"},
    };
    // A failed expectation does not stop the loop, so one run reports all the rows that are wrong.
    for (const Case &c : cases)
        EXPECT_EQ(read_ok(c.document), between_toggles(c.response)) << c.what;
}

// The listing driver hands a response that opens with a brief or summary
// keyword to the table driver, which would read a marker as an attribute.
TEST(JsonInput, NoTogglesWhenTheTableDriverTakesOver)
{
    // The empty object is what gives the value "keyword"; being the first item, it makes the whole
    // response go without toggles, the list after it included.
    EXPECT_EQ(read_ok(R"({"brief": {}, "if": [{"name": "a"}]})"),
              "attr /show/brief keyword\nkey /show/if/name a\n");
    // The keyword may stand deeper: the empty object here is a member inside "summary", and it
    // still reads "keyword" where an empty object under "system" reads "-".
    EXPECT_EQ(read_ok(R"({"summary": {"show": {}}})"), "attr /show/summary/show keyword\n");
    // The name alone does not decide. A "brief" holding the text "x" is an ordinary attribute, so
    // the toggles stay.
    EXPECT_EQ(read_ok(R"({"brief": "x"})"), between_toggles("attr /show/brief x\n"));
}

// The list's key: of the members every entry has with values that differ
// within each array, the one whose name says it identifies an entry best.
TEST(JsonInput, TheKeyIsTheMemberAnOperatorWouldPick)
{
    // The two entries are written without the brackets of their array, which the loop adds. A
    // row's losing members come in two sorts: those whose values differ as well and lose by name
    // or type, and those that repeat, such as "family" in the address row, and cannot key at all.
    struct KeyCase {
        const char *what;
        std::string entries;  // two entries of a root array
        std::string key;      // the member that keys them
    } cases[] = {
        {"a name before a size that comes first (lsblk)",
         R"({"disc-max": "2T", "kname": "sda", "name": "sda", "size": "1G"},
            {"disc-max": "1G", "kname": "sdb", "name": "sdb", "size": "2G"})", "name"},
        {"a name ending so before an index (ip -j addr)",
         R"({"ifindex": 1, "ifname": "lo"}, {"ifindex": 2, "ifname": "eth0"})", "ifname"},
        {"an address before a family that repeats (addr_info)",
         R"({"family": "inet", "local": "a", "prefixlen": 8}, {"family": "inet", "local": "b", "prefixlen": 24})",
         "local"},
        {"a destination before a gateway (ip -j route)",
         R"({"gateway": "g1", "dst": "default"}, {"gateway": "g2", "dst": "10.0.0.0/8"})", "dst"},
        {"a target before a source (findmnt)",
         R"({"source": "/dev/a", "target": "/"}, {"source": "proc", "target": "/proc"})", "target"},
        {"an alpha code before the name (iso-codes)",
         R"({"name": "Finland", "alpha_2": "FI"}, {"name": "Japan", "alpha_2": "JP"})", "alpha_2"},
        {"an id before other texts", R"({"vendor": "x", "uuid": "1"}, {"vendor": "y", "uuid": "2"})",
         "uuid"},
        {"texts before numbers and booleans", R"({"n": 1, "on": true, "t": "a"}, {"n": 2, "on": false, "t": "b"})",
         "t"},
        {"a name whose values repeat does not key",
         R"({"name": "f", "bit": 1}, {"name": "f", "bit": 2})", "bit"},
        {"a member named like the list first, as the JSON view writes it",
         R"({"name": "a", "entry": "x"}, {"name": "b", "entry": "y"})", "entry"},
        {"names compared without case, words split at _ - . :",
         R"({"Host-Name": "a", "ID": "1"}, {"Host-Name": "b", "ID": "2"})", "Host-Name"},
    };
    for (const KeyCase &c : cases) {
        std::string listing = read_ok("[" + c.entries + "]");
        // Skips the opening toggle. These arrays hold nothing but entries, so the first "key "
        // found is the first entry's key line. If no entry were keyed, find() would give npos and
        // substr() would throw, which fails the test.
        std::string first_key = listing.substr(listing.find("key "));
        // The search starts at 4, past the space that belongs to "key ", and so finds the one
        // between path and value: "key /show/entry/name sda" is cut to "key /show/entry/name". The
        // value is left out because the row names only the member.
        first_key = first_key.substr(0, first_key.find(' ', 4));
        EXPECT_EQ(first_key, "key /show/entry/" + c.key) << c.what;
    }
}

// The listing's headings name what an entry is: its list's name made
// singular, a root array's by its key member, "children" by the parent;
// the key is named like the list, its members under the list.  Only the
// listing asks for them.
TEST(JsonInput, HeadingsNameWhatTheEntryIs)
{
    // Starts from the default layout, so the rows differ from those of the plain listing by this
    // one setting.
    cliprn::JsonReading headings;
    headings.entry_headings = true;
    // The block device row shows how names stack up. The list "blockdevices" becomes
    // /show/blockdevice and its key /show/blockdevice/blockdevice. The "children" list takes its
    // parent's name and hangs under the parent's list, so its key ends in three equal names. An
    // entry keyed by position has no key member to rename: the list's path itself carries the 1,
    // and the members follow directly under it. In the last row "interfaces" is an object, not a
    // list, and is not made singular.
    const Case cases[] = {
        {"a root array of interfaces, with a nested list",
         R"([{"ifindex": 1, "ifname": "lo", "addr_info": [{"local": "::1"}]}])",
         "key /show/interface/interface lo\nattr /show/interface/ifindex 1\n"
         "key /show/interface/addr_info/addr_info ::1\n"},
        {"a root array of routes", R"([{"dst": "default", "dev": "eth0"}])",
         "key /show/route/route default\nattr /show/route/dev eth0\n"},
        {"another root array stays entry", R"([{"name": "a"}])", "key /show/entry/entry a\n"},
        {"a plural list, its children, and one keyed by position",
         R"({"blockdevices": [{"name": "sda", "children": [{"name": "sda1"}]}],
             "addresses": [{"v": {}}], "policies": [{"name": "p"}]})",
         "key /show/blockdevice/blockdevice sda\n"
         "key /show/blockdevice/blockdevice/blockdevice sda1\n"
         "key /show/address 1\nattr /show/address/v -\n"
         "key /show/policy/policy p\n"},
        {"a list inside an object keeps its place",
         R"({"interfaces": {"interface": [{"name": "eth0", "mtu": 1}]}})",
         "key /show/interfaces/interface/interface eth0\nattr /show/interfaces/interface/mtu 1\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_ok(c.document, headings), between_toggles(c.response)) << c.what;
    // The tables that take such a response over head their columns by the
    // members' names.
    EXPECT_EQ(read_ok(R"({"brief": {}, "if": [{"name": "a"}]})", headings),
              "attr /show/brief keyword\nkey /show/if/name a\n");
    // A list name given for the root array goes before the one its key member suggests: "ifname"
    // alone would head these entries "interface", as in the first row above, but here both the
    // list and the key become "link".
    cliprn::JsonReading named = headings;
    named.list_name = "link";
    EXPECT_EQ(read_ok(R"([{"ifname": "lo"}])", named),
              between_toggles("key /show/link/link lo\n"));
}

// --key: the first name of the list that an entry has with a value.
TEST(JsonInput, KeyNamesChooseTheKey)
{
    // The names are tried for each entry by itself, not once for the list. In the third row the
    // first entry has "id" and is keyed by it, while the other two have none and fall back to the
    // list's rule, which picks "a", the member present in all three with the values 1, 2 and 3. In
    // the second row "id" is null in one entry and an object in the other, and neither "a" nor "b"
    // is in both, so only positions are left.
    const Case cases[] = {
        {"the first name of the list wins, wherever the member stands",
         R"([{"a": 1, "name": "x", "id": 7}, {"a": 2, "id": 8}])",
         "key /show/entry/id 7\nattr /show/entry/id/a 1\nattr /show/entry/id/name x\n"
         "key /show/entry/id 8\nattr /show/entry/id/a 2\n"},
        {"null or a container does not key; then the list's rule (here: positions)",
         R"([{"a": 1, "id": null}, {"id": {"x": 1}, "b": 2}])",
         "key /show/entry 1\nattr /show/entry/a 1\nattr /show/entry/id null:unknown-val\n"
         "key /show/entry 2\nattr /show/entry/id/x 1\nattr /show/entry/b 2\n"},
        {"entries without a --key member: the list's rule",
         R"([{"a": 1, "id": 5}, {"a": 2}, {"a": 3}])",
         "key /show/entry/id 5\nattr /show/entry/id/a 1\nkey /show/entry/a 2\nkey /show/entry/a 3\n"},
        {"a \"/\" in a name given is a \"_\" too", R"([{"a": 1, "x/y": "v"}])",
         "key /show/entry/x_y v\nattr /show/entry/x_y/a 1\n"},
    };
    // One list of names serves all rows. Its order matters in the first, where an entry has both
    // "name" and "id" and the earlier "id" must win although "name" stands before it in the
    // document.
    for (const Case &c : cases)
        EXPECT_EQ(read_ok(c.document, keyed_by({"id", "name", "x/y"}, cliprn::JsonLayout::Listing)),
                  between_toggles(c.response))
            << c.what;
}

// A --key name that keys no entry of any list says so, and why; the
// others do not.
TEST(JsonInput, AKeyNameThatKeysNoEntryGivesANote)
{
    JsonResponse response;
    std::string error;
    // Of the names given, in order, the entry of "l" has "n", "a" and "c". Its "n" is null and
    // cannot key, so "a" does. The entry of "m" has "b" and "c", and "b" comes first. That leaves
    // "nosuch", "n" and "c" without an entry.
    ASSERT_TRUE(read_json_document(R"({"l": [{"a": 1, "n": null, "c": "x"}], "m": [{"b": 2, "c": 3}]})",
                                   "t.json",
                                   keyed_by({"nosuch", "b", "n", "a", "c"}, cliprn::JsonLayout::Listing),
                                   &response, &error));
    // Shared by "nosuch", which is nowhere, and "n", which is there but null: a null counts as not
    // having the member.
    const std::string why = " keys no entry (no entry has it as a string, number or boolean)";
    // The notes follow the order of the names given, not the order of the document. "c" has a
    // value in both lists, so its note gives the other reason: "a" and "b" were given before it
    // and took the entries.
    EXPECT_EQ(response.notes(),
              (std::vector<std::string>{
                  "t.json: --key nosuch" + why, "t.json: --key n" + why,
                  "t.json: --key c keys no entry (each entry that has it is keyed by a name given "
                  "before it)"}));
}

// The tables' column names are matched against those of -o and -x,
// without case; a near miss is a column ending in "-NAME".
TEST(JsonInput, ColumnNamesAreLookedForInTheTables)
{
    // The column names exist only in the tables, hence this layout; no key names are given, so the
    // lists choose their own keys.
    cliprn::JsonReading reading = keyed_by({}, cliprn::JsonLayout::Tables);
    // The document's columns are h, ifname, rx-bytes, tx-bytes and mtu. "IFNAME" matches but for
    // case, and "mtu" matches because st/mtu is the only path ending so and is named by its last
    // part. "bytes" is no column, since two paths end with it and both take a longer name.
    reading.column_names = {"IFNAME", "bytes", "mtu", "nosuch", "rx-bytes"};
    JsonResponse response;
    std::string error;
    ASSERT_TRUE(read_json_document(R"({"h": 1, "l": [{"ifname": "lo", "rx": {"bytes": 1},
                                        "tx": {"bytes": 2}, "st": {"mtu": 3}}]})",
                                   "t.json", reading, &response, &error));
    const std::vector<cliprn::ColumnMatch> &matches = response.column_matches();
    // Must hold before the loop and the lines below index up to 4, so a wrong count ends the test
    // here.
    ASSERT_EQ(matches.size(), 5u);
    // In the order of column_names: the matches are reported by the place of the name given, not
    // by the place of the column.
    const bool found[] = {true, false, true, false, true};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(matches[i].found, found[i]) << reading.column_names[i];
    // The near misses for "bytes", in the order the columns appear in the document.
    EXPECT_EQ(matches[1].ending_with, (std::vector<std::string>{"rx-bytes", "tx-bytes"}));
    // A name that no column ends with is reported with nothing to suggest.
    EXPECT_TRUE(matches[3].ending_with.empty());
}

// Tables: one a list, its rows keyed, nested ones with their parent's key,
// columns named by the shortest run of last names no other column ends with.
TEST(JsonInput, EachRuleMakesItsTables)
{
    // Column names grow only as far as they must. In the first row sys/ver and sys/up/ver both end
    // in "ver", so one more name is taken for each: sys-ver and up-ver. In the second,
    // counters/in-octets clashes with nothing and stays in-octets. A nested row carries its
    // parent's key right after its own. When the two have one name, the parent's gets its list's
    // name in front, as m-name does beside name; a parent keyed by position has no member name, so
    // its list's name, l, heads the column.
    const Case cases[] = {
        {"the root's leaves are a table of one row keyed by the first",
         R"({"hostname": "r1", "sys": {"ver": "2", "up": {"ver": 3}}})",
         "key /show/hostname r1\nattr /show/hostname/sys-ver 2\nattr /show/hostname/up-ver 3\n"},
        {"counters apart: rx-bytes and tx-bytes; a lone path by its last name",
         R"([{"ifname": "lo", "stats": {"rx": {"bytes": 1}, "tx": {"bytes": 2}},
              "counters": {"in-octets": 5}}])",
         "key /show/entry/ifname lo\nattr /show/entry/ifname/rx-bytes 1\n"
         "attr /show/entry/ifname/tx-bytes 2\nattr /show/entry/ifname/in-octets 5\n"},
        {"config-mtu beside state-mtu; config-index beside the key index",
         R"({"if": [{"index": 0, "config": {"mtu": 1, "index": 0}, "state": {"mtu": 2}}]})",
         "key /show/if/index 0\nattr /show/if/index/config-mtu 1\n"
         "attr /show/if/index/config-index 0\nattr /show/if/index/state-mtu 2\n"},
        {"a nested list is one table of every parent's entries, after its parent's, each row "
         "with its parent's key; then the next list",
         R"({"link": [{"ifindex": 1, "addr": [{"family": "inet"}]},
                      {"ifindex": 2, "addr": [{"family": "inet6"}, {"family": "inet"}]}],
             "route": [{"dst": "default"}]})",
         "key /show/link/ifindex 1\nkey /show/link/ifindex 2\n"
         "key /show/link/ifindex/addr/family inet\nattr /show/link/ifindex/addr/family/ifindex 1\n"
         "key /show/link/ifindex/addr/family inet6\nattr /show/link/ifindex/addr/family/ifindex 2\n"
         "key /show/link/ifindex/addr/family inet\nattr /show/link/ifindex/addr/family/ifindex 2\n"
         "key /show/route/dst default\n"},
        {"a parent keyed by its position is named by its list; a parent key named like the "
         "entry's key takes its list's name",
         R"({"l": [{"c": {}, "m": [{"name": "a", "n": [{"name": "b"}]}]}]})",
         "key /show/l 1\nattr /show/l/c -\n"
         "key /show/l/m/name a\nattr /show/l/m/name/l 1\n"
         "key /show/l/m/name/n/name b\nattr /show/l/m/name/n/name/m-name a\n"},
        {"leaf lists stay one column; leaves outside lists first", R"({"f": ["a", "b"], "x": 1})",
         "key /show/f a\nattr /show/f/f b\nattr /show/f/x 1\n"},
        {"an empty document makes no table", "[]", ""},
    };
    // Compared without between_toggles(): the tables' responses have no context toggles, and the
    // first item is already a key.
    for (const Case &c : cases)
        EXPECT_EQ(read_ok(c.document, keyed_by({}, cliprn::JsonLayout::Tables)), c.response)
            << c.what;
}

// The runs of key columns: the root's table and each top-level list's
// repeat their key, a nested list's table its key and its parent's; a run
// starts at its table's first key, and neighbours with one count merge.
TEST(JsonInput, NestedTablesRepeatTwoKeyColumns)
{
    // `runs` lists pairs of a run's first item and its number of key columns. In the first
    // document "h" is item 0 and the link's key item 1, both with one key column, so they share a
    // run. The two address rows take two items each, key and parent's key, and fill items 2 to 5
    // with two key columns. The route entries start at 6 and return to one. In the second document
    // the tables of "m" and "o" both repeat two columns and merge into the run from item 1.
    struct RunsCase {
        const char *document;
        std::vector<std::pair<size_t, int>> runs;
    } cases[] = {
        {R"({"h": "r1", "link": [{"i": 1, "addr": [{"f": "inet"}, {"f": "inet6"}]}],
             "route": [{"dst": "default"}, {"dst": "x"}]})",
         {{0, 1}, {2, 2}, {6, 1}}},
        {R"({"l": [{"k": 1, "m": [{"n": "a", "o": [{"p": "b"}]}]}]})", {{0, 1}, {1, 2}}},
        {R"([{"a": 1}, {"a": 2}])", {{0, 1}}},
    };
    for (const RunsCase &c : cases) {
        // Made anew for each document, so no runs are carried over from the one before.
        JsonResponse response;
        std::string error;
        // Fatal, unlike the comparison below: a refused document has no runs to look at.
        ASSERT_TRUE(read_json_document(c.document, "t.json",
                                       keyed_by({}, cliprn::JsonLayout::Tables), &response, &error))
            << error;
        // KeyColumnsRun has no comparison of its own, so the runs are copied into pairs, which the
        // expectation can compare and print.
        std::vector<std::pair<size_t, int>> runs;
        for (const cliprn::KeyColumnsRun &run : *response.key_column_runs())
            runs.emplace_back(run.first, run.key_columns);
        EXPECT_EQ(runs, c.runs) << c.document;
    }
}

// The name given holds at both levels, although "a" stands first in the parent and in the child.
// Parent and child are then both keyed by "name", so the parent's column in the child's row must
// take the list's name and becomes bd-name.
TEST(JsonInput, KeyNamesKeyTablesToo)
{
    EXPECT_EQ(read_ok(R"({"bd": [{"a": 1, "name": "sda", "children": [{"a": 2, "name": "sda1"}]}]})",
                      keyed_by({"name"}, cliprn::JsonLayout::Tables)),
              "key /show/bd/name sda\nattr /show/bd/name/a 1\n"
              "key /show/bd/name/children/name sda1\nattr /show/bd/name/children/name/bd-name sda\n"
              "attr /show/bd/name/children/name/a 2\n");
}

TEST(JsonInput, TheListNameOfARootArray)
{
    // Uses the default layout without headings, so the name replaces "entry" in the path and the
    // key keeps its member's name, "ifindex".
    cliprn::JsonReading link;
    link.list_name = "link";
    EXPECT_EQ(read_ok(R"([{"ifindex": 1}])", link), between_toggles("key /show/link/ifindex 1\n"));
    cliprn::JsonReading links;
    // The name is one step of a path. A "/" in it would read as two steps, so it becomes "_", as
    // in a member's name.
    links.list_name = "links/link";
    // The array holds a plain value, so the given name appears on a leaf, not on a key.
    EXPECT_EQ(read_ok(R"([1])", links), between_toggles("attr /show/links_link 1\n"));
}

// The member "k" keys both entries although it is true in each: no member's values differ, and "v"
// is an object, so the first member all entries have is taken. The items are then a toggle, key,
// attribute, key, attribute and a toggle.
TEST(JsonInput, EachPathAndSharedValueIsKeptOnce)
{
    JsonResponse response;
    std::string error;
    ASSERT_TRUE(read_json_document(R"([{"k": true, "v": {}}, {"k": true, "v": {}}])", "t.json",
                                   {}, &response, &error));
    // Fatal, because the indices below rely on the opening toggle being item 0 and the entries
    // starting at items 1 and 3.
    ASSERT_EQ(response.size(), 6u);  // two markers around the four items
    EXPECT_STREQ(response.path(1), "/show/entry/k");
    EXPECT_STREQ(response.path(3), "/show/entry/k");
    // value() returns a char pointer, so this compares addresses, not texts: it holds only if both
    // items point to one stored "true". The paths above are compared as text.
    EXPECT_EQ(response.value(1), response.value(3));  // "true"
    EXPECT_EQ(response.value(2), response.value(4));  // "-", an empty object
}

// Checks the last depth that is accepted, once with arrays and once with objects; the first depth
// that is refused is among the refusals below.
TEST(JsonInput, NestingUpToTheLimit)
{
    // Arrays directly inside arrays are read in place and add nothing to the path, so at any depth
    // the number ends up as a leaf of the root list, /show/entry.
    std::string deepest = std::string(cliprn::kMaxJsonDepth, '[') + "1" +
                          std::string(cliprn::kMaxJsonDepth, ']');
    EXPECT_EQ(read_ok(deepest), between_toggles("attr /show/entry 1\n"));

    // Objects, unlike arrays, add a step each, so here the path grows with the depth: as many "/a"
    // after "/show" as there are levels. This also tries a very long path.
    std::string objects;
    for (size_t i = 0; i < cliprn::kMaxJsonDepth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(cliprn::kMaxJsonDepth, '}');
    std::string path = "/show";
    for (size_t i = 0; i < cliprn::kMaxJsonDepth; ++i)
        path += "/a";
    EXPECT_EQ(read_ok(objects), between_toggles("attr " + path + " 1\n"));
}

// Each row holds one document and the exact place and words of its refusal. Lines and columns
// count from 1, and the place is the byte where reading cannot go on, or the start of the escape,
// number or value at fault.
TEST(JsonInput, EveryRefusalSaysWhatAndWhere)
{
    // Some places worked out. In the trailing comma row the comma is column 8 and the brace, found
    // where a name is due, column 9. The document cut short has nine characters, so its end is
    // column 10. With brackets alone the first one too many is the 1001st character. With an
    // object outside, its five characters are one level, so the 1000th bracket opens level 1001 at
    // column 1005. The rows with a raw NUL byte pass a length, since a plain literal would end at
    // that byte.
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
    // The file name given to the reader is put in front here, once for all rows.
    for (const Case &c : cases)
        EXPECT_EQ(read_error(c.document), "t.json:" + c.response) << c.what;
}

// A number beyond the largest double's magnitude is refused whatever its
// spelling: the exponent written, the digits before it, or both.  One
// just within, or too small for a double, is taken as written.
TEST(JsonInput, ANumberPastTheLargestDoubleIsRefused)
{
    // The size counts, not the exponent written: "10e308" and "0.01e311" are both 1e309, 310 ones
    // are about 1.1e309, and 400 nines with e-90 come to about 1e310.
    const std::string too_big[] = {
        "1e400", "2e308", "9.99e308", "10e308", "100e307", "1.7976931348623159e308",
        std::string(310, '1'), "-2e308", "0.01e311", std::string(400, '9') + "e-90",
    };
    for (const std::string &number : too_big)
        EXPECT_EQ(read_error("{\"a\":\n [" + number + "]}"),
                  "t.json:2:3: number too big (its magnitude passes 1.8e308)")
            << number;
    // The counterparts that pass: 309 ones are about 1.1e308, and "0.0001e310" is 1e306 in spite
    // of its exponent. A number too small for a double is no error, even with an exponent far
    // beyond what an integer type holds.
    const std::string within[] = {
        "1.7976931348623157e308", "-1.7976931348623158e308", std::string(309, '1'),
        "0.0001e310", "0.001e311", "1e-400", "0.00001e-99999999999999999999999", "123456789012345",
    };
    // The number must come back character for character, which would fail if it were converted to
    // a double and printed again.
    for (const std::string &number : within)
        EXPECT_EQ(read_ok("[" + number + "]"), between_toggles("attr /show/entry " + number + "\n"));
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

// The reading stops at the first byte no JSON text holds; the document
// cut after it is refused with the message of the whole one.
TEST(JsonInput, ReadingStopsAtAByteNoJsonHolds)
{
    // In most rows the byte itself is the error. In the one with a missing colon the syntax error
    // at column 6 comes before the bad byte, so that is the message both the cut and the whole
    // document must give. The last row holds no such byte, only white space after the document.
    const std::string documents[] = {
        std::string("{\"a\": 1}\0{}", 10), "{\"a\": \"x\x01y\"}  ", "[1, \x02]",
        "{\"a\": \"\xC0\x80\"}", "{\"a\" 1, \"\xFF\"}", "[\"\xF5\"]", "{\"a\": 1}\t\r\n",
    };
    for (const std::string &document : documents) {
        // The check is given a copy, so `document` stays as written for the two readings compared
        // below.
        std::string text = document;
        cliprn::JsonTextCheck check;
        size_t keep = check.check(text.data(), text.size());
        // kReadOn means that no such byte was found. Only the last document may get here; for
        // another one the expectation fails and names it.
        if (keep == cliprn::TextCheck::kReadOn) {
            EXPECT_EQ(document, "{\"a\": 1}\t\r\n");
            continue;
        }
        // `keep` is the length of the text to keep, the bad byte included. Without that byte the
        // cut document would just end early and be refused with another message.
        EXPECT_EQ(read_error(document.substr(0, keep)), read_error(document)) << document;
    }
}

// With -j no entry is keyed: each opens as an empty object of its list,
// then its leaves follow under the list's path, its key member among them;
// an empty array is kept as the empty list.
TEST(JsonInput, TheDocumentLayoutOpensEachEntryAsAListMember)
{
    // An entry's opening item is what separates it from the one before, since no key marks the
    // start. In the second row "f" comes before the list "a", and in the entry the leaf "e" before
    // the nested list "c", so that nothing read later falls into the wrong entry. "c" has two
    // entries, and the empty one is its opening item alone.
    const Case cases[] = {
        {"a root array of entries, a leaf list, an empty list",
         R"([{"ifname": "lo", "flags": ["UP"]},
             {"ifname": "eth0", "flags": ["UP", "LOWER_UP"], "addr_info": []}])",
         "attr:empty-object[] /show/entry -\nattr /show/entry/ifname lo\n"
         "attr:string[] /show/entry/flags UP\n"
         "attr:empty-object[] /show/entry -\nattr /show/entry/ifname eth0\n"
         "attr:string[] /show/entry/flags UP\nattr:string[] /show/entry/flags LOWER_UP\n"
         "attr:empty-list /show/entry/addr_info -\n"},
        {"nested lists, a leaf after a list, objects inside entries",
         R"({"a": [{"b": {"c": [{"d": 1}, {}]}, "e": 2}], "f": {}})",
         "attr:empty-object /show/f -\n"
         "attr:empty-object[] /show/a -\nattr:number /show/a/e 2\n"
         "attr:empty-object[] /show/a/b/c -\nattr:number /show/a/b/c/d 1\n"
         "attr:empty-object[] /show/a/b/c -\n"},
    };
    for (const Case &c : cases) {
        JsonResponse response;
        std::string error;
        // --key changes nothing: the document's shape is kept.
        ASSERT_TRUE(read_json_document(c.document, "t.json",
                                       keyed_by({"ifname", "d"}, cliprn::JsonLayout::Document),
                                       &response, &error))
            << error;
        // Built here and not with listed(), which leaves out the types: these lines carry them,
        // such as ":string[]" for a member of a list. A plain string has no type written.
        std::string lines;
        for (size_t i = 0; i < response.size(); ++i)
            hostkit::append_attribute_line(lines, response.kind(i) == ItemKind::Key,
                                           static_cast<int>(response.type(i)), response.path(i),
                                           response.value(i));
        // Compared as one text, so a missing opening item or a leaf out of place shows up as well
        // as a wrong type.
        EXPECT_EQ(lines, c.response) << c.what;
    }
}

// Values keep their JSON type; true, false and null are shared texts, a
// string that reads "true" is not.
TEST(JsonInput, ValuesKeepTheirType)
{
    JsonResponse response;
    std::string error;
    // The document layout keeps the empty list as an item and adds no toggles, so the items can be
    // counted straight from the text: seven members, four elements of "m", and "brief" make
    // twelve.
    ASSERT_TRUE(read_json_document(
        R"({"n": -1.5e3, "t": true, "f": false, "z": null, "s": "true", "o": {}, "l": [],
            "m": ["a", 1, true, null], "brief": {}})",
        "t.json", keyed_by({}, cliprn::JsonLayout::Document), &response, &error));
    using cliprn::ValueType;
    using hostkit::list_member;
    // In item order. The elements of "m" are items 7 to 10 and have the list form of their own
    // type, so a list may mix types.
    const ValueType types[] = {ValueType::Number,
                               ValueType::Boolean,
                               ValueType::Boolean,
                               ValueType::Null,
                               ValueType::String,
                               ValueType::EmptyObject,
                               ValueType::EmptyList,
                               list_member(ValueType::String),
                               list_member(ValueType::Number),
                               list_member(ValueType::Boolean),
                               list_member(ValueType::Null),
                               ValueType::EmptyObject};
    // Fatal, so that the loop and the checks below do not ask for an item past the end.
    ASSERT_EQ(response.size(), std::size(types));
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(response.type(i), types[i]) << response.path(i);
    // Item 11 keeps the type of an empty object although its text is not the usual "-": type and
    // text are independent.
    EXPECT_STREQ(response.value(11), "keyword");  // a brief still chooses the tables
    EXPECT_STREQ(response.value(0), "-1.5e3");
    // The same text as item 1, the boolean; only the type tells them apart.
    EXPECT_STREQ(response.value(4), "true");
}

// A NUL byte anywhere is refused, but it must not hide a mistake that comes before it.
TEST(JsonInput, AnErrorBeforeANulByteIsTheOneReported)
{
    // The length of 8 takes in the NUL byte at column 8; the missing colon is noticed at column 6
    // and is the one named.
    EXPECT_EQ(read_error(std::string("{\"a\" 1}\0", 8)), "t.json:1:6: expected ':' after the member name");
}

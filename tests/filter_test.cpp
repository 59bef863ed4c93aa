// The filter: entries kept or dropped by their values, the same in every
// view and through both interfaces; the expression's errors; a cancel and
// a write error during a held entry; entries written as they end; a
// filter replaced during a call.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "cli_print.h"
#include "cli_printer.h"
#include "printer_host.h"
#include "test_host.h"

using printerhost::kTypedHost;
using printerhost::Printer;
using printerhost::ScriptHost;
using testhost::Item;
using testhost::Response;

namespace {

// Every view: a filtered response must print what its kept entries print
// unfiltered in each of them.
constexpr int kViews[] = {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON, CLI_VIEW_CSV};

const std::string kDisk = "/show/blockdevices/blockdevice";
const std::string kPart = kDisk + "/children/blockdevice";
const std::string kRoute = "/show/routes/route";
const std::string kHop = kRoute + "/nexthop";

// Disks with partitions, and a drive without, as lsblk lists them.
Response disks()
{
    Response r;
    r.key(kDisk, "sda").item(kDisk + "/type", "disk").item(kDisk + "/size", "931.5G");
    r.key(kPart, "sda1").item(kPart + "/type", "part").item(kPart + "/size", "512M");
    r.key(kPart, "sda2").item(kPart + "/type", "part").item(kPart + "/size", "931G");
    r.item(kDisk + "/model", "WDC");  // the disk's own, after its partitions
    r.key(kDisk, "sdb").item(kDisk + "/type", "disk").item(kDisk + "/size", "64G");
    // A list of scalars: one item in the listing, one array in JSON.
    r.item(kDisk + "/mountpoints", "/", CLI_VALUE_ARRAY)
        .item(kDisk + "/mountpoints", "/boot", CLI_VALUE_ARRAY);
    r.key(kPart, "sdb1").item(kPart + "/type", "part").item(kPart + "/size", "64G");
    r.key(kDisk, "sr0").item(kDisk + "/type", "rom").toggle_layout().item(kDisk + "/size", "1024M");
    return r;
}

// Routes whose next hops alone name an interface; a count outside every
// list.
Response routes()
{
    Response r;
    r.item("/show/routes/count", "3");
    r.key(kRoute, "10.0.0.0/8").item(kRoute + "/protocol", "static");
    r.key(kHop, "hop-a").item(kHop + "/interface", "eth0").item(kHop + "/weight", "1");
    r.key(kHop, "hop-b").item(kHop + "/interface", "eth1").item(kHop + "/weight", "2");
    r.key(kRoute, "192.0.2.0/24").item(kRoute + "/protocol", "kernel");
    r.key(kHop, "hop-c").item(kHop + "/interface", "eth1");
    r.key(kRoute, "default").item(kRoute + "/protocol", "dhcp").item(kRoute + "/metric", "100");
    return r;
}

bool inside(const std::string &path, const std::string &entry)
{
    return path.size() > entry.size() && path.compare(0, entry.size(), entry) == 0 &&
           path[entry.size()] == '/';
}

// `rsp` with only the entries keyed by `kept` (each key value is unique in
// the fixtures): a dropped entry takes what follows inside its path with
// it, but for the toggle markers.
Response only(const Response &rsp, const std::set<std::string> &kept)
{
    Response out;
    std::string dropping;  // the path of the entry being dropped, if any
    for (size_t i = 0; i < rsp.size(); i++) {
        const Item &item = rsp.items()[i];
        if (item.is_marker) {
            if (dropping.empty() || item.id != CLI_ATTR_NEWLINE)
                out.add(item);
            continue;
        }
        if (!dropping.empty() && inside(item.path, dropping))
            continue;
        dropping.clear();
        if (item.is_key && !kept.count(item.value)) {
            dropping = item.path;
            continue;
        }
        out.add(item);
    }
    return out;
}

struct KeptCase {
    const char *filter;
    Response (*response)();
    std::set<std::string> kept;
};

const KeptCase kKeptCases[] = {
    // The disks' list holds every name: partitions go with their disk.
    {"type == disk", disks, {"sda", "sda1", "sda2", "sdb", "sdb1"}},
    {"type == disk and size > 100G", disks, {"sda", "sda1", "sda2"}},
    {"size <= 64G", disks, {"sdb", "sdb1", "sr0"}},  // 1024M is 1.024G
    {"size >= 1G and size < 100G", disks, {"sdb", "sdb1", "sr0"}},
    {"not (type == disk)", disks, {"sr0"}},
    {"TYPE != 'disk' or blockdevice =~ \"^sd[a]$\"", disks, {"sda", "sda1", "sda2", "sr0"}},
    {"model == WDC", disks, {"sda", "sda1", "sda2"}},  // sdb has none: decided with it missing
    // Only the next hops have an interface: a route is kept with the
    // hops chosen.
    {"interface == eth0", routes, {"10.0.0.0/8", "hop-a"}},
    {"interface != eth0", routes, {"10.0.0.0/8", "hop-b", "192.0.2.0/24", "hop-c", "default"}},
    {"interface =~ eth and weight > 1", routes, {"10.0.0.0/8", "hop-b"}},
    {"protocol == dhcp or protocol == kernel", routes, {"192.0.2.0/24", "hop-c", "default"}},
    // A name no entry has: only != and !~ hold.
    {"speed !~ 1", routes, {"10.0.0.0/8", "hop-a", "hop-b", "192.0.2.0/24", "hop-c", "default"}},
    {"speed == 1", routes, {}},
};

TEST(Filter, KeepsTheSameEntriesInEveryView)
{
    for (const KeptCase &c : kKeptCases) {
        Response rsp = c.response();
        Response expected = only(rsp, c.kept);
        for (int view : kViews) {
            Printer plain;
            std::string want = plain.show(view, expected, nullptr, kTypedHost);
            Printer filtered;
            ASSERT_EQ(cli_printer_set_filter(filtered.p, c.filter), 0) << c.filter;
            EXPECT_STREQ(cli_printer_filter_error(filtered.p), "");
            int result = -1;
            EXPECT_EQ(filtered.show(view, rsp, &result, kTypedHost), want)
                << c.filter << " in view " << view;
            EXPECT_EQ(result, 0);
        }
    }
}

TEST(Filter, OriginalDriversFilterAsThePrinterDoes)
{
    Response rsp = routes();
    ASSERT_EQ(cli_print_set_filter("interface == eth0"), 0);
    std::string plain = testhost::show_plain(rsp);
    std::string table = testhost::show_table(rsp);
    std::string json = testhost::show_json(rsp);
    ASSERT_EQ(cli_print_set_filter(nullptr), 0);
    Response expected = only(rsp, {"10.0.0.0/8", "hop-a"});
    EXPECT_EQ(plain, testhost::show_plain(expected));
    EXPECT_EQ(table, testhost::show_table(expected));
    EXPECT_EQ(json, testhost::show_json(expected));
    EXPECT_NE(plain, testhost::show_plain(rsp));  // removed: everything again
}

TEST(Filter, RefusesWhatDoesNotParseWithItsPosition)
{
    struct Bad {
        const char *filter;
        const char *error;
    };
    const Bad bad[] = {
        {"type disk", "at character 6: expected a comparison operator (==, !=, <, <=, >, >=, =~, "
                      "!~), found \"disk\""},
        {"type ==", "at character 8: expected a value after ==, found the end"},
        {"(a == 1 or b == 2", "at character 18: expected \")\", \"and\" or \"or\", found the end"},
        {"a == 1 b == 2", "at character 8: expected \"and\", \"or\" or the end, found \"b\""},
        {"a == 1)", "at character 7: expected \"and\", \"or\" or the end, found \")\""},
        {"a = 1", "at character 3: expected a comparison operator (==, !=, <, <=, >, >=, =~, !~), "
                  "found \"=\""},
        {"and == 1", "at character 1: expected an attribute name, \"not\" or \"(\", found \"and\""},
        {"not", "at character 4: expected an attribute name, \"not\" or \"(\", found the end"},
        {"a == 'x", "at character 6: expected a closing quote (') for the text that starts here"},
        {"n\xc3\xa4me == 1 or", "at character 13: expected an attribute name, \"not\" or \"(\", "
                                "found the end"},
        {"a =~ \"(\"", "at character 6: expected a regular expression ("},
        {"   ", "at character 4: expected an attribute name, \"not\" or \"(\", found the end"},
    };
    Printer p;
    ASSERT_EQ(cli_printer_set_filter(p.p, "interface == eth0"), 0);
    for (const Bad &b : bad) {
        EXPECT_EQ(cli_printer_set_filter(p.p, b.filter), -1) << b.filter;
        EXPECT_EQ(std::string(cli_printer_filter_error(p.p)).rfind(b.error, 0), 0u)
            << b.filter << ": " << cli_printer_filter_error(p.p);
        EXPECT_EQ(cli_print_set_filter(b.filter), -1);
        EXPECT_STREQ(cli_print_filter_error(), cli_printer_filter_error(p.p));
    }
    // The previous filter stays.
    Response rsp = routes();
    EXPECT_EQ(p.show(CLI_VIEW_LISTING, rsp), Printer().show(CLI_VIEW_LISTING, only(rsp, {"10.0.0.0/8", "hop-a"})));
    EXPECT_EQ(testhost::show_plain(rsp), Printer().show(CLI_VIEW_LISTING, rsp));
    ASSERT_EQ(cli_print_set_filter(""), 0);
    EXPECT_STREQ(cli_print_filter_error(), "");
    EXPECT_EQ(cli_printer_set_filter(nullptr, "a == 1"), -1);
    EXPECT_STREQ(cli_printer_filter_error(nullptr), "");
}

TEST(Filter, LimitsNestingAndNames)
{
    std::string deep(64, '(');
    deep += "a == 1" + std::string(64, ')');
    Printer p;
    EXPECT_EQ(cli_printer_set_filter(p.p, deep.c_str()), -1);
    EXPECT_STREQ(cli_printer_filter_error(p.p),
                 "at character 65: expected no more than 64 levels of parentheses and \"not\"");
    EXPECT_EQ(cli_printer_set_filter(p.p, deep.substr(1, deep.size() - 2).c_str()), 0);
    std::string many;
    for (int i = 0; i <= 64; i++)
        many += (i ? " or n" : "n") + std::to_string(i) + " == 1";
    EXPECT_EQ(cli_printer_set_filter(p.p, many.c_str()), -1);
    EXPECT_NE(std::string(cli_printer_filter_error(p.p)).find("no more than 64 names"),
              std::string::npos);
}

TEST(Filter, CancelAndWriteErrorStopAtOnce)
{
    Response rsp = disks();
    Printer p;
    ASSERT_EQ(cli_printer_set_filter(p.p, "type != rom"), 0);  // held to each entry's end
    ScriptHost h;
    h.cancel_after = 3;  // inside the first disk, while it is held
    int result = 0;
    EXPECT_EQ(p.show(CLI_VIEW_LISTING, rsp, &result, kTypedHost, &h), "");
    EXPECT_EQ(result, ECANCELED);
    EXPECT_EQ(h.next, 3u);

    ScriptHost w;
    p.out.fail_at = 1;
    EXPECT_EQ(p.show(CLI_VIEW_LISTING, rsp, &result, kTypedHost, &w), "");
    EXPECT_EQ(result, EPIPE);
    EXPECT_LT(w.next, rsp.size());  // the rest is not read
}

// An entry is held until it is decided: to its end, or, when no more
// values can undo the expression (no negation), until it holds.
TEST(Filter, WritesEachEntryOnceDecided)
{
    struct Case {
        const char *filter;
        const char *written;      // by the time sr0's key is read
        const char *not_written;
    };
    const Case cases[] = {
        {"type != rom", "blockdevice sda\n", "sdb"},  // sdb ends at sr0's key
        {"type == disk", "blockdevice sdb1\n", "sr0"},  // sdb kept at its type
    };
    Response rsp = disks();
    for (const Case &c : cases) {
        Printer p;
        ASSERT_EQ(cli_printer_set_filter(p.p, c.filter), 0);
        ScriptHost h;
        std::string written_at_sr0;
        h.inside_value = [&] {
            if (h.next > 0 && rsp.items()[h.next - 1].value == "sr0")
                written_at_sr0 = p.out.text;
        };
        std::string all = p.show(CLI_VIEW_LISTING, rsp, nullptr, kTypedHost, &h);
        EXPECT_NE(written_at_sr0.find(c.written), std::string::npos) << c.filter << written_at_sr0;
        EXPECT_EQ(written_at_sr0.find(c.not_written), std::string::npos) << c.filter << written_at_sr0;
        EXPECT_EQ(all, Printer().show(CLI_VIEW_LISTING,
                                      only(rsp, {"sda", "sda1", "sda2", "sdb", "sdb1"}), nullptr,
                                      kTypedHost));
    }
}

// Entries opened by list members that are empty objects (a document's
// entries without keys, as cliprn -j reads them) are chosen as keyed ones.
TEST(Filter, ChoosesKeylessEntriesInTheDocumentViews)
{
    const std::string link = "/show/links/link";
    auto entry = [&](Response &r, const char *name, const char *mtu) {
        r.item(link, "-", CLI_VALUE_ARRAY | CLI_VALUE_EMPTY_OBJECT)
            .item(link + "/name", name)
            .item(link + "/mtu", mtu, CLI_VALUE_NUMBER);
    };
    Response rsp, kept;
    rsp.item("/show/host", "r1");
    kept.item("/show/host", "r1");
    entry(rsp, "a", "1500");
    entry(rsp, "b", "9000");
    entry(kept, "b", "9000");
    entry(rsp, "c", "1400");
    for (int view : {CLI_VIEW_JSON, CLI_VIEW_XML, CLI_VIEW_JSON_LINES}) {
        Printer filtered;
        ASSERT_EQ(cli_printer_set_filter(filtered.p, "mtu > 1500"), 0);
        EXPECT_EQ(filtered.show(view, rsp, nullptr, kTypedHost),
                  Printer().show(view, kept, nullptr, kTypedHost))
            << "in view " << view;
    }
}

TEST(Filter, ReplacedDuringACallTakesEffectAtTheNext)
{
    Response rsp = routes();
    Printer p;
    ASSERT_EQ(cli_printer_set_filter(p.p, "interface == eth0"), 0);
    ScriptHost h;
    h.inside_value = [&] { cli_printer_set_filter(p.p, "protocol == dhcp"); };
    std::string during = p.show(CLI_VIEW_JSON, rsp, nullptr, kTypedHost, &h);
    EXPECT_EQ(during, Printer().show(CLI_VIEW_JSON, only(rsp, {"10.0.0.0/8", "hop-a"}), nullptr, kTypedHost));
    EXPECT_EQ(p.show(CLI_VIEW_JSON, rsp, nullptr, kTypedHost),
              Printer().show(CLI_VIEW_JSON, only(rsp, {"default"}), nullptr, kTypedHost));
}

}  // namespace

/*
 * Builds deterministic CLI responses as workloads, each with two ways to print it: show(), which
 * hands the linked response to a benchhost call, and print_by_hand(), which writes the same
 * content straight from the values with printf. A constructor registers its paths, adds values in
 * serving order while drawing from a seeded Sequence, and calls link() last, because the response
 * is given pointers into the stored strings. The baselines find values by position, so the order
 * of the add() calls, the path indexes and the field numbers in the printf calls must change
 * together. Tables share one hand-written layout routine, while ShellTable has its own faster one.
 */
#include "workloads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utf8proc.h>

namespace bench {
namespace {

// Value that stands for an unknown one. The text baselines show it as a dash through shown(),
// while the JSON and XML baselines compare against it and write a null form instead.
constexpr const char *kUnknown = "null:unknown-val";

// What the shell displays for a value it holds: its own "unknown" text
// shows as the placeholder.
const char *shown(const std::string &v)
{
    // The first-character test spares most values the full comparison. It holds for an empty
    // string too, where v[0] is the terminating zero. The result may point into `v`, so it must
    // not outlive that string.
    return v[0] == 'n' && v == kUnknown ? "-" : v.c_str();
}

// A cheap deterministic sequence, so that every run serves the same bytes.
struct Sequence {
    // The seed, given by each constructor (42 for the listing, 7 for the brief table). Adding,
    // removing or reordering a draw changes the values drawn after it in the same workload.
    unsigned long long state;
    unsigned long long next()
    {
        // The product wraps modulo 2 to the 64th, which is well defined for unsigned arithmetic.
        // The shift keeps the upper 31 bits, so a result is at most 2147483647; the field widths
        // given to digits() depend on that limit.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    // Result from 0 to n - 1; `n` must not be zero. Each call advances the state once, whatever
    // `n` is.
    unsigned long long below(unsigned long long n) { return next() % n; }
};

// Numbers 48 ports to a slot: i = 100 gives slot 2, port 4, so "ge-2/0/4". Distinct indexes give
// distinct names.
std::string interface_name(size_t i)
{
    return "ge-" + std::to_string(i / 48) + "/0/" + std::to_string(i % 48);
}

// Pads with zeros on the left to at least `width` digits but doesn't cut a longer number: 7 at
// width 3 is "007", 1234 stays "1234". A fixed length needs a value known to fit. The buffer is
// ample for the 20 digits of a 64-bit number as long as `width` stays below its size.
std::string digits(unsigned long long v, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llu", width, v);
    return buf;
}

// Text of exactly `len` characters: `text` repeated and cut.
std::string sized(const std::string &text, size_t len)
{
    // `text` must not be empty when `len` is above zero, or the loop would not end. Whole copies
    // are appended past the target and then cut: "ab" at length 5 grows to "ababab" and is cut to
    // "ababa". A `text` longer than `len` is cut as well.
    std::string s;
    while (s.size() < len)
        s += text;
    s.resize(len);
    return s;
}

// The terminal columns of UTF-8 text, as a shell that lines up UTF-8 by
// hand would count them.
size_t columns_of(const char *text)
{
    // Decodes one code point at a time and adds its width: 2 for a wide CJK character, 0 for a
    // combining accent, so the result can be smaller than the number of characters. The length -1
    // tells utf8proc to rely on the terminating zero.
    size_t columns = 0;
    const auto *s = reinterpret_cast<const utf8proc_uint8_t *>(text);
    while (*s) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t len = utf8proc_iterate(s, -1, &cp);
        if (len <= 0) {
            // A byte that doesn't decode counts as one column and is stepped over alone, so the
            // loop moves on after invalid input and decoding resumes at the next byte.
            columns++;
            s++;
            continue;
        }
        columns += static_cast<size_t>(utf8proc_charwidth(cp));
        s += len;
    }
    return columns;
}

// Mixed text of exactly `columns` terminal columns, from a sample of
// accented Latin, CJK and a combining accent, ended with ASCII where a
// wide character would not fit.
std::string sized_mixed(const std::string &label, size_t columns)
{
    static const char *const kPieces[] = {
        "ZuÌrich ", "ä¸æµ· ", "GenÃ¨ve ", "cafÃ© ",
        "æ±äº¬ ", "MÃ¼nchen ", "SÃ£o Paulo ",
    };
    // The label is kept whole and text is only added after it, so its own width, wide characters
    // included, is measured first and counts towards the target.
    std::string s = label;
    size_t used = columns_of(s.c_str());
    // Goes round the samples in order, starting again at the first after the last. The loop ends
    // as soon as the target column is reached, even in the middle of a piece.
    for (size_t k = 0; used < columns; k++) {
        const char *piece = kPieces[k % (sizeof kPieces / sizeof kPieces[0])];
        // Character by character, so that the text ends on the column.
        const auto *p = reinterpret_cast<const utf8proc_uint8_t *>(piece);
        while (*p && used < columns) {
            utf8proc_int32_t cp = 0;
            utf8proc_ssize_t len = utf8proc_iterate(p, -1, &cp);
            size_t w = static_cast<size_t>(utf8proc_charwidth(cp));
            // A character two columns wide doesn't fit when one column is left. With 39 of 40
            // used, 39 + 2 exceeds 40, so a space fills the last column and both loops end.
            if (used + w > columns) {
                s += ' ';
                used++;
                break;
            }
            // Appends the bytes of the whole character, so that the text is not cut inside a UTF-8
            // sequence. A combining accent adds bytes but no columns.
            s.append(reinterpret_cast<const char *>(p), static_cast<size_t>(len));
            used += w;
            p += len;
        }
    }
    return s;
}

// Builds the response from the paths and values once all are generated
// (the strings no longer move then).
class Generated : public Workload {
protected:
    // Returns the index of the path, not a pointer, since a later add_path() can reallocate the
    // vector. Several constructors use literal indexes, which hold only while their paths are
    // added in the same order.
    size_t add_path(const char *path)
    {
        paths_.emplace_back(path);
        return paths_.size() - 1;
    }
    // Appends to both vectors, so values_[i] and order_[i] describe the same attribute. link()
    // relies on that pairing, and the baselines rely on the order in which the values arrive.
    void add(size_t path, std::string value, bool is_key)
    {
        values_.push_back(std::move(value));
        order_.push_back(Served{path, is_key});
    }
    // Must run once, after the last add(): a string that moved later, as when its vector grows,
    // could leave the response with a dangling pointer, because short strings keep their
    // characters inside the string object itself. The serving order is needed only here, so its
    // memory is given up afterwards.
    void link()
    {
        for (size_t i = 0; i < order_.size(); i++)
            rsp_.add(paths_[order_[i].path].data(), values_[i].data(), order_[i].is_key);
        order_.clear();
        order_.shrink_to_fit();
    }

private:
    // An attribute waiting for link(): the index of its path, which many attributes share, and
    // whether it is a key.
    struct Served {
        size_t path;
        bool is_key;
    };
    std::vector<Served> order_;
};

/* ---- show interfaces ----------------------------------------------------- */

// The fields of one interface entry, in the order the host serves them.
// Their values are sized so that every entry breaks into the same lines:
// the printf calls of print_by_hand are what a shell would write for it.
const struct {
    // The position of a path in this array is its index in paths_, the field number given to
    // item() and the offset in an entry's values. Inserting a field therefore means renumbering
    // add_entry() and the baselines of the listing, JSON, XML and JSON Lines.
    const char *path;
    bool is_key;
} kInterfaceFields[] = {
    {"/show/interfaces/interface", true},
    {"/show/interfaces/interface/description", false},
    {"/show/interfaces/interface/admin-status", false},
    {"/show/interfaces/interface/oper-status", false},
    {"/show/interfaces/interface/speed", false},
    {"/show/interfaces/interface/mtu", false},
    {"/show/interfaces/interface/mac-address", false},
    {"/show/interfaces/interface/duplex", false},
    {"/show/interfaces/interface/link-mode", false},
    {"/show/interfaces/interface/statistics/in-octets", false},
    {"/show/interfaces/interface/statistics/out-octets", false},
    {"/show/interfaces/interface/statistics/in-packets", false},
    {"/show/interfaces/interface/statistics/out-packets", false},
    {"/show/interfaces/interface/statistics/in-errors", false},
    {"/show/interfaces/interface/statistics/out-errors", false},
    {"/show/interfaces/interface/statistics/in-drops", false},
    {"/show/interfaces/interface/statistics/out-drops", false},
    {"/show/interfaces/interface/statistics/carrier-transitions", false},
    {"/show/interfaces/interface/flags", false},
    {"/show/interfaces/interface/unit", true},
    {"/show/interfaces/interface/unit/address", false},
    {"/show/interfaces/interface/unit/vlan-id", false},
    {"/show/interfaces/interface/unit/family", false},
    {"/show/interfaces/interface/unit/mtu", false},
    {"/show/interfaces/interface/unit/state", false},
};
// 25 fields, and so the distance in values_ from one entry to the next.
constexpr size_t kInterfaceFieldCount = sizeof kInterfaceFields / sizeof kInterfaceFields[0];

// Holds the interface data for four output forms: the JSON, XML and JSON Lines workloads inherit
// the generated response and replace only show() and print_by_hand(). Because of that, entry e
// begins at values_[e * kInterfaceFieldCount] in all four.
class Listing : public Generated {
public:
    // `wide`: the baseline of the listing at the widest screen (1000
    // columns), where the items of each key join into one line.
    explicit Listing(size_t attributes, bool mixed = false, bool wide = false)
        : mixed_(mixed), wide_(wide)
    {
        for (const auto &f : kInterfaceFields)
            add_path(f.path);
        // Only whole entries are generated and the remainder is dropped: a request for 60
        // attributes gives 2 entries, so attributes_ becomes 50. Fewer than 25 give an empty
        // response.
        entries_ = attributes / kInterfaceFieldCount;
        attributes_ = entries_ * kInterfaceFieldCount;
        values_.reserve(attributes_);
        Sequence seq{42};
        for (size_t i = 0; i < entries_; i++)
            add_entry(i, seq);
        // Comes after the last entry, when both paths_ and values_ have reached their final size.
        link();
    }

    // Makes the same call whether wide_ is set or not; the flag changes only the baseline.
    void show() const override { benchhost::show_plain(rsp_); }

    void print_by_hand() const override
    {
        if (wide_) {
            print_wide_by_hand();
            return;
        }
        // Lines after a heading start with their own newline instead of ending with one. An entry
        // thus leaves its last line open, and the two newlines before the next heading close it
        // and add a blank line; the final printf does the same for the last entry.
        for (size_t e = 0; e < entries_; e++) {
            const std::string *v = &values_[e * kInterfaceFieldCount];
            std::printf(e == 0 ? "\ninterface %s\n" : "\n\ninterface %s\n", v[0].c_str());
            std::printf("  description is %s", v[1].c_str());
            std::printf("\n  admin-status is %s, oper-status is %s, speed is %s, mtu is %s",
                        v[2].c_str(), v[3].c_str(), v[4].c_str(), v[5].c_str());
            // Field 7, the duplex mode, is the only one add_entry() ever sets to the unknown
            // value, so it is the only one that goes through shown().
            std::printf("\n  mac-address is %s, duplex is %s, link-mode is %s", v[6].c_str(),
                        shown(v[7]), v[8].c_str());
            std::printf("\n  in-octets is %s, out-octets is %s", v[9].c_str(), v[10].c_str());
            std::printf("\n  in-packets is %s, out-packets is %s, in-errors is %s",
                        v[11].c_str(), v[12].c_str(), v[13].c_str());
            std::printf("\n  out-errors is %s, in-drops is %s, out-drops is %s, "
                        "carrier-transitions is %s",
                        v[14].c_str(), v[15].c_str(), v[16].c_str(), v[17].c_str());
            std::printf("\n  flags is %s", v[18].c_str());
            std::printf("\n  unit %s\n", v[19].c_str());
            std::printf("    address is %s, vlan-id is %s, family is %s, mtu is %s",
                        v[20].c_str(), v[21].c_str(), v[22].c_str(), v[23].c_str());
            std::printf("\n    state is %s", v[24].c_str());
        }
        std::printf("\n\n");
    }

private:
    // Keeps the headings and line starts of the normal layout but joins the items under each key
    // with commas. An entry takes four lines: the interface, its 18 items, the unit, and the
    // unit's 5 items.
    void print_wide_by_hand() const
    {
        for (size_t e = 0; e < entries_; e++) {
            const std::string *v = &values_[e * kInterfaceFieldCount];
            std::printf(e == 0 ? "\ninterface %s\n" : "\n\ninterface %s\n", v[0].c_str());
            std::printf("  description is %s, admin-status is %s, oper-status is %s, speed is %s, "
                        "mtu is %s, mac-address is %s, duplex is %s, link-mode is %s",
                        v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(), v[5].c_str(),
                        v[6].c_str(), shown(v[7]), v[8].c_str());
            std::printf(", in-octets is %s, out-octets is %s, in-packets is %s, out-packets is %s, "
                        "in-errors is %s, out-errors is %s, in-drops is %s, out-drops is %s",
                        v[9].c_str(), v[10].c_str(), v[11].c_str(), v[12].c_str(),
                        v[13].c_str(), v[14].c_str(), v[15].c_str(), v[16].c_str());
            std::printf(", carrier-transitions is %s, flags is %s", v[17].c_str(), v[18].c_str());
            std::printf("\n  unit %s\n", v[19].c_str());
            std::printf("    address is %s, vlan-id is %s, family is %s, mtu is %s, state is %s",
                        v[20].c_str(), v[21].c_str(), v[22].c_str(), v[23].c_str(),
                        v[24].c_str());
        }
        std::printf("\n\n");
    }

    // Adds the 25 values of one entry. They must be added in field order 0 to 24 with none left
    // out, since readers find a field by its offset from the start of the entry.
    void add_entry(size_t i, Sequence &seq)
    {
        // Takes the key flag from the field table, so that the flag and the path can't disagree.
        // The field number doubles as the path index because the constructor added the paths in
        // table order.
        auto item = [&](size_t field, std::string value) {
            add(field, std::move(value), kInterfaceFields[field].is_key);
        };
        // One draw decides the admin, operational and unit states together, so the three agree
        // within an entry. About one interface in five is down.
        bool down = seq.below(5) == 0;
        item(0, interface_name(i));
        // A description either fits the terminal or folds once; either way
        // no item joins it.  Mixed text has as many columns as ASCII would.
        auto description = [&](const std::string &label, size_t columns) {
            return mixed_ ? sized_mixed(label, columns) : sized(label, columns);
        };
        // Every tenth entry, starting with i = 9, gets a long description of 118 to 141 columns;
        // the others get 40 to 63. The mixed and the ASCII form make the same draw here, so the
        // values after it are the same in both workloads.
        if (i % 10 == 9)
            item(1, description("Aggregated uplink to the core routers of building " +
                                    std::to_string(i) + ", ",
                                118 + seq.below(24)));
        else
            item(1, description("Access port " + std::to_string(i) + " to rack switch ",
                                40 + seq.below(24)));
        item(2, down ? "down" : "up");
        item(3, down ? "down" : "up");
        item(4, seq.below(2) ? "10000" : "1000");
        item(5, seq.below(3) ? "1500" : "9192");
        // Two digits for each drawn byte, so the address is 17 characters long in every entry.
        item(6, "00:1b:21:" + digits(seq.below(100), 2) + ":" + digits(seq.below(100), 2) +
                    ":" + digits(seq.below(100), 2));
        // Entries 3, 10, 17 and so on hold the unknown value, and for these no number is drawn.
        // The others are "half" about one time in nine.
        item(7, i % 7 == 3 ? kUnknown : seq.below(9) ? "full" : "half");
        item(8, "auto");
        // A draw is at most 2147483647, so a thousand times that has at most 13 digits, and
        // padding makes the length exactly 13. The packet counters below fit 10 digits in the same
        // way. Fixed lengths keep the line breaks equal in every entry.
        item(9, digits(seq.next() * 1000, 13));
        item(10, digits(seq.next() * 1000, 13));
        item(11, digits(seq.next(), 10));
        item(12, digits(seq.next(), 10));
        item(13, std::to_string(seq.below(10)));
        item(14, std::to_string(seq.below(10)));
        item(15, std::to_string(seq.below(10)));
        item(16, std::to_string(seq.below(10)));
        item(17, std::to_string(seq.below(100)));
        // Exactly 120 characters, the same in every entry; the baseline gives this item a line of
        // its own.
        item(18, sized("up broadcast running multicast lower-up promiscuous-off ", 120));
        item(19, std::to_string(seq.below(4)));
        item(20, "10." + std::to_string(seq.below(256)) + "." + std::to_string(seq.below(256)) +
                     "." + std::to_string(seq.below(256)) + "/24");
        // From 1 to 4094, the VLAN identifiers usable under 802.1Q, where 0 and 4095 are reserved.
        item(21, std::to_string(1 + seq.below(4094)));
        item(22, "inet");
        item(23, "1500");
        item(24, down ? "down" : "up");
    }

protected:
    // The number of complete entries, and the loop bound of the baselines in this class and those
    // derived from it.
    size_t entries_ = 0;
    bool mixed_;
    bool wide_;
};

// The same response as a JSON document.  The hand-written baseline knows
// that no value needs an escape, as a shell printing its own JSON would.
class JsonListing : public Listing {
public:
    using Listing::Listing;

    // Gets the response Listing built; nothing about the data differs from the plain listing.
    void show() const override { benchhost::show_json(rsp_); }

    void print_by_hand() const override
    {
        std::printf("{\n  \"interfaces\": {\n    \"interface\": [");
        for (size_t e = 0; e < entries_; e++) {
            const std::string *v = &values_[e * kInterfaceFieldCount];
            // The comma is written before each entry except the first, so none is left after the
            // last one.
            std::printf(e == 0 ? "\n" : ",\n");
            std::printf("      {\n        \"interface\": \"%s\",\n", v[0].c_str());
            std::printf("        \"description\": \"%s\",\n", v[1].c_str());
            std::printf("        \"admin-status\": \"%s\",\n", v[2].c_str());
            std::printf("        \"oper-status\": \"%s\",\n", v[3].c_str());
            std::printf("        \"speed\": \"%s\",\n", v[4].c_str());
            std::printf("        \"mtu\": \"%s\",\n", v[5].c_str());
            std::printf("        \"mac-address\": \"%s\",\n", v[6].c_str());
            // An unknown value becomes a bare JSON null, without quotes. Only the duplex field is
            // tested, since no other field is generated as unknown.
            if (v[7] == kUnknown)
                std::printf("        \"duplex\": null,\n");
            else
                std::printf("        \"duplex\": \"%s\",\n", v[7].c_str());
            std::printf("        \"link-mode\": \"%s\",\n", v[8].c_str());
            // Fields 9 to 17 lie under "statistics" in their paths, so they go in a nested object.
            // Field 17 is its last member: it is written without a comma and closes the object
            // before the flags.
            std::printf("        \"statistics\": {\n");
            std::printf("          \"in-octets\": \"%s\",\n", v[9].c_str());
            std::printf("          \"out-octets\": \"%s\",\n", v[10].c_str());
            std::printf("          \"in-packets\": \"%s\",\n", v[11].c_str());
            std::printf("          \"out-packets\": \"%s\",\n", v[12].c_str());
            std::printf("          \"in-errors\": \"%s\",\n", v[13].c_str());
            std::printf("          \"out-errors\": \"%s\",\n", v[14].c_str());
            std::printf("          \"in-drops\": \"%s\",\n", v[15].c_str());
            std::printf("          \"out-drops\": \"%s\",\n", v[16].c_str());
            std::printf("          \"carrier-transitions\": \"%s\"\n        },\n", v[17].c_str());
            std::printf("        \"flags\": \"%s\",\n", v[18].c_str());
            std::printf("        \"unit\": [\n          {\n            \"unit\": \"%s\",\n",
                        v[19].c_str());
            std::printf("            \"address\": \"%s\",\n", v[20].c_str());
            std::printf("            \"vlan-id\": \"%s\",\n", v[21].c_str());
            std::printf("            \"family\": \"%s\",\n", v[22].c_str());
            std::printf("            \"mtu\": \"%s\",\n", v[23].c_str());
            std::printf("            \"state\": \"%s\"\n          }\n        ]\n      }", v[24].c_str());
        }
        // With no entries the bracket closes on the line where it was opened, which gives an empty
        // array; otherwise it goes on a line of its own.
        std::printf(entries_ == 0 ? "]\n  }\n}\n" : "\n    ]\n  }\n}\n");
    }
};

// The same response as an XML document, the same baseline's way.
class XmlListing : public Listing {
public:
    using Listing::Listing;

    void show() const override { benchhost::show_xml(rsp_); }

    void print_by_hand() const override
    {
        // Element names by field number, in the order of kInterfaceFields. "mtu" appears twice, at
        // 5 for the interface and at 23 for its unit, which is why names are looked up by
        // position.
        static const char *const kNames[] = {
            "interface", "description", "admin-status", "oper-status", "speed", "mtu",
            "mac-address", "duplex", "link-mode", "in-octets", "out-octets", "in-packets",
            "out-packets", "in-errors", "out-errors", "in-drops", "out-drops",
            "carrier-transitions", "flags", "unit", "address", "vlan-id", "family", "mtu",
            "state"};
        std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n  <interfaces>");
        for (size_t e = 0; e < entries_; e++) {
            const std::string *v = &values_[e * kInterfaceFieldCount];
            // Writes one field on a new line at the given indent. An unknown value becomes an
            // empty element with a type attribute of "null". Values are written unescaped, which
            // works because the generated texts contain no character that is special in XML.
            auto element = [&](size_t f, const char *indent) {
                if (v[f] == kUnknown)
                    std::printf("\n%s<%s type=\"null\"/>", indent, kNames[f]);
                else
                    std::printf("\n%s<%s>%s</%s>", indent, kNames[f], v[f].c_str(), kNames[f]);
            };
            std::printf("\n    <interface>");
            // The loops follow the nesting of the paths: fields 0 to 8 belong to the interface, 9
            // to 17 to its statistics, 18 to the interface again and 19 to 24 to the unit.
            for (size_t f = 0; f <= 8; f++)
                element(f, "      ");
            std::printf("\n      <statistics>");
            for (size_t f = 9; f <= 17; f++)
                element(f, "        ");
            std::printf("\n      </statistics>");
            element(18, "      ");
            std::printf("\n      <unit>");
            for (size_t f = 19; f <= 24; f++)
                element(f, "        ");
            std::printf("\n      </unit>\n    </interface>");
        }
        std::printf("\n  </interfaces>\n</response>\n");  // the sizes measured have entries
    }
};

// The same response as JSON Lines: one line an interface.
class JsonLinesListing : public Listing {
public:
    using Listing::Listing;

    void show() const override { benchhost::show_json_lines(rsp_); }

    void print_by_hand() const override
    {
        // Each line repeats the nesting from "interfaces" down and closes it again, so it is a
        // complete document by itself. Without entries nothing is written.
        for (size_t e = 0; e < entries_; e++) {
            const std::string *v = &values_[e * kInterfaceFieldCount];
            // `after` is the punctuation that follows the member: a comma, or the text that opens
            // or closes a nested level. Field 8 thus opens the statistics, 17 closes them, 18
            // opens the unit, and 24 closes everything and ends the line.
            auto member = [&](const char *name, size_t f, const char *after) {
                if (v[f] == kUnknown)
                    std::printf("\"%s\":null%s", name, after);
                else
                    std::printf("\"%s\":\"%s\"%s", name, v[f].c_str(), after);
            };
            std::printf("{\"interfaces\":{\"interface\":[{");
            member("interface", 0, ",");
            member("description", 1, ",");
            member("admin-status", 2, ",");
            member("oper-status", 3, ",");
            member("speed", 4, ",");
            member("mtu", 5, ",");
            member("mac-address", 6, ",");
            member("duplex", 7, ",");
            member("link-mode", 8, ",\"statistics\":{");
            member("in-octets", 9, ",");
            member("out-octets", 10, ",");
            member("in-packets", 11, ",");
            member("out-packets", 12, ",");
            member("in-errors", 13, ",");
            member("out-errors", 14, ",");
            member("in-drops", 15, ",");
            member("out-drops", 16, ",");
            member("carrier-transitions", 17, "},");
            member("flags", 18, ",\"unit\":[{");
            member("unit", 19, ",");
            member("address", 20, ",");
            member("vlan-id", 21, ",");
            member("family", 22, ",");
            member("mtu", 23, ",");
            member("state", 24, "}]}]}}\n");
        }
    }
};

/* ---- tables -------------------------------------------------------------- */

constexpr size_t kTableRows = 100;   // rows of one table, then a new one starts
constexpr int kTerminalWidth = 78;
// Used only for working out what fits. The padding functions, print_rule() and the formats in
// ShellTable spell the gap as three spaces, so a change here has to be made there too.
constexpr int kColumnGap = 3;

// Pads on the right but doesn't cut: a text longer than `width` would push the rest of the line
// along. Callers pass a width computed from the longest cell.
void print_padded(const char *text, int width)
{
    std::printf("%-*s   ", width, text);
}

// Padding by terminal columns: printf pads by bytes.
void print_padded_columns(const char *text, int width)
{
    // Prints the text as it is, then an empty string padded to the missing columns. The width must
    // be at least that of the text, because printf takes a negative field width as left alignment
    // with the positive width and would still add spaces.
    std::printf("%s%*s   ", text, width - static_cast<int>(columns_of(text)), "");
}

// How a table's texts are measured and padded: in bytes, or in columns.
struct Measure {
    // The two functions of a Measure must count in the same unit: `length` sets the column widths
    // that `pad` later fills.
    size_t (*length)(const char *);
    void (*pad)(const char *, int);
};
const Measure kBytes{std::strlen, print_padded};
const Measure kColumns{columns_of, print_padded_columns};

// Writes `width` dashes and the column gap. A width above the length of the constant is written in
// full pieces first. The loop stops at or below one piece, so the precision in the last printf
// cuts the rest exactly, and a width of 0 leaves only the gap.
void print_rule(int width)
{
    static const char dashes[] = "----------------------------------------------------------------";
    constexpr int chunk = sizeof dashes - 1;
    for (; width > chunk; width -= chunk)
        std::printf("%s", dashes);
    std::printf("%.*s   ", width, dashes);
}

// A line's cells padded, but for the last whose text is not empty, which
// is written as it is, and those after it, which are left out.
template <class TextOf>
void print_trimmed_line(const std::vector<size_t> &seg, const std::vector<int> &width,
                        const Measure &measure, TextOf text_of)
{
    // `last` is one past the last cell that has text. For the cells "a", "", "b", "" it becomes 3:
    // "a" and the empty cell are padded, "b" is written bare and the fourth is left out. A line of
    // empty cells is just a newline.
    size_t last = seg.size();
    while (last > 0 && *text_of(seg[last - 1]) == '\0')
        last--;
    // Written as i + 1 < last because `last` is unsigned and last - 1 would wrap at zero.
    // `text_of` and `width` are indexed by table column, hence the step through `seg`.
    for (size_t i = 0; i + 1 < last; i++)
        measure.pad(text_of(seg[i]), width[seg[i]]);
    if (last > 0)
        std::printf("%s", text_of(seg[last - 1]));
    std::printf("\n");
}

// One segment of rows [first, last) with trimmed lines.
void print_trimmed_segment(const std::vector<std::string> &headings, const std::string *cells,
                           size_t first, size_t last, const std::vector<size_t> &seg,
                           const std::vector<int> &width, const Measure &measure)
{
    const size_t ncols = headings.size();
    print_trimmed_line(seg, width, measure, [&](size_t c) { return headings[c].c_str(); });
    // Every column of these tables is at least one wide: the rule ends
    // with the last column's dashes.
    for (size_t i = 0; i + 1 < seg.size(); i++)
        print_rule(width[seg[i]]);
    // The last column's dashes are written without print_rule(), which would leave the gap after
    // them. `seg` must not be empty; callers always put the key column in it.
    std::printf("%s\n", std::string(static_cast<size_t>(width[seg.back()]), '-').c_str());
    for (size_t r = first; r < last; r++)
        print_trimmed_line(seg, width, measure,
                           [&](size_t c) { return shown(cells[r * ncols + c]); });
    std::printf("\n");
}

// What a shell writes for a table by hand: column widths over each run of
// 100 rows (or over all rows, for whole tables), and columns laid out
// greedily in segments that repeat the key column and fit 78 columns (a
// column too wide for any still gets one).  `cells` holds `rows` rows of
// headings.size() values.
void print_tables_by_hand(const std::vector<std::string> &headings, const std::string *cells,
                          size_t rows, const Measure &measure = kBytes,
                          const TableLayout &layout = {})
{
    const size_t ncols = headings.size();
    std::vector<int> width(ncols);
    std::vector<std::vector<size_t>> segments;
    // For whole tables one run covers all rows. The lower limit of 1 keeps the step of the loop
    // above zero even when there are no rows.
    const size_t per_table = layout.whole ? std::max<size_t>(rows, 1) : kTableRows;
    // With 250 rows the runs are 0 to 99, 100 to 199 and 200 to 249. Widths and segments are
    // worked out anew for each, so two tables of one response can be laid out differently.
    for (size_t first = 0; first < rows; first += per_table) {
        size_t last = std::min(rows, first + per_table);
        if (first > 0)
            std::printf("\n");
        for (size_t c = 0; c < ncols; c++) {
            // Headings are measured in bytes under either Measure, which equals columns because
            // the headings used here are ASCII.
            size_t w = headings[c].size();
            for (size_t r = first; r < last; r++)
                w = std::max(w, measure.length(shown(cells[r * ncols + c])));
            width[c] = static_cast<int>(w);
        }
        // Each segment starts with column 0, the key. `running` is the position where the next
        // column would begin, gap included.
        segments.assign(1, {0});
        int running = width[0] + kColumnGap;
        for (size_t c = 1; c < ncols; c++) {
            // The gap after the last column is not counted against the limit. With a key 9 wide,
            // columns of 20, 30 and 20 begin at 12, 35 and 68; the third would end at 88, past 78,
            // so it opens a new segment and begins at 12 there. The size test lets a column that
            // is too wide stand alone beside the key instead of opening segments without end.
            if (segments.back().size() > 1 && running + width[c] > kTerminalWidth) {
                segments.push_back({0});
                running = width[0] + kColumnGap;
            }
            segments.back().push_back(c);
            running += width[c] + kColumnGap;
        }
        for (const auto &seg : segments) {
            if (layout.trim) {
                print_trimmed_segment(headings, cells, first, last, seg, width, measure);
                continue;
            }
            // The untrimmed form pads the last column too, so these lines end in spaces.
            for (size_t c : seg)
                measure.pad(headings[c].c_str(), width[c]);
            std::printf("\n");
            for (size_t c : seg)
                print_rule(width[c]);
            std::printf("\n");
            for (size_t r = first; r < last; r++) {
                for (size_t c : seg)
                    measure.pad(shown(cells[r * ncols + c]), width[c]);
                std::printf("\n");
            }
            std::printf("\n");
        }
    }
}

// Lists the cells row by row as the reader would see them, with a dash for unknown values, so the
// cell for row r and column c is at r * headings.size() + c.
TableCells displayed_cells(const std::vector<std::string> &headings, const std::string *cells,
                           size_t rows)
{
    TableCells t{headings, {}, rows};
    t.cells.reserve(rows * headings.size());
    for (size_t i = 0; i < rows * headings.size(); i++)
        t.cells.push_back(shown(cells[i]));
    return t;
}

// A table response: one key and ncols - 1 items a row, every row complete.
class Table : public Generated {
public:
    // Reads the rows directly from values_, so this works only when they lie there one after
    // another, one value per heading. A table whose response is shaped differently has to override
    // this and table_cells(), as JoinedCell does.
    void print_by_hand() const override
    {
        print_tables_by_hand(headings_, values_.data() + first_cell_, rows_,
                             mixed_ ? kColumns : kBytes, layout_);
    }

    TableCells table_cells() const override
    {
        return displayed_cells(headings_, values_.data() + first_cell_, rows_);
    }

protected:
    bool mixed_ = false;
    TableLayout layout_;
    std::vector<std::string> headings_;
    // Index of the first row's key in values_, above zero when the response starts with attributes
    // that are not part of the table.
    size_t first_cell_ = 0;
    size_t rows_ = 0;
};

// Five columns: the interface and four items. One extra attribute is served ahead of the rows, and
// the mixed and layout options reach the baseline through the fields of Table.
class BriefTable : public Table {
public:
    explicit BriefTable(size_t attributes, bool mixed = false, TableLayout layout = {})
    {
        mixed_ = mixed;
        layout_ = layout;
        size_t keyword = add_path("/show/interfaces/brief");
        size_t name = add_path("/show/interfaces/interface");
        size_t admin = add_path("/show/interfaces/interface/admin");
        size_t oper = add_path("/show/interfaces/interface/oper");
        size_t speed = add_path("/show/interfaces/interface/speed");
        size_t description = add_path("/show/interfaces/interface/description");
        headings_ = {"Interface", "Admin", "Oper", "Speed", "Description"};
        // Incomplete rows are dropped: 1003 attributes give 200 rows and an attributes_ of 1000.
        // The leading keyword is not included in that count, hence the extra place reserved below.
        rows_ = attributes / headings_.size();
        attributes_ = rows_ * headings_.size();
        values_.reserve(attributes_ + 1);
        add(keyword, "keyword", false);
        // Skips the keyword added just before, so that the baseline starts at the first interface
        // name.
        first_cell_ = 1;
        Sequence seq{7};
        for (size_t i = 0; i < rows_; i++) {
            bool down = seq.below(5) == 0;
            add(name, interface_name(i), true);
            add(admin, down ? "down" : "up", false);
            add(oper, down ? "down" : "up", false);
            add(speed, seq.below(2) ? "10000" : "1000", false);
            // Rows 4, 13, 22 and so on have an unknown description, which the table shows as a
            // dash; no length is drawn for them.
            if (i % 9 == 4)
                add(description, kUnknown, false);
            else
                add(description,
                    mixed ? sized_mixed("to rack " + std::to_string(i) + " ", 10 + seq.below(30))
                          : sized("to rack " + std::to_string(i) + " ", 10 + seq.below(30)),
                    false);
        }
        link();
    }

    // Through the listing driver, which hands the response to the tables.
    void show() const override { benchhost::show_plain(rsp_); }
};

const char *const kCounterNames[] = {
    "in-octets",     "out-octets",     "in-packets",      "out-packets",
    "in-unicast",    "out-unicast",    "in-multicast",    "out-multicast",
    "in-broadcast",  "out-broadcast",  "in-errors",       "out-errors",
    "in-discards",   "out-discards",   "crc-errors",      "collisions",
    "late-collisions", "carrier-transitions", "last-flapped",
};

// A table of 20 columns, the interface and 19 counters, too wide for one segment, so it exercises
// the splitting in print_tables_by_hand().
class WideTable : public Table {
public:
    explicit WideTable(size_t attributes)
    {
        size_t name = add_path("/show/interfaces/interface");
        headings_ = {"Interface"};
        for (const char *counter : kCounterNames) {
            // Paths and headings are added in the same pass, so the counter in column c has path
            // index name + c, which the row loop uses.
            add_path(("/show/interfaces/interface/statistics/" + std::string(counter)).c_str());
            std::string heading = counter;
            // Turns the first letter into a capital by its ASCII distance: "in-octets" becomes
            // "In-octets". This needs names that start with a lowercase letter.
            heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
            headings_.push_back(heading);
        }
        rows_ = attributes / headings_.size();
        attributes_ = rows_ * headings_.size();
        values_.reserve(attributes_);
        Sequence seq{11};
        for (size_t i = 0; i < rows_; i++) {
            add(name, interface_name(i), true);
            for (size_t c = 1; c < headings_.size(); c++) {
                unsigned long long count = seq.next();
                // Shifting a 31-bit draw right by 0 to 30 places spreads the counters over many
                // magnitudes, from one digit to ten, so the column widths depend on the data.
                add(name + c, std::to_string(count >> seq.below(31)), false);
            }
        }
        link();
    }

    void show() const override { benchhost::show_table(rsp_); }
};

// One row whose second cell collects many values: the response serves each member as an attribute
// of its own under the same path, and the table joins them with commas.
class JoinedCell : public Table {
public:
    explicit JoinedCell(size_t attributes)
    {
        size_t vlan = add_path("/show/vlans/vlan");
        size_t member = add_path("/show/vlans/vlan/member");
        headings_ = {"Vlan", "Member"};
        rows_ = 1;
        // At least 2, so that the key has one member or more.
        attributes_ = std::max<size_t>(attributes, 2);
        values_.reserve(attributes_ + 2);
        add(vlan, "vlan100", true);
        std::string joined;
        for (size_t i = 1; i < attributes_; i++) {
            add(member, interface_name(i), false);
            // The comma goes before each member but the first. Three attributes give the members 1
            // and 2 and the cell "ge-0/0/1,ge-0/0/2".
            joined += (i > 1 ? "," : "") + interface_name(i);
        }
        link();
        // The shell's own model of the row: the key and the joined members.
        model_ = {"vlan100", joined};
    }

    void show() const override { benchhost::show_table(rsp_); }
    // Prints from the model, since values_ holds the members one by one and doesn't have the two
    // cells of the row that the base class would read.
    void print_by_hand() const override { print_tables_by_hand(headings_, model_.data(), 1); }
    TableCells table_cells() const override { return displayed_cells(headings_, model_.data(), 1); }

private:
    // The two finished cells of the row. The response doesn't point into this vector; it is linked
    // to values_.
    std::vector<std::string> model_;
};

/* ---- a shell's responses on a data store ---------------------------------- */

// BGP neighbors in routing instances: an instance key, then per neighbor a
// key and eight attributes.  Every value but the last of an entry has a
// fixed length, so every entry breaks into the same lines and a hand
// prints each entry with one printf.
constexpr size_t kNeighborsPerInstance = 20;
// The neighbor key and its eight attributes. The flat table has nine columns as well and shares
// this constant, so changing it affects both shapes.
constexpr size_t kNeighborFields = 9;
// 1 + 20 * 9 = 181 values, the distance in values_ from one instance to the next.
constexpr size_t kInstanceAttributes = 1 + kNeighborsPerInstance * kNeighborFields;

const char *const kNeighborPaths[kNeighborFields] = {
    "/show/routing/instances/instance/neighbors/neighbor",
    "/show/routing/instances/instance/neighbors/neighbor/peer-as",
    "/show/routing/instances/instance/neighbors/neighbor/state",
    "/show/routing/instances/instance/neighbors/neighbor/uptime",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-received",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-accepted",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-sent",
    "/show/routing/instances/instance/neighbors/neighbor/description",
    "/show/routing/instances/instance/neighbors/neighbor/last-error",
};

// Generates the nested response that ShellListing and ShellJson share; they differ only in how
// they show and print it. Path 0 is the instance and paths 1 to 9 are kNeighborPaths in order, so
// an attribute's path index is one more than its place in a neighbor's values.
class Neighbors : public Generated {
public:
    explicit Neighbors(size_t attributes)
    {
        size_t instance_path = add_path("/show/routing/instances/instance");
        for (const char *path : kNeighborPaths)
            add_path(path);
        // Rounds down to whole instances but makes at least one: 1000 attributes give 5 instances
        // and 905 values, while 100 still give 181.
        instances_ = std::max<size_t>(1, attributes / kInstanceAttributes);
        attributes_ = instances_ * kInstanceAttributes;
        values_.reserve(attributes_);
        Sequence seq{23};
        char buf[32];
        for (size_t k = 0; k < instances_; k++) {
            add(instance_path, "vrf-" + std::to_string(k), true);
            for (size_t n = 0; n < kNeighborsPerInstance; n++) {
                size_t i = k * kNeighborsPerInstance + n;
                add(1, "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) +
                           "." + std::to_string(i & 255),
                    true);
                add(2, "65" + digits(seq.below(1000), 3), false);
                // Both states are 11 letters long, so the draw doesn't alter where the line
                // breaks.
                add(3, seq.below(4) ? "established" : "openconfirm", false);
                std::snprintf(buf, sizeof buf, "%02llud%02lluh%02llum", seq.below(100),
                              seq.below(24), seq.below(60));
                add(4, buf, false);
                // From 100000 to 999999, so the three counters have six digits each.
                for (size_t f = 5; f <= 7; f++)
                    add(f, std::to_string(100000 + seq.below(900000)), false);
                add(8, sized("peer " + std::to_string(i) + " of vrf-" + std::to_string(k) + " ",
                             30),
                    false);
                // The one field whose length varies freely, which does no harm because it comes
                // last and stands on its own line. Numbers 3, 10, 17 and so on are unknown.
                add(9, i % 7 == 3 ? kUnknown : seq.below(3) ? "none" : "hold-timer-expired",
                    false);
            }
        }
        link();
    }

protected:
    // The values of neighbor n of instance k, and the instance's name.
    const std::string *neighbor(size_t k, size_t n) const
    {
        // Skips whole instances, then the instance's own key, then the earlier neighbors. For k =
        // 1 and n = 2 that is 181 + 1 + 18 = 200. The nine values from there on are the key and
        // attributes in path order.
        return &values_[k * kInstanceAttributes + 1 + n * kNeighborFields];
    }
    const std::string &instance(size_t k) const { return values_[k * kInstanceAttributes]; }

    size_t instances_ = 0;
};

class ShellListing : public Neighbors {
public:
    using Neighbors::Neighbors;

    void show() const override { benchhost::show_plain(rsp_); }

    void print_by_hand() const override
    {
        for (size_t k = 0; k < instances_; k++) {
            std::printf(k == 0 ? "\ninstance %s\n" : "\n\ninstance %s\n", instance(k).c_str());
            for (size_t n = 0; n < kNeighborsPerInstance; n++) {
                const std::string *v = neighbor(k, n);
                // The instance heading already ends its line, so the first neighbor needs no
                // newline in front. Later ones do, because the last-error line is left open.
                std::printf("%s  neighbor %s\n"
                            "    peer-as is %s, state is %s, uptime is %s\n"
                            "    prefixes-received is %s, prefixes-accepted is %s\n"
                            "    prefixes-sent is %s, description is %s\n"
                            "    last-error is %s",
                            n == 0 ? "" : "\n", v[0].c_str(), v[1].c_str(), v[2].c_str(),
                            v[3].c_str(), v[4].c_str(), v[5].c_str(), v[6].c_str(),
                            v[7].c_str(), shown(v[8]));
            }
        }
        std::printf("\n\n");
    }
};

class ShellJson : public Neighbors {
public:
    using Neighbors::Neighbors;

    void show() const override { benchhost::show_json(rsp_); }

    void print_by_hand() const override
    {
        std::printf("{\n  \"routing\": {\n    \"instances\": {\n      \"instance\": [");
        for (size_t k = 0; k < instances_; k++) {
            std::printf("%s\n        {\n          \"instance\": \"%s\",\n"
                        "          \"neighbors\": {\n            \"neighbor\": [",
                        k == 0 ? "" : ",", instance(k).c_str());
            for (size_t n = 0; n < kNeighborsPerInstance; n++) {
                const std::string *v = neighbor(k, n);
                bool null = v[8] == kUnknown;
                // Both formats take the same ten arguments: the separator and the nine values.
                // Choosing the format here lets a single call serve known and unknown errors.
                std::printf(null ? kEntryNull : kEntry, n == 0 ? "" : ",", v[0].c_str(),
                            v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(),
                            v[5].c_str(), v[6].c_str(), v[7].c_str(), v[8].c_str());
            }
            std::printf("\n            ]\n          }\n        }");
        }
        std::printf("\n      ]\n    }\n  }\n}\n");
    }

private:
// Builds the two entry formats from one text, so they can differ only in the last value. It is
// undefined again right after use.
#define CLIPRN_BENCH_NEIGHBOR_ENTRY(last_error)                                              \
    "%s\n              {\n"                                                                  \
    "                \"neighbor\": \"%s\",\n"                                                \
    "                \"peer-as\": \"%s\",\n"                                                 \
    "                \"state\": \"%s\",\n"                                                   \
    "                \"uptime\": \"%s\",\n"                                                  \
    "                \"prefixes-received\": \"%s\",\n"                                       \
    "                \"prefixes-accepted\": \"%s\",\n"                                       \
    "                \"prefixes-sent\": \"%s\",\n"                                           \
    "                \"description\": \"%s\",\n"                                             \
    "                \"last-error\": " last_error "\n"                                       \
    "              }"
    static constexpr const char *kEntry = CLIPRN_BENCH_NEIGHBOR_ENTRY("\"%s\"");
    // The precision of zero consumes the last argument without printing any of it, so this format
    // can be given the same argument list as kEntry.
    static constexpr const char *kEntryNull = CLIPRN_BENCH_NEIGHBOR_ENTRY("null%.0s");
#undef CLIPRN_BENCH_NEIGHBOR_ENTRY
};

// The neighbors as a table of nine columns that fits one segment; a hand
// computes each table's column widths, then prints each line with one
// printf.
const char *const kNeighborColumns[kNeighborFields] = {
    "/show/bgp/neighbors/neighbor",        "/show/bgp/neighbors/neighbor/asn",
    "/show/bgp/neighbors/neighbor/state",  "/show/bgp/neighbors/neighbor/uptime",
    "/show/bgp/neighbors/neighbor/rx",     "/show/bgp/neighbors/neighbor/tx",
    "/show/bgp/neighbors/neighbor/acc",    "/show/bgp/neighbors/neighbor/flaps",
    "/show/bgp/neighbors/neighbor/vrf",
};

// Nine narrow columns. With the widest values the first eight take 10, 5, 5, 6, 4, 4, 4 and 5, and
// "vrf-0" takes 5; with eight gaps of 3 that is 72, within the 78 of one segment. Its own baseline
// has no splitting, so a wider column would make it differ from print_tables_by_hand().
class ShellTable : public Table {
public:
    explicit ShellTable(size_t attributes)
    {
        for (const char *path : kNeighborColumns)
            add_path(path);
        headings_ = {"Neighbor", "Asn", "State", "Uptime", "Rx", "Tx", "Acc", "Flaps", "Vrf"};
        rows_ = std::max<size_t>(1, attributes / kNeighborFields);
        attributes_ = rows_ * kNeighborFields;
        values_.reserve(attributes_);
        Sequence seq{31};
        char buf[32];
        for (size_t i = 0; i < rows_; i++) {
            // Drawn from 64 * 64 = 4096 addresses, so a key can occur in more than one row.
            add(0, "10.0." + std::to_string(seq.below(64)) + "." + std::to_string(seq.below(64)),
                true);
            add(1, "65" + digits(seq.below(1000), 3), false);
            add(2, seq.below(5) == 0 ? "idle" : "up", false);
            std::snprintf(buf, sizeof buf, "%02llud%02lluh", seq.below(100), seq.below(24));
            add(3, buf, false);
            for (size_t c = 4; c <= 6; c++)
                add(c, std::to_string(1000 + seq.below(9000)), false);
            add(7, i % 9 == 4 ? kUnknown : std::to_string(seq.below(1000)), false);
            // 200 rows to a name, so row 450 is in "vrf-2". A run of 100 rows therefore has a
            // single name.
            add(8, "vrf-" + std::to_string(i / 200), false);
        }
        link();
    }

    void show() const override { benchhost::show_table(rsp_); }

    void print_by_hand() const override
    {
        // Cut to each column's width by the precision in kRule. It has to be at least as long as
        // the widest column, since a precision can't print beyond the end of the string.
        static const char dashes[] = "----------------------------------------------------------------";
        const std::string *cells = values_.data();
        // One line's nine texts, filled anew for the headings, the rule and each row. They are
        // only pointers, into headings_, the constant or values_, so no text is copied.
        const char *text[kNeighborFields];
        int w[kNeighborFields];
        for (size_t first = 0; first < rows_; first += kTableRows) {
            size_t last = std::min(rows_, first + kTableRows);
            for (size_t c = 0; c < kNeighborFields; c++) {
                // The same width rule as in print_tables_by_hand(): the longest of the heading and
                // the displayed cells of this run, in bytes.
                size_t width = headings_[c].size();
                for (size_t r = first; r < last; r++)
                    width = std::max(width, std::strlen(shown(cells[r * kNeighborFields + c])));
                w[c] = static_cast<int>(width);
            }
            if (first > 0)
                std::printf("\n");
            for (size_t c = 0; c < kNeighborFields; c++)
                text[c] = headings_[c].c_str();
            print_line(kLine, w, text);
            for (size_t c = 0; c < kNeighborFields; c++)
                text[c] = dashes;
            print_line(kRule, w, text);
            for (size_t r = first; r < last; r++) {
                for (size_t c = 0; c < kNeighborFields; c++)
                    text[c] = shown(cells[r * kNeighborFields + c]);
                print_line(kLine, w, text);
            }
            std::printf("\n");
        }
    }

private:
    // The formats take the same pairs of an int and a string. Here the int is a minimum width that
    // pads the text; in kRule it is a precision that cuts the dashes. That is what lets
    // print_line() serve both.
    static constexpr const char *kLine =
        "%-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   \n";
    static constexpr const char *kRule =
        "%.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   \n";

    // `w` and `t` must each have nine elements, to match the nine pairs in the format.
    static void print_line(const char *format, const int *w, const char *const *t)
    {
        std::printf(format, w[0], t[0], w[1], t[1], w[2], t[2], w[3], t[3], w[4], t[4], w[5],
                    t[5], w[6], t[6], w[7], t[7], w[8], t[8]);
    }
};

}  // namespace

// The workload classes have internal linkage, so these functions are how other source files obtain
// one. The caller owns the result.
std::unique_ptr<Workload> make_shell_listing(size_t attributes)
{
    return std::make_unique<ShellListing>(attributes);
}

std::unique_ptr<Workload> make_shell_json(size_t attributes)
{
    return std::make_unique<ShellJson>(attributes);
}

std::unique_ptr<Workload> make_shell_table(size_t attributes)
{
    return std::make_unique<ShellTable>(attributes);
}

std::unique_ptr<Workload> make_listing(size_t attributes)
{
    return std::make_unique<Listing>(attributes);
}

std::unique_ptr<Workload> make_json(size_t attributes)
{
    return std::make_unique<JsonListing>(attributes);
}

std::unique_ptr<Workload> make_xml(size_t attributes)
{
    return std::make_unique<XmlListing>(attributes);
}

std::unique_ptr<Workload> make_json_lines(size_t attributes)
{
    return std::make_unique<JsonLinesListing>(attributes);
}

std::unique_ptr<Workload> make_brief_table(size_t attributes)
{
    return std::make_unique<BriefTable>(attributes);
}

std::unique_ptr<Workload> make_brief_table_whole(size_t attributes)
{
    // The layout flags are given by position: this workload sets the first, and the trimmed one
    // below sets the second.
    return std::make_unique<BriefTable>(attributes, false, TableLayout{true, false});
}

std::unique_ptr<Workload> make_brief_table_trim(size_t attributes)
{
    return std::make_unique<BriefTable>(attributes, false, TableLayout{false, true});
}

std::unique_ptr<Workload> make_wide_table(size_t attributes)
{
    return std::make_unique<WideTable>(attributes);
}

std::unique_ptr<Workload> make_joined_cell(size_t attributes)
{
    return std::make_unique<JoinedCell>(attributes);
}

std::unique_ptr<Workload> make_wide_listing(size_t attributes)
{
    // ASCII text with the joined baseline. The response is the same as that of make_listing(),
    // since the last argument only selects what print_by_hand() writes.
    return std::make_unique<Listing>(attributes, false, true);
}

std::unique_ptr<Workload> make_listing_mixed(size_t attributes)
{
    return std::make_unique<Listing>(attributes, true);
}

std::unique_ptr<Workload> make_brief_table_mixed(size_t attributes)
{
    // Besides the text, the mixed flag makes the baseline measure and pad by terminal columns
    // instead of bytes.
    return std::make_unique<BriefTable>(attributes, true);
}

}  // namespace bench

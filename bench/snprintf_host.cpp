/*
 * Compares ways of printing the same routing data, where each value is formatted with snprintf
 * when asked for. A store fills compact records from a fixed pseudo-random sequence and lists one
 * slot per attribute, each naming a record and a field. Asking for a slot formats its text into a
 * buffer the store reuses, so a value has to be written out or copied before the next is fetched.
 * A workload shows the store through benchhost::show_store and, for the listing, table and JSON
 * views, also by plain printf and by a memcpy-based floor. These two writers lay out the same
 * text, so a change of layout belongs in both.
 */
#include "snprintf_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench_host.h"

namespace bench {
namespace {

// A deep instance therefore takes 1 + 20 * 9 = 181 slots, its own key included. The printf writers
// also use this number to find an instance's records by index.
constexpr size_t kNeighborsPerInstance = 20;
// Counts the key as one of the nine, in both shapes. The constructor steps through this many
// consecutive Field values, and the table code uses it as its column count.
constexpr size_t kFieldsPerNeighbor = 9;
constexpr size_t kRowsPerTable = 100;  // as the library starts a new table

// Indexed by the numeric value of Field, so the entries have to stand in the order of that
// enumeration.
constexpr std::string_view kPaths[] = {
    "/show/routing/instances/instance",
    "/show/routing/instances/instance/neighbors/neighbor",
    "/show/routing/instances/instance/neighbors/neighbor/peer-as",
    "/show/routing/instances/instance/neighbors/neighbor/state",
    "/show/routing/instances/instance/neighbors/neighbor/uptime",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-received",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-accepted",
    "/show/routing/instances/instance/neighbors/neighbor/prefixes-sent",
    "/show/routing/instances/instance/neighbors/neighbor/description",
    "/show/routing/instances/instance/neighbors/neighbor/last-error",
    "/show/bgp/neighbors/neighbor",
    "/show/bgp/neighbors/neighbor/asn",
    "/show/bgp/neighbors/neighbor/state",
    "/show/bgp/neighbors/neighbor/uptime",
    "/show/bgp/neighbors/neighbor/rx",
    "/show/bgp/neighbors/neighbor/tx",
    "/show/bgp/neighbors/neighbor/acc",
    "/show/bgp/neighbors/neighbor/flaps",
    "/show/bgp/neighbors/neighbor/vrf",
};
// Checks the number of paths, not their order: two swapped entries would still compile.
static_assert(sizeof kPaths / sizeof kPaths[0] == size_t(Field::kVrf) + 1, "a path a field");

// The names the records' small numbers stand for; the names of one list
// are of one length, so that every entry breaks into the same lines.
constexpr std::string_view kSessionStates[] = {"established", "openconfirm"};
// Indexed by the 0 or 1 that row() stores. Both names are shorter than the heading "State", so
// that column stays five wide.
constexpr std::string_view kRowStates[] = {"up", "idle"};
constexpr std::string_view kErrors[] = {"none", "hold-timer-expired"};

// A cheap deterministic sequence, so that every run serves the same bytes.
struct Sequence {
    unsigned long long state;
    // Returns a number from 0 to n - 1 and advances the state, so n must not be zero. Adding,
    // dropping or moving a call changes the values drawn after it.
    uint32_t below(uint32_t n)
    {
        // Unsigned arithmetic wraps, which serves as the modulus. The low bits of such a sequence
        // repeat after short periods, so the shift discards 33 of them before the remainder is
        // taken.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % n);
    }
};

// A shift of 24 gives the first number of the dotted address, a shift of 0 the last.
unsigned octet(uint32_t address, int shift) { return (address >> shift) & 255; }
// The uptime is in seconds and days are not wrapped, while hours and minutes are remainders. For
// example, 93780 seconds give 1 day, 26 % 24 = 2 hours and 1563 % 60 = 3 minutes.
unsigned days(const NeighborRecord &r) { return r.uptime / 86400; }
unsigned hours(const NeighborRecord &r) { return r.uptime / 3600 % 24; }
unsigned minutes(const NeighborRecord &r) { return r.uptime / 60 % 60; }

// Makes one record of the deep shape. The ranges keep the printed length of most fields constant:
// AS numbers have five digits, prefix counts six, and the uptime takes nine characters.
NeighborRecord session(uint32_t i, uint32_t instance, Sequence &seq)
{
    NeighborRecord r{};
    // The shift binds tighter than the OR, so i fills the bits below the leading 10: record 300
    // becomes 10.0.1.44. Addresses stay distinct while i fits in 24 bits.
    r.address = 10u << 24 | i;
    r.peer_as = 65000 + seq.below(1000);
    // A draw of zero, about one in four, selects the second state name.
    r.state = seq.below(4) ? 0 : 1;
    // At most 99 days, 23 hours and 59 minutes, so two digits are enough for each part.
    r.uptime = seq.below(100) * 86400 + seq.below(24) * 3600 + seq.below(60) * 60;
    r.received = 100000 + seq.below(900000);
    r.accepted = 100000 + seq.below(900000);
    r.sent = 100000 + seq.below(900000);
    r.instance = instance;
    std::string description;
    // Repeats the phrase until at least 30 bytes exist, so that the copy below does not read past
    // the string. For peer 0 of vrf-0 one phrase has 16 characters; two make 32, cut to "peer 0 of
    // vrf-0 peer 0 of vrf-".
    while (description.size() < 30)
        description += "peer " + std::to_string(i) + " of vrf-" + std::to_string(instance) + " ";
    // Copies no terminator. Readers use strlen and %s on this field and depend on the zero byte
    // that the initialisation of r left behind the text.
    std::memcpy(r.description, description.data(), 30);
    r.last_error = seq.below(3) ? 0 : 1;
    return r;
}

// Makes one record of the flat shape, filling flaps but leaving the description and last error
// zeroed, since no flat field prints them.
NeighborRecord row(uint32_t i, Sequence &seq)
{
    NeighborRecord r{};
    // Gives 10.0.x.y with x and y from 0 to 63. The address is drawn and not counted, so rows can
    // repeat one, and its text length varies from 8 to 10 characters.
    r.address = 10u << 24 | seq.below(64) << 8 | seq.below(64);
    r.peer_as = 65000 + seq.below(1000);
    r.state = seq.below(5) == 0 ? 1 : 0;
    // Whole hours, because the flat uptime is printed without minutes.
    r.uptime = seq.below(100) * 86400 + seq.below(24) * 3600;
    r.received = 1000 + seq.below(9000);
    r.sent = 1000 + seq.below(9000);
    r.accepted = 1000 + seq.below(9000);
    r.flaps = seq.below(1000);
    // Rows 0 to 199 belong to vrf-0, row 200 starts vrf-1; with 100 rows a table, two full tables
    // share an instance.
    r.instance = i / 200;
    return r;
}

}  // namespace

// Rounds the requested count down to whole rows or instances, but makes at least one, so size()
// can differ from the request in either direction. For 1000 attributes the flat shape has 111 rows
// and 999 slots, the deep one 5 instances and 905 slots.
NeighborStore::NeighborStore(size_t attributes, Shape shape) : shape_(shape)
{
    // The fixed seed makes two stores of equal size and shape hold equal records.
    Sequence seq{23};
    if (shape == Shape::kFlat) {
        size_t rows = std::max<size_t>(1, attributes / kFieldsPerNeighbor);
        for (uint32_t i = 0; i < rows; i++) {
            records_.push_back(row(i, seq));
            for (size_t f = 0; f < kFieldsPerNeighbor; f++)
                slots_.push_back(Slot{i, Field(size_t(Field::kRowNeighbor) + f)});
        }
        return;
    }
    instances_ = std::max<size_t>(1, attributes / (1 + kNeighborsPerInstance * kFieldsPerNeighbor));
    for (uint32_t k = 0; k < instances_; k++) {
        // An instance has no record of its own. Its slot points at the index its first neighbor is
        // about to take, and format_value reads the instance number from there, so this line must
        // come before that neighbor is added.
        slots_.push_back(Slot{static_cast<uint32_t>(records_.size()), Field::kInstance});
        for (size_t n = 0; n < kNeighborsPerInstance; n++) {
            auto i = static_cast<uint32_t>(records_.size());
            records_.push_back(session(i, k, seq));
            for (size_t f = 0; f < kFieldsPerNeighbor; f++)
                slots_.push_back(Slot{i, Field(size_t(Field::kNeighbor) + f)});
        }
    }
}

// The fields that name a list entry are keys: the instance and, in either shape, the neighbor
// address.
bool NeighborStore::is_key(size_t i) const
{
    Field f = slots_[i].field;
    return f == Field::kInstance || f == Field::kNeighbor || f == Field::kRowNeighbor;
}

// The text lives in the store's path buffer and lasts until the next call. That buffer must hold
// the longest path and its terminator, 69 + 1 bytes for prefixes-received.
const char *NeighborStore::path(size_t i) const
{
    std::string_view p = kPaths[size_t(slots_[i].field)];
    std::memcpy(path_, p.data(), p.size());
    path_[p.size()] = '\0';
    return path_;
}

// Formats the value anew on each call into the store's one value buffer, replacing the previous
// text. The length is optional: a null len is skipped.
const char *NeighborStore::format_value(size_t i, size_t *len) const
{
    const NeighborRecord &r = record(i);
    int n = 0;
    // For values that are already text: copies without a bounds check and returns the length as
    // snprintf would, so both kinds of case set n alike. The longest text passed here is the
    // 30-character description.
    auto copy = [&](std::string_view text) {
        std::memcpy(value_, text.data(), text.size());
        value_[text.size()] = '\0';
        return static_cast<int>(text.size());
    };
    // Fields of the two shapes share a case where their text is the same; state and uptime are
    // apart because the names and the minutes differ.
    switch (slots_[i].field) {
    case Field::kInstance:
    case Field::kVrf:
        n = std::snprintf(value_, sizeof value_, "vrf-%u", r.instance);
        break;
    case Field::kNeighbor:
    case Field::kRowNeighbor:
        n = std::snprintf(value_, sizeof value_, "%u.%u.%u.%u", octet(r.address, 24),
                          octet(r.address, 16), octet(r.address, 8), octet(r.address, 0));
        break;
    case Field::kPeerAs:
    case Field::kAsn:
        n = std::snprintf(value_, sizeof value_, "%u", r.peer_as);
        break;
    case Field::kState:
        n = copy(kSessionStates[r.state]);
        break;
    case Field::kRowState:
        n = copy(kRowStates[r.state]);
        break;
    case Field::kUptime:
        // The letters d, h and m after each %02u are literal, as in 01d02h03m.
        n = std::snprintf(value_, sizeof value_, "%02ud%02uh%02um", days(r), hours(r), minutes(r));
        break;
    case Field::kRowUptime:
        n = std::snprintf(value_, sizeof value_, "%02ud%02uh", days(r), hours(r));
        break;
    case Field::kReceived:
    case Field::kRx:
        n = std::snprintf(value_, sizeof value_, "%u", r.received);
        break;
    case Field::kAccepted:
    case Field::kAcc:
        n = std::snprintf(value_, sizeof value_, "%u", r.accepted);
        break;
    case Field::kSent:
    case Field::kTx:
        n = std::snprintf(value_, sizeof value_, "%u", r.sent);
        break;
    case Field::kFlaps:
        n = std::snprintf(value_, sizeof value_, "%u", r.flaps);
        break;
    case Field::kDescription:
        n = copy(std::string_view(r.description, std::strlen(r.description)));
        break;
    case Field::kLastError:
        n = copy(kErrors[r.last_error]);
        break;
    }
    if (len)
        *len = static_cast<size_t>(n);
    return value_;
}

namespace {

// The floor's output: bytes composed with memcpy into a buffer written to
// stdout 4 KiB at a time.
class FloorOutput {
public:
    FloorOutput() = default;
    // A copy would hold the same pending bytes, and both destructors would write them.
    FloorOutput(const FloorOutput &) = delete;
    FloorOutput &operator=(const FloorOutput &) = delete;
    // Writes what is left of the last block; until then the end of the output is missing from
    // stdout.
    ~FloorOutput() { write(); }

    void put(const char *s, size_t n)
    {
        // Runs while the text exceeds the free room, so a text that just fits leaves a full buffer
        // for a later call to write. With 4090 bytes held and 10 to add, 6 complete the block, it
        // is written, and 4 start the next.
        while (n > kSize - len_) {
            size_t part = kSize - len_;
            std::memcpy(buf_ + len_, s, part);
            len_ = kSize;
            write();
            s += part;
            n -= part;
        }
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    // Wide gaps go out in whole runs of the constant; the remainder, which may be zero, follows.
    void spaces(size_t n)
    {
        static constexpr std::string_view kSpaces = "                                ";
        for (; n > kSpaces.size(); n -= kSpaces.size())
            put(kSpaces);
        put(kSpaces.data(), n);
    }

private:
    void write()
    {
        std::fwrite(buf_, 1, len_, stdout);
        len_ = 0;
    }

    static constexpr size_t kSize = 4096;
    char buf_[kSize];
    size_t len_ = 0;
};

// What the library's host functions do for attribute `i`: the key flag,
// the path and the value, here with the value's length.
std::string_view serve(const NeighborStore &s, size_t i)
{
    (void)s.is_key(i);
    (void)s.path(i);
    // The returned view points into the store's value buffer, so it is valid only until the next
    // call of serve or format_value.
    size_t len = 0;
    const char *v = s.format_value(i, &len);
    return std::string_view(v, len);
}

/* ---- the listing ------------------------------------------------------- */

void listing_by_printf(const NeighborStore &s)
{
    // Reads the records directly and formats a whole neighbor in one printf, without going through
    // the slots.
    const std::vector<NeighborRecord> &records = s.records();
    for (size_t k = 0; k < s.instances(); k++) {
        // The last-error line is left open, so a later instance needs one newline to end it and
        // another for the empty line. The first instance needs just the empty line.
        std::printf(k == 0 ? "\ninstance vrf-%zu\n" : "\n\ninstance vrf-%zu\n", k);
        for (size_t n = 0; n < kNeighborsPerInstance; n++) {
            // Holds because the constructor adds exactly 20 records for each instance, in order.
            const NeighborRecord &r = records[k * kNeighborsPerInstance + n];
            std::printf("%s  neighbor %u.%u.%u.%u\n"
                        "    peer-as is %u, state is %s, uptime is %02ud%02uh%02um\n"
                        "    prefixes-received is %u, prefixes-accepted is %u\n"
                        "    prefixes-sent is %u, description is %s\n"
                        "    last-error is %s",
                        n == 0 ? "" : "\n", octet(r.address, 24), octet(r.address, 16),
                        octet(r.address, 8), octet(r.address, 0), r.peer_as,
                        kSessionStates[r.state].data(), days(r), hours(r), minutes(r),
                        r.received, r.accepted, r.sent, r.description,
                        kErrors[r.last_error].data());
        }
    }
    // Ends the open last-error line and adds an empty line.
    std::printf("\n\n");
}

// Walks the slots in order and picks the words around each value by its field. Line breaks depend
// on the order in which the constructor laid out the nine fields.
void listing_floor(const NeighborStore &s)
{
    FloorOutput out;
    for (size_t i = 0; i < s.size(); i++) {
        std::string_view v = serve(s, i);
        switch (s.field(i)) {
        case Field::kInstance:
            out.put(i == 0 ? "\ninstance " : "\n\ninstance ");
            out.put(v);
            out.put("\n");
            break;
        case Field::kNeighbor:
            // Looking back one slot is valid because a deep store starts with an instance. A first
            // neighbor follows a finished heading line; a later one must first end the last-error
            // line.
            out.put(s.field(i - 1) == Field::kInstance ? "  neighbor " : "\n  neighbor ");
            out.put(v);
            out.put("\n");
            break;
        case Field::kPeerAs: out.put("    peer-as is "); out.put(v); break;
        case Field::kState: out.put(", state is "); out.put(v); break;
        case Field::kUptime: out.put(", uptime is "); out.put(v); out.put("\n"); break;
        case Field::kReceived: out.put("    prefixes-received is "); out.put(v); break;
        case Field::kAccepted: out.put(", prefixes-accepted is "); out.put(v); out.put("\n"); break;
        case Field::kSent: out.put("    prefixes-sent is "); out.put(v); break;
        case Field::kDescription: out.put(", description is "); out.put(v); out.put("\n"); break;
        case Field::kLastError: out.put("    last-error is "); out.put(v); break;
        default: break;
        }
    }
    out.put("\n\n");
}

/* ---- the JSON document ------------------------------------------------- */

constexpr std::string_view kJsonOpen = "{\n  \"routing\": {\n    \"instances\": {\n      \"instance\": [";
// Closes the neighbor array, the object around it and the instance object, leaving any comma to
// the caller.
constexpr std::string_view kJsonInstanceClose = "\n            ]\n          }\n        }";
// Closes the instance array and the three objects opened before it.
constexpr std::string_view kJsonClose = "\n      ]\n    }\n  }\n}\n";

// Values go between the quotes unescaped, which suffices as the generated texts contain no quotes,
// backslashes or control characters.
void json_by_printf(const NeighborStore &s)
{
    const std::vector<NeighborRecord> &records = s.records();
    std::printf("%s", kJsonOpen.data());
    for (size_t k = 0; k < s.instances(); k++) {
        std::printf("%s\n        {\n          \"instance\": \"vrf-%zu\",\n"
                    "          \"neighbors\": {\n            \"neighbor\": [",
                    k == 0 ? "" : ",", k);
        for (size_t n = 0; n < kNeighborsPerInstance; n++) {
            const NeighborRecord &r = records[k * kNeighborsPerInstance + n];
            std::printf("%s\n              {\n"
                        "                \"neighbor\": \"%u.%u.%u.%u\",\n"
                        "                \"peer-as\": \"%u\",\n"
                        "                \"state\": \"%s\",\n"
                        "                \"uptime\": \"%02ud%02uh%02um\",\n"
                        "                \"prefixes-received\": \"%u\",\n"
                        "                \"prefixes-accepted\": \"%u\",\n"
                        "                \"prefixes-sent\": \"%u\",\n"
                        "                \"description\": \"%s\",\n"
                        "                \"last-error\": \"%s\"\n"
                        "              }",
                        n == 0 ? "" : ",", octet(r.address, 24), octet(r.address, 16),
                        octet(r.address, 8), octet(r.address, 0), r.peer_as,
                        kSessionStates[r.state].data(), days(r), hours(r), minutes(r),
                        r.received, r.accepted, r.sent, r.description,
                        kErrors[r.last_error].data());
        }
        std::printf("%s", kJsonInstanceClose.data());
    }
    std::printf("%s", kJsonClose.data());
}

// Builds the document from single attributes, so commas and brackets are decided from the current
// slot and the one before it.
void json_floor(const NeighborStore &s)
{
    FloorOutput out;
    out.put(kJsonOpen);
    // A member: its name before the value, and the comma after it.
    auto member = [&](std::string_view head, std::string_view v) {
        // The head brings the opening quote. A comma can follow at once because last-error, the
        // final field of a neighbor, does not go through this helper.
        out.put(head);
        out.put(v);
        out.put("\",");
    };
    for (size_t i = 0; i < s.size(); i++) {
        std::string_view v = serve(s, i);
        switch (s.field(i)) {
        case Field::kInstance:
            // A new instance closes the previous one first; the last one is closed after the loop,
            // without a comma.
            if (i > 0) {
                out.put(kJsonInstanceClose);
                out.put(",");
            }
            out.put("\n        {\n          \"instance\": \"");
            out.put(v);
            out.put("\",\n          \"neighbors\": {\n            \"neighbor\": [");
            break;
        case Field::kNeighbor:
            if (s.field(i - 1) != Field::kInstance)
                out.put(",");
            member("\n              {\n                \"neighbor\": \"", v);
            break;
        case Field::kPeerAs: member("\n                \"peer-as\": \"", v); break;
        case Field::kState: member("\n                \"state\": \"", v); break;
        case Field::kUptime: member("\n                \"uptime\": \"", v); break;
        case Field::kReceived: member("\n                \"prefixes-received\": \"", v); break;
        case Field::kAccepted: member("\n                \"prefixes-accepted\": \"", v); break;
        case Field::kSent: member("\n                \"prefixes-sent\": \"", v); break;
        case Field::kDescription: member("\n                \"description\": \"", v); break;
        case Field::kLastError:
            // The last member closes the neighbor's object and leaves the comma to the next
            // neighbor, if there is one.
            out.put("\n                \"last-error\": \"");
            out.put(v);
            out.put("\"\n              }");
            break;
        default: break;
        }
    }
    out.put(kJsonInstanceClose);
    out.put(kJsonClose);
}

/* ---- the tables -------------------------------------------------------- */

constexpr std::string_view kHeadings[kFieldsPerNeighbor] = {
    "Neighbor", "Asn", "State", "Uptime", "Rx", "Tx", "Acc", "Flaps", "Vrf"};
// Has to be at least as long as the widest column, since the floor reads w[c] bytes from it. An
// address takes at most 15 characters, a vrf name 14 and a 32-bit number 10.
constexpr char kDashes[] = "--------------------------------";
constexpr const char *kGap = "   ";

// Zero counts as one digit; 1000 is divided three times and gives 4.
int decimal_digits(uint32_t v)
{
    int n = 1;
    for (; v >= 10; v /= 10)
        n++;
    return n;
}

int address_length(uint32_t a)
{
    return decimal_digits(octet(a, 24)) + decimal_digits(octet(a, 16)) +
           decimal_digits(octet(a, 8)) + decimal_digits(octet(a, 0)) + 3;
}

// The column widths of rows [first, last), from the lengths of the texts
// the values print as, without formatting them.
void table_widths(const std::vector<NeighborRecord> &records, size_t first, size_t last,
                  int *w)
{
    // Starting from the headings keeps a column at least as wide as its title.
    for (size_t c = 0; c < kFieldsPerNeighbor; c++)
        w[c] = static_cast<int>(kHeadings[c].size());
    for (size_t i = first; i < last; i++) {
        const NeighborRecord &r = records[i];
        // In the order of the headings, so sent stands before accepted. The 6 is the length of an
        // uptime such as 05d07h, and the 4 that of "vrf-".
        const int len[kFieldsPerNeighbor] = {
            address_length(r.address),
            decimal_digits(r.peer_as),
            static_cast<int>(kRowStates[r.state].size()),
            6,
            decimal_digits(r.received),
            decimal_digits(r.sent),
            decimal_digits(r.accepted),
            decimal_digits(r.flaps),
            4 + decimal_digits(r.instance),
        };
        for (size_t c = 0; c < kFieldsPerNeighbor; c++)
            w[c] = std::max(w[c], len[c]);
    }
}

// Sizes each table from its own rows, so widths can differ between tables: 250 rows print as
// tables of 100, 100 and 50.
void tables_by_printf(const NeighborStore &s)
{
    const std::vector<NeighborRecord> &records = s.records();
    int w[kFieldsPerNeighbor];
    for (size_t first = 0; first < records.size(); first += kRowsPerTable) {
        size_t last = std::min(records.size(), first + kRowsPerTable);
        table_widths(records, first, last, w);
        if (first > 0)
            std::printf("\n");
        std::printf("%-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   %-*s   \n", w[0],
                    "Neighbor", w[1], "Asn", w[2], "State", w[3], "Uptime", w[4], "Rx", w[5],
                    "Tx", w[6], "Acc", w[7], "Flaps", w[8], "Vrf");
        std::printf("%.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   %.*s   \n", w[0],
                    kDashes, w[1], kDashes, w[2], kDashes, w[3], kDashes, w[4], kDashes, w[5],
                    kDashes, w[6], kDashes, w[7], kDashes, w[8], kDashes);
        for (size_t i = first; i < last; i++) {
            const NeighborRecord &r = records[i];
            // An address or uptime made of several numbers cannot take one field width, so an
            // empty string padded to the remaining width follows it. These widths cannot be
            // negative, as table_widths covered the same rows. The vrf number gets the column less
            // its four-letter prefix.
            std::printf("%u.%u.%u.%u%*s   %-*u   %-*s   %02ud%02uh%*s   %-*u   %-*u   %-*u   "
                        "%-*u   vrf-%-*u   \n",
                        octet(r.address, 24), octet(r.address, 16), octet(r.address, 8),
                        octet(r.address, 0), w[0] - address_length(r.address), "", w[1],
                        r.peer_as, w[2], kRowStates[r.state].data(), days(r), hours(r),
                        w[3] - 6, "", w[4], r.received, w[5], r.sent, w[6], r.accepted, w[7],
                        r.flaps, w[8] - 4, r.instance);
        }
        std::printf("\n");
    }
}

// The floor of the tables: each value served is kept (copied) until its
// table's widths are known, then the table is composed.
void tables_floor(const NeighborStore &s)
{
    // Room for one cell's text without a terminator, as lengths are kept apart. The copy below
    // does not check it, so a longer flat value would need a larger cell.
    constexpr size_t kCell = 24;
    // Static, so the cells take no stack and are reused by each table; two calls must not run at
    // once.
    static char cells[kRowsPerTable][kFieldsPerNeighbor][kCell];
    static size_t lens[kRowsPerTable][kFieldsPerNeighbor];
    FloorOutput out;
    auto line = [&](const std::string_view *texts, const size_t *w) {
        for (size_t c = 0; c < kFieldsPerNeighbor; c++) {
            out.put(texts[c]);
            // The subtraction is unsigned and would wrap if a text were wider than its column;
            // widths are taken over the headings and all the rows of the table before any line is
            // composed.
            out.spaces(w[c] - texts[c].size() + 3);
        }
        out.put("\n");
    };
    // Valid for the flat shape, whose slots are nine a row with no instance slots between them.
    size_t rows = s.size() / kFieldsPerNeighbor;
    for (size_t first = 0; first < rows; first += kRowsPerTable) {
        size_t last = std::min(rows, first + kRowsPerTable);
        size_t w[kFieldsPerNeighbor];
        for (size_t c = 0; c < kFieldsPerNeighbor; c++)
            w[c] = kHeadings[c].size();
        for (size_t r = first; r < last; r++)
            for (size_t c = 0; c < kFieldsPerNeighbor; c++) {
                // Slots are stored row by row, so row 2, column 3 is slot 21.
                std::string_view v = serve(s, r * kFieldsPerNeighbor + c);
                std::memcpy(cells[r - first][c], v.data(), v.size());
                lens[r - first][c] = v.size();
                w[c] = std::max(w[c], v.size());
            }
        if (first > 0)
            out.put("\n");
        line(kHeadings, w);
        for (size_t c = 0; c < kFieldsPerNeighbor; c++) {
            out.put(kDashes, w[c]);
            out.put(kGap, 3);
        }
        out.put("\n");
        std::string_view texts[kFieldsPerNeighbor];
        for (size_t r = first; r < last; r++) {
            for (size_t c = 0; c < kFieldsPerNeighbor; c++)
                texts[c] = std::string_view(cells[r - first][c], lens[r - first][c]);
            line(texts, w);
        }
        out.put("\n");
    }
}

/* ---- the workloads ----------------------------------------------------- */

NeighborStore::Shape shape_of(int view)
{
    // Tables and CSV get the flat list of rows; the remaining views get neighbors nested in
    // instances.
    return view == CLI_VIEW_TABLE || view == CLI_VIEW_CSV ? NeighborStore::Shape::kFlat
                                                           : NeighborStore::Shape::kDeep;
}

class Formatted : public Workload {
public:
    Formatted(size_t attributes, int view) : store_(attributes, shape_of(view)), view_(view)
    {
        // Reports the slots really made, not the number asked for, so that figures per attribute
        // divide by what is served.
        attributes_ = store_.size();
    }

    // Keeps the returned status for refused(), which therefore answers for the latest show and is
    // false before the first.
    void show() const override { status_ = benchhost::show_store(store_, view_); }
    bool refused() const override { return status_ == EINVAL; }
    bool has_baseline() const override
    {
        // Must name the same views as the branches in print_by_hand and write_floor, which print
        // nothing for others.
        return view_ == CLI_VIEW_LISTING || view_ == CLI_VIEW_TABLE || view_ == CLI_VIEW_JSON;
    }
    bool has_floor() const override { return has_baseline(); }

    void print_by_hand() const override
    {
        if (view_ == CLI_VIEW_LISTING)
            listing_by_printf(store_);
        else if (view_ == CLI_VIEW_TABLE)
            tables_by_printf(store_);
        else if (view_ == CLI_VIEW_JSON)
            json_by_printf(store_);
    }
    // Fetches each key flag, path and value and drops them, so the cost of serving can be seen
    // without that of output.
    void serve_all() const override
    {
        for (size_t i = 0; i < store_.size(); i++)
            (void)serve(store_, i);
    }
    void write_floor() const override
    {
        if (view_ == CLI_VIEW_LISTING)
            listing_floor(store_);
        else if (view_ == CLI_VIEW_TABLE)
            tables_floor(store_);
        else if (view_ == CLI_VIEW_JSON)
            json_floor(store_);
    }

private:
    NeighborStore store_;
    int view_;
    mutable int status_ = 0;  // what the last show returned
};

}  // namespace

std::unique_ptr<Workload> make_formatted(size_t attributes, int view)
{
    return std::make_unique<Formatted>(attributes, view);
}

}  // namespace bench

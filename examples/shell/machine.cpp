// machine.cpp - reads the interfaces and routes of the machine into
// responses.
//
// /proc/net/route prints each IPv4 address as the hexadecimal of the
// 32-bit word in the machine's byte order; /proc/net/ipv6_route and
// /proc/net/if_inet6 print the 16 bytes of each address in order.
#include "machine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <memory>
#include <net/if.h>
#include <sstream>
#include <utility>
#include <vector>

namespace shell {
namespace {

const char kInterface[] = "/show/interfaces/interface";

// The route flags of <linux/route.h> that the listing shows, as letters.
const struct {
    unsigned bit;
    char letter;
} kRouteFlags[] = {{0x0001, 'U'}, {0x0002, 'G'}, {0x0004, 'H'},
                   {0x0010, 'D'}, {0x0020, 'M'}, {0x0200, '!'}};
const unsigned kRouteGateway = 0x0002;

// The first line of a small file, or false when it cannot be read (a
// speed file of an interface that is down fails with EINVAL).
bool read_first_line(const std::string &path, std::string &line)
{
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line));
}

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> directory_names(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t hex_word(const std::string &text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// The first `count` fields of a line separated by white space, into
// `fields`; false when the line has fewer.  A route table can hold a
// hundred thousand lines: this costs less than a stream per line.
bool split_fields(const std::string &line, size_t count, std::vector<std::string> &fields)
{
    fields.resize(count);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return false;
        size_t end = line.find_first_of(" \t", at);
        fields[i].assign(line, at, end == std::string::npos ? std::string::npos : end - at);
        at = end;
    }
    return true;
}

// How many lines or entries go between two questions whether to stop.
const unsigned kStopQuestionEvery = 1024;

// Routes made at a time as the response is read: a few tens of KiB.
const size_t kRoutesPerPiece = 256;

bool stop_now(const StopQuestion &stop, unsigned &count)
{
    return ++count % kStopQuestionEvery == 0 && stop();
}

bool parse_hex_address(const std::string &hex, unsigned char (&address)[16])
{
    if (hex.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i)
        address[i] = static_cast<unsigned char>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return true;
}

std::string address_text(int family, const void *address)
{
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(family, address, text, sizeof text);
    return text;
}

// ---- Interfaces ----------------------------------------------------------------

// The addresses of each interface by its name, as "ADDRESS/LENGTH".
using Addresses = std::map<std::string, std::vector<std::string>>;

int prefix_length_of(const sockaddr *mask, int family)
{
    if (mask == nullptr)
        return family == AF_INET ? 32 : 128;
    const auto *bytes = family == AF_INET
                            ? reinterpret_cast<const unsigned char *>(
                                  &reinterpret_cast<const sockaddr_in *>(mask)->sin_addr)
                            : reinterpret_cast<const unsigned char *>(
                                  &reinterpret_cast<const sockaddr_in6 *>(mask)->sin6_addr);
    int length = 0;
    for (int i = 0; i < (family == AF_INET ? 4 : 16); ++i)
        length += static_cast<int>(std::bitset<8>(bytes[i]).count());
    return length;
}

// The live machine's IPv4 addresses, in the kernel's order.
Addresses ipv4_addresses()
{
    Addresses addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        addresses[entry->ifa_name].push_back(address_text(AF_INET, &address->sin_addr) + "/" +
                                             std::to_string(prefix_length_of(entry->ifa_netmask, AF_INET)));
    }
    freeifaddrs(list);
    return addresses;
}

// /proc/net/if_inet6: address, interface index, prefix length (hex), scope,
// flags, name.
Addresses ipv6_addresses(const std::string &file)
{
    Addresses addresses;
    std::ifstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string hex, index, length, scope, flags, name;
        unsigned char address[16];
        if (fields >> hex >> index >> length >> scope >> flags >> name && parse_hex_address(hex, address))
            addresses[name].push_back(address_text(AF_INET6, address) + "/" +
                                      std::to_string(hex_word(length)));
    }
    return addresses;
}

void add_file_attr(Response &response, const std::string &attr_path, const std::string &file,
                   int type = CLI_VALUE_STRING)
{
    std::string value;
    if (read_first_line(file, value))
        response.attr(attr_path, value, type);
}

// The speed file holds Mbit/s, or -1 when the driver does not know it.
void add_speed(Response &response, const std::string &dir)
{
    std::string speed;
    if (read_first_line(dir + "/speed", speed) && !speed.empty() && speed[0] != '-')
        response.attr(std::string(kInterface) + "/speed", speed + " Mbit/s");
}

// The flags file holds the interface's flags in hexadecimal; IFF_UP is
// what the administrator set.
void add_admin_status(Response &response, const std::string &attr_path, const std::string &dir)
{
    std::string flags;
    if (read_first_line(dir + "/flags", flags))
        response.attr(attr_path, hex_word(flags) & IFF_UP ? "up" : "down");
}

struct InterfaceSources {
    std::string net;
    Addresses ipv4, ipv6;
};

void add_interface(Response &response, const InterfaceSources &sources, const std::string &name,
                   bool brief)
{
    std::string dir = sources.net + "/" + name;
    std::string attr = std::string(kInterface) + "/";
    response.key(kInterface, name);
    // With the path context on, a counter reads "statistics rx_bytes is
    // 1204455012, rx_errors is 0"; the heading is written with it off, as
    // "interface eth0".  The mode lasts for the printer's next call: each
    // entry turns it on after its key and off at its end.
    if (!brief)
        response.marker(CLI_ATTR_TOGGLE_CONTEXT);
    // The brief table's headings are short, so that its six columns fit
    // 78 columns.
    add_admin_status(response, attr + (brief ? "admin" : "admin-status"), dir);
    add_file_attr(response, attr + (brief ? "oper" : "oper-status"), dir + "/operstate");
    add_file_attr(response, attr + "mtu", dir + "/mtu", CLI_VALUE_NUMBER);
    add_speed(response, dir);
    add_file_attr(response, attr + "mac-address", dir + "/address");
    if (brief)
        return;
    for (const auto *family : {&sources.ipv4, &sources.ipv6}) {
        auto found = family->find(name);
        if (found != family->end())
            for (const std::string &address : found->second)
                response.attr(attr + (family == &sources.ipv4 ? "ipv4-address" : "ipv6-address"),
                              address, CLI_VALUE_ARRAY);  // a list even of one
    }
    for (const std::string &counter : directory_names(dir + "/statistics"))
        add_file_attr(response, attr + "statistics/" + counter, dir + "/statistics/" + counter,
                      CLI_VALUE_NUMBER);
    response.marker(CLI_ATTR_TOGGLE_CONTEXT);
}

// ---- Routes ------------------------------------------------------------------

struct Route {
    int family;
    unsigned char destination[16];  // the network, 4 or 16 bytes used
    int length;                     // of its prefix
    std::string gateway;            // empty unless it is a gateway route
    std::string interface;
    unsigned long metric;
    unsigned flags;
};

int address_bytes(int family) { return family == AF_INET ? 4 : 16; }

std::string flag_letters(unsigned flags)
{
    std::string letters;
    for (const auto &flag : kRouteFlags)
        if (flags & flag.bit)
            letters += flag.letter;
    return letters;
}

std::string destination_text(const Route &route)
{
    if (route.length == 0)
        return "default";
    return address_text(route.family, route.destination) + "/" + std::to_string(route.length);
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT.
bool parse_ipv4_route(const std::string &line, std::vector<std::string> &f, Route &route)
{
    // 0 interface, 1 destination, 2 gateway, 3 flags, 6 metric, 7 mask
    if (!split_fields(line, 8, f))
        return false;
    route = Route{AF_INET, {}, static_cast<int>(std::bitset<32>(hex_word(f[7])).count()), "",
                  f[0], std::strtoul(f[6].c_str(), nullptr, 10), hex_word(f[3])};
    uint32_t network = hex_word(f[1]);
    std::memcpy(route.destination, &network, 4);
    if (route.flags & kRouteGateway) {
        uint32_t via = hex_word(f[2]);
        route.gateway = address_text(AF_INET, &via);
    }
    return true;
}

// Destination, prefix length, source, source prefix length, next hop,
// metric, reference count, use count, flags, interface.
bool parse_ipv6_route(const std::string &line, std::vector<std::string> &f, Route &route)
{
    if (!split_fields(line, 10, f))
        return false;
    route = Route{AF_INET6, {}, static_cast<int>(hex_word(f[1])), "", f[9], hex_word(f[5]),
                  hex_word(f[8])};
    unsigned char via[16];
    if (!parse_hex_address(f[0], route.destination) || !parse_hex_address(f[4], via))
        return false;
    if (route.flags & kRouteGateway)
        route.gateway = address_text(AF_INET6, via);
    return true;
}

// A route table of the kernel read a line at a time, in its order:
// /proc/net/route (after its heading line) or /proc/net/ipv6_route (no
// heading).  A table can hold a million routes; none is kept.
class RouteTable {
public:
    RouteTable(std::string file, int family) : file_(std::move(file)), family_(family) { rewind(); }

    // Reads the table again from its start.
    void rewind()
    {
        in_.close();
        in_.clear();
        in_.open(file_);
        if (family_ == AF_INET)
            std::getline(in_, line_);
    }

    // The next route; false at the end of the table, or when `stop` says
    // so (asked now and then).
    bool next(Route &route, const StopQuestion &stop)
    {
        while (std::getline(in_, line_) && !stop_now(stop, lines_))
            if (family_ == AF_INET ? parse_ipv4_route(line_, fields_, route)
                                   : parse_ipv6_route(line_, fields_, route))
                return true;
        return false;
    }

private:
    std::string file_;
    int family_;
    std::ifstream in_;
    std::string line_;
    std::vector<std::string> fields_;
    unsigned lines_ = 0;
};

// Whether the first `length` bits of two addresses are the same.
bool same_prefix(const unsigned char *a, const unsigned char *b, int length)
{
    int whole = length / 8, rest = length % 8;
    if (std::memcmp(a, b, static_cast<size_t>(whole)) != 0)
        return false;
    unsigned mask = (0xffu << (8 - rest)) & 0xffu;
    return rest == 0 || ((a[whole] ^ b[whole]) & mask) == 0;
}

// A selector: "default", ADDRESS/LENGTH (a prefix) or ADDRESS.
struct Selector {
    unsigned char address[16] = {};
    int length = -1;  // -1: an address
};

bool parse_selector(int family, const std::string &text, Selector &selector)
{
    if (text == "default") {
        selector.length = 0;
        return true;
    }
    size_t slash = text.find('/');
    std::string address = text.substr(0, slash);
    if (inet_pton(family, address.c_str(), selector.address) != 1)
        return false;
    if (slash == std::string::npos)
        return true;
    std::string length = text.substr(slash + 1);
    char *end = nullptr;
    long value = std::strtol(length.c_str(), &end, 10);
    if (length.empty() || *end != '\0' || value < 0 || value > address_bytes(family) * 8)
        return false;
    selector.length = static_cast<int>(value);
    return true;
}

// Whether the selector chooses `route`: a prefix chooses its routes, an
// address the routes of the longest prefixes that hold it (`longest`).
bool selects(const Selector &selector, int longest, const Route &route)
{
    int length = selector.length >= 0 ? selector.length : longest;
    return route.length == length && same_prefix(route.destination, selector.address, route.length);
}

// The length of the longest prefix of the table that holds the address, or
// -1; the table is read to its end.
int longest_prefix(RouteTable &table, const Selector &selector, const StopQuestion &stop)
{
    int longest = -1;
    for (Route route; table.next(route, stop);)
        if (same_prefix(route.destination, selector.address, route.length))
            longest = std::max(longest, route.length);
    return longest;
}

// Whether the selector chooses a route of the table, read to the first.
bool selects_any(RouteTable &table, const Selector &selector, int longest, const StopQuestion &stop)
{
    for (Route route; table.next(route, stop);)
        if (selects(selector, longest, route))
            return true;
    return false;
}

void add_route(Response &response, const std::string &path, const Route &route)
{
    std::string attr = path + "/";
    response.key(path, destination_text(route));
    if (!route.gateway.empty())
        response.attr(attr + "gateway", route.gateway);
    response.attr(attr + "interface", route.interface);
    response.attr(attr + "metric", std::to_string(route.metric), CLI_VALUE_NUMBER);
    response.attr(attr + "flags", flag_letters(route.flags));
}

}  // namespace

std::vector<std::string> interface_names(const std::string &root)
{
    return directory_names(root + "/sys/class/net");
}

bool interfaces_response(const std::string &root, const std::string &name, bool brief,
                         Response &response, std::string &error)
{
    InterfaceSources sources{root + "/sys/class/net", {}, {}};
    std::vector<std::string> names = directory_names(sources.net);
    if (!name.empty()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            error = "no interface '" + name + "'";
            return false;
        }
        names = {name};
    }
    if (!brief) {
        if (root.empty())
            sources.ipv4 = ipv4_addresses();
        sources.ipv6 = ipv6_addresses(root + "/proc/net/if_inet6");
    }
    if (brief)
        response.attr("/show/interfaces/brief", CLI_KEYWORD_VALUE);
    // One interface a piece.
    auto state = std::make_shared<std::pair<InterfaceSources, std::vector<std::string>>>(
        std::move(sources), std::move(names));
    size_t next = 0;
    response.more = [state, next, brief](Response &piece) mutable {
        const std::vector<std::string> &all = state->second;
        if (next < all.size())
            add_interface(piece, state->first, all[next++], brief);
        return !piece.attributes.empty();
    };
    return true;
}

bool routes_response(const std::string &root, int family, const std::string &selector, bool brief,
                     const StopQuestion &stop, Response &response, std::string &error)
{
    bool ipv4 = family == AF_INET;
    auto table = std::make_shared<RouteTable>(root + (ipv4 ? "/proc/net/route" : "/proc/net/ipv6_route"),
                                              family);
    Selector chosen;
    int longest = -1;
    if (!selector.empty()) {
        // A selector that matches nothing is an error before any output:
        // the table is read once to find out, and again for the response.
        if (!parse_selector(family, selector, chosen)) {
            error = "'" + selector + "' is not an " + (ipv4 ? "IPv4" : "IPv6") + " address or prefix";
            return false;
        }
        if (chosen.length < 0) {
            longest = longest_prefix(*table, chosen, stop);
            table->rewind();
        }
        bool found = selects_any(*table, chosen, longest, stop);
        if (stop())
            return false;
        if (!found) {
            error = "no route matches " + selector;
            return false;
        }
        table->rewind();
    }
    std::string base = ipv4 ? "/show/ip/routes" : "/show/ipv6/routes";
    if (brief)
        response.attr(base + "/brief", CLI_KEYWORD_VALUE);
    std::string path = base + "/route";
    bool all = selector.empty();
    response.more = [table, chosen, longest, all, path, stop](Response &piece) {
        Route route;
        for (size_t added = 0; added < kRoutesPerPiece && table->next(route, stop);)
            if (all || selects(chosen, longest, route)) {
                add_route(piece, path, route);
                ++added;
            }
        return !piece.attributes.empty();
    };
    return true;
}

}  // namespace shell

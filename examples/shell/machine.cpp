// machine.cpp - reads the interfaces and routes of the machine into
// responses.
//
// /proc/net/route prints each IPv4 address as the hexadecimal of the
// 32-bit word in the machine's byte order; /proc/net/ipv6_route prints the
// 16 bytes of each address in order.
#include "machine.h"

#include "cli_print.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace shell {
namespace {

const char kInterface[] = "/show/interfaces/interface";
const char kRoute[] = "/show/ip/routes/route";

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

void add_file_attr(Response &response, const std::string &attr_path, const std::string &file)
{
    std::string value;
    if (read_first_line(file, value))
        response.attr(attr_path, value);
}

// The speed file holds Mbit/s, or -1 when the driver does not know it.
void add_speed(Response &response, const std::string &dir)
{
    std::string speed;
    if (read_first_line(dir + "/speed", speed) && !speed.empty() && speed[0] != '-')
        response.attr(std::string(kInterface) + "/speed", speed + " Mbit/s");
}

void add_interface(Response &response, const std::string &net, const std::string &name, bool brief)
{
    std::string dir = net + "/" + name;
    std::string attr = std::string(kInterface) + "/";
    response.key(kInterface, name);
    add_file_attr(response, attr + "oper-status", dir + "/operstate");
    add_file_attr(response, attr + "mtu", dir + "/mtu");
    add_speed(response, dir);
    add_file_attr(response, attr + "mac-address", dir + "/address");
    if (brief)
        return;
    for (const std::string &counter : directory_names(dir + "/statistics"))
        add_file_attr(response, attr + "statistics/" + counter, dir + "/statistics/" + counter);
}

std::string flag_letters(unsigned flags)
{
    std::string letters;
    for (const auto &flag : kRouteFlags)
        if (flags & flag.bit)
            letters += flag.letter;
    return letters;
}

std::string prefix_text(int family, const void *address, int prefix_length)
{
    if (prefix_length == 0)
        return "default";
    char text[INET6_ADDRSTRLEN];
    inet_ntop(family, address, text, sizeof text);
    return std::string(text) + "/" + std::to_string(prefix_length);
}

// One route as both files give it, the addresses already as text.
struct Route {
    std::string destination;  // "default" or ADDRESS/LENGTH
    const char *family;
    std::string gateway;  // empty unless it is a gateway route
    std::string interface;
    unsigned long metric;
    unsigned flags;
};

void add_route(Response &response, const Route &route)
{
    std::string attr = std::string(kRoute) + "/";
    response.key(kRoute, route.destination);
    response.attr(attr + "family", route.family);
    if (!route.gateway.empty())
        response.attr(attr + "gateway", route.gateway);
    response.attr(attr + "interface", route.interface);
    response.attr(attr + "metric", std::to_string(route.metric));
    response.attr(attr + "flags", flag_letters(route.flags));
}

uint32_t hex_word(const std::string &text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

std::string ipv4_text(uint32_t word)
{
    in_addr address{};
    address.s_addr = word;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT,
// after a heading line.
void add_ipv4_routes(Response &response, const std::string &file)
{
    std::ifstream routes(file);
    std::string line;
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> interface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask))
            continue;
        in_addr address{};
        address.s_addr = hex_word(destination);
        int prefix_length = static_cast<int>(std::bitset<32>(hex_word(mask)).count());
        unsigned route_flags = hex_word(flags);
        std::string via = route_flags & kRouteGateway ? ipv4_text(hex_word(gateway)) : "";
        add_route(response, {prefix_text(AF_INET, &address, prefix_length), "inet", via, interface,
                             std::strtoul(metric.c_str(), nullptr, 10), route_flags});
    }
}

bool parse_ipv6(const std::string &hex, in6_addr &address)
{
    if (hex.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i)
        address.s6_addr[i] = static_cast<uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
    return true;
}

// Destination, prefix length, source, source prefix length, next hop,
// metric, reference count, use count, flags, interface; no heading.
void add_ipv6_routes(Response &response, const std::string &file)
{
    std::ifstream routes(file);
    std::string line;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string destination, prefix_length, source, source_length, next_hop, metric, refcnt,
            use, flags, interface;
        if (!(fields >> destination >> prefix_length >> source >> source_length >> next_hop >>
              metric >> refcnt >> use >> flags >> interface))
            continue;
        in6_addr address{}, gateway{};
        if (!parse_ipv6(destination, address) || !parse_ipv6(next_hop, gateway))
            continue;
        unsigned route_flags = hex_word(flags);
        std::string via;
        if (route_flags & kRouteGateway) {
            char text[INET6_ADDRSTRLEN];
            via = inet_ntop(AF_INET6, &gateway, text, sizeof text);
        }
        int length = static_cast<int>(hex_word(prefix_length));
        add_route(response, {prefix_text(AF_INET6, &address, length), "inet6", via, interface,
                             hex_word(metric), route_flags});
    }
}

}  // namespace

Response interfaces_response(const std::string &root, bool brief)
{
    Response response;
    if (brief)
        response.attr("/show/interfaces/brief", CLI_KEYWORD_VALUE);
    std::string net = root + "/sys/class/net";
    for (const std::string &name : directory_names(net))
        add_interface(response, net, name, brief);
    return response;
}

Response routes_response(const std::string &root, bool brief)
{
    Response response;
    if (brief)
        response.attr("/show/ip/routes/brief", CLI_KEYWORD_VALUE);
    add_ipv4_routes(response, root + "/proc/net/route");
    add_ipv6_routes(response, root + "/proc/net/ipv6_route");
    return response;
}

}  // namespace shell

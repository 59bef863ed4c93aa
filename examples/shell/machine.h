// machine.h - the responses of the shell's show commands, made from the
// machine's own network state when the command runs: the interfaces of
// /sys/class/net with their addresses, and the routes of /proc/net/route
// and /proc/net/ipv6_route.
//
// A response is made as the printer reads it (Response::more): an
// interface a piece, or the next routes of the route table, which is read
// a line at a time and never kept whole.
//
// Every file is read below `root` ("" on a live machine), so the tests can
// point the shell at a fixed tree of the same files.  Nothing is made up: a
// file that cannot be read gives no attribute.  IPv4 addresses have no
// file: they are asked of the kernel (getifaddrs) on the live machine only.
#ifndef CLIPRN_SHELL_MACHINE_H
#define CLIPRN_SHELL_MACHINE_H

#include "response.h"

#include <string>
#include <vector>

namespace shell {

// show interfaces [NAME]: one entry per interface (sorted by name), or the
// one named, with its admin and operational state, MTU, speed, MAC address,
// IPv4 and IPv6 addresses and every counter of statistics/.  With `brief`,
// the response opens with the brief keyword and leaves the addresses and
// counters out: one table row per interface.  False, with `error` set,
// when there is no interface NAME.
// The names of the interfaces of /sys/class/net, sorted.
std::vector<std::string> interface_names(const std::string &root);

bool interfaces_response(const std::string &root, const std::string &name, bool brief,
                         Response &response, std::string &error);

// show ip route / show ipv6 route [SELECTOR]: one entry per route of
// `family` (AF_INET or AF_INET6), in the kernel's order; a destination of
// prefix length 0 reads "default".  SELECTOR keeps the routes of one
// prefix (ADDRESS/LENGTH, or "default"), or those an address takes (the
// longest prefixes that hold it).  With `brief`, the response opens with
// the brief keyword.  False, with `error` set, when SELECTOR is not an
// address or prefix of the family, or no route matches it; false with no
// error when `stop` (asked now and then) said to stop.
bool routes_response(const std::string &root, int family, const std::string &selector, bool brief,
                     const StopQuestion &stop, Response &response, std::string &error);

}  // namespace shell

#endif

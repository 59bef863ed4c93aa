// machine.h - the responses of the shell's show commands, made from the
// machine's own network state when the command runs: the interfaces of
// /sys/class/net and the routes of /proc/net/route and /proc/net/ipv6_route.
//
// Every path is read below `root` ("" on a live machine), so the tests can
// point the shell at a fixed tree of the same files.  Nothing is made up:
// a file that cannot be read gives no attribute.
#ifndef CLIPRN_SHELL_MACHINE_H
#define CLIPRN_SHELL_MACHINE_H

#include "response.h"

#include <string>

namespace shell {

// show interfaces: one entry per interface (sorted by name) with its
// state, MTU, MAC address, speed and every counter of statistics/.  With
// `brief`, the response opens with the brief keyword and leaves the
// counters out: one table row per interface.
Response interfaces_response(const std::string &root, bool brief);

// show ip route: one entry per route, IPv4 first, in the kernel's order;
// a destination of prefix length 0 reads "default".  With `brief`, the
// response opens with the brief keyword.
Response routes_response(const std::string &root, bool brief);

}  // namespace shell

#endif

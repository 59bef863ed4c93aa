// server.h - telnet sessions on the loopback address, each in a thread of
// its own, bounded so that no client can take the server down.
#ifndef CLIPRN_SHELL_SERVER_H
#define CLIPRN_SHELL_SERVER_H

#include "session.h"

namespace shell {

// Listens on 127.0.0.1 port options.port and serves each client as a
// session until it is stopped (or, with options.sessions, until that
// many sessions have ended).  A client the server cannot take (too many
// sessions, no descriptor or thread left) is told so in one line, closed
// and logged; the server goes on.  Returns the exit status.
int run_server(const Options &options);

}  // namespace shell

#endif

// line_stream.h - a stdio stream that cuts what is written to it into lines
// and hands each complete line, without its newline, to a function.
//
// The shell gives the library such a stream: every line the library writes
// then reaches libcli's cli_print, whose filters (| include, | count...) act
// on it.  A line handler that fails (the client has gone) makes every later
// write to the stream fail with the handler's errno, so stdio and the
// library see a write error instead of writing into the void.
#ifndef CLIPRN_SHELL_LINE_STREAM_H
#define CLIPRN_SHELL_LINE_STREAM_H

#include <cstdio>

namespace shell {

// Receives one line, zero-terminated and without its '\n'.  Returns false,
// with errno set, when the line could not be delivered.
using LineHandler = bool (*)(void *context, const char *line);

// Opens the stream.  With `drop_cr`, a '\r' before the '\n' is left out of
// the line.  Closing the stream hands over a last line that has no '\n'.
// Returns null (errno set) when the stream cannot be made.
FILE *open_line_stream(LineHandler handler, void *context, bool drop_cr);

}  // namespace shell

#endif

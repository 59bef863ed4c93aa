// response.h - the response of a show command as the shell keeps it: its
// attributes in order, each a key flag, a path, a value and the value's
// JSON type, and the markers that change a listing's layout.  The shell serves it to its printers through a struct
// cli_host (response.cpp) and can write it out as a response file for
// cliprn (`debug response COMMAND`).
#ifndef CLIPRN_SHELL_RESPONSE_H
#define CLIPRN_SHELL_RESPONSE_H

#include "cli_printer.h"

#include <set>
#include <string>
#include <vector>

namespace shell {

struct Attribute {
    bool is_key;
    const std::string *path;  // one of the response's paths; null for a marker
    std::string value;
    int type;        // CLI_VALUE_STRING, CLI_VALUE_NUMBER...
    int marker = 0;  // a marker id (CLI_ATTR_TOGGLE_CONTEXT...) instead of an attribute
};

// The paths are kept once each: a large response repeats a few paths, and
// a copy of each for every attribute would cost most of its making.
struct Response {
    std::vector<Attribute> attributes;
    std::set<std::string> paths;

    void key(const std::string &path, std::string value)
    {
        attributes.push_back({true, &*paths.insert(path).first, std::move(value), CLI_VALUE_STRING});
    }
    void attr(const std::string &path, std::string value, int type = CLI_VALUE_STRING)
    {
        attributes.push_back({false, &*paths.insert(path).first, std::move(value), type});
    }
    void marker(int id) { attributes.push_back({false, nullptr, "", CLI_VALUE_STRING, id}); }
};

// Asked now and then while a large response is made or read: whether the
// command should stop (its client has gone...).
struct StopQuestion {
    bool (*ask)(void *context) = nullptr;
    void *context = nullptr;
    bool operator()() const { return ask != nullptr && ask(context); }
};

// A response being read by a printer, and the question it asks between
// attributes: whether the call should end (the client has gone...).
struct ResponseReader {
    const Response *response;
    size_t next;
    StopQuestion should_stop;
};

// The host functions that read a ResponseReader, given as both the
// context and the response of cli_printer_show.
extern const cli_host kResponseHost;

// `response` as a response file: a comment line naming `command`, then one
// item a line; values that need it are quoted and escaped, and a value
// whose type is not a string says its type after the kind ("attr:number").
std::string response_file_text(const Response &response, const std::string &command);

}  // namespace shell

#endif

// response.h - the response of a show command as the shell serves it: its
// attributes in order, each a key flag, a path, a value and the value's
// JSON type, and the markers that change a listing's layout.  The shell
// serves it to its printers through a struct cli_host (response.cpp) and
// can write it out as a response file for cliprn (`debug response
// COMMAND`).
//
// A response is made as it is read, a piece at a time: the printer uses a
// host's strings only until its next call of `next`, so a session holds
// one piece of its response, however large the response and however long
// its client takes to read it.
#ifndef CLIPRN_SHELL_RESPONSE_H
#define CLIPRN_SHELL_RESPONSE_H

#include "cli_printer.h"

#include <functional>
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
    std::vector<Attribute> attributes;  // the piece made and not read yet
    std::set<std::string> paths;
    // Adds the next piece of attributes; false once there is none.  Unset:
    // the response is the attributes made at once.
    std::function<bool(Response &)> more;

    // Drops the piece that has been read and makes the next; false at the
    // end of the response.
    bool next_piece()
    {
        attributes.clear();
        return more && more(*this);
    }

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
// attributes: whether the call should end (the client has gone...).  An
// attribute's id is its index in the piece being read.
struct ResponseReader {
    Response *response;
    size_t next;  // in response->attributes
    StopQuestion should_stop;
    size_t read = 0;      // attributes read in all
    size_t max_keys = 0;  // more keys than this cancel the call; 0: no limit
    size_t keys = 0;      // keys read
    bool too_many_keys = false;
};

// The host functions that read a ResponseReader, given as both the
// context and the response of cli_printer_show.
extern const cli_host kResponseHost;

// The attributes of a piece of a response as lines of a response file, one
// item a line; values that need it are quoted and escaped, and a value
// whose type is not a string says its type after the kind ("attr:number").
std::string response_file_lines(const std::vector<Attribute> &attributes);

}  // namespace shell

#endif

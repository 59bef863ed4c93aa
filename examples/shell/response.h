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
#include "host.h"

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

// The piece of a response being read, as the host kit's host functions
// read it (host.h).  An attribute's id is its index in the piece.
class Piece {
public:
    explicit Piece(const Response &response) : attributes_(response.attributes) {}
    size_t size() const { return attributes_.size(); }
    int id(size_t index) const
    {
        int marker = attributes_[index].marker;
        return marker != 0 ? marker : static_cast<int>(index);
    }
    bool is_key(size_t index) const { return attributes_[index].is_key; }
    const char *path(size_t index) const
    {
        const std::string *path = attributes_[index].path;
        return path != nullptr ? path->c_str() : nullptr;
    }
    const char *value(size_t index) const { return attributes_[index].value.c_str(); }
    int type(size_t index) const { return attributes_[index].type; }

private:
    const std::vector<Attribute> &attributes_;
};

// A response being read by a printer, a piece at a time, and the question
// it asks between attributes: whether the call should end (the client has
// gone...).  `reading` is both the context and the response of
// cli_printer_show.
struct ResponseReader {
    ResponseReader(Response *being_read, StopQuestion stop);
    ResponseReader(const ResponseReader &) = delete;
    ResponseReader &operator=(const ResponseReader &) = delete;

    Response *response;
    StopQuestion should_stop;
    size_t read = 0;      // attributes read in all
    size_t max_keys = 0;  // more keys than this cancel the call; 0: no limit
    size_t keys = 0;      // keys read
    bool too_many_keys = false;
    Piece piece;
    hostkit::Reading<Piece> reading;
};

// The host functions that read a ResponseReader's reading: the kit's live
// ones, which ask the reader whether to stop and for the next piece.
extern const cli_host &kResponseHost;

// The attributes of a piece of a response as lines of a response file, one
// item a line; values that need it are quoted and escaped, and a value
// whose type is not a string says its type after the kind ("attr:number").
std::string response_file_lines(const std::vector<Attribute> &attributes);

}  // namespace shell

#endif

// response.h - the response of a show command as the shell keeps it: its
// attributes in order, each a key flag, a path and a value.  The shell
// serves it to the library through the three host functions of cli_host.h
// (response.cpp defines them) and can write it out as a response file for
// cliprn (`debug response COMMAND`).
#ifndef CLIPRN_SHELL_RESPONSE_H
#define CLIPRN_SHELL_RESPONSE_H

#include <cstdio>
#include <string>
#include <vector>

namespace shell {

struct Attribute {
    bool is_key;
    std::string path;
    std::string value;
};

struct Response {
    std::vector<Attribute> attributes;

    void key(std::string path, std::string value)
    {
        attributes.push_back({true, std::move(path), std::move(value)});
    }
    void attr(std::string path, std::string value)
    {
        attributes.push_back({false, std::move(path), std::move(value)});
    }
};

// How a response is printed: the listing driver (which hands a response
// that opens with "brief" to the tables) or the JSON view.
enum class View { Listing, Json };

// Prints `response` with one driver call, to the calling thread's output
// stream of the library.
void print_response(Response &response, View view);

// Writes `response` as a response file, one item a line, after a comment
// line naming `command`; values that need it are quoted and escaped.
void write_response_file(const Response &response, const std::string &command, FILE *out);

}  // namespace shell

#endif

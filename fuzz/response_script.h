// Turns a fuzz input into the responses that the listing and table targets
// serve through the test host.  The input is read as a small line-based
// script, so that seeds and crash reproducers stay readable; any bytes at
// all decode to some responses.
//
// Each line is one record; its first character is the kind:
//   K PATH=VALUE    a key
//   I PATH=VALUE    an item
//   D SEG=VALUE     a key one level below the last key: its path + "/" + SEG
//   A cPATH=VALUE   an item served under an unusual id picked by c (ids
//                   next to the marker ids; the marker ids themselves too
//                   when markers are read as attributes)
//   N, C, L         the newline, path-context and layout markers
//   E               end of this response: the records after it form the
//                   next response, served to the next driver call
//   R<n>            repeat the records since the last key n more times
//   W<n>=VALUE      n items below the last key, paths KEY/c0, KEY/c1, ...
// A PATH, SEG or VALUE is one of:
//   ~               null (the host returns a null pointer)
//   #c              the vocabulary text picked by the character c
//   *<n>c           the character c repeated n times
//   anything else   the bytes themselves
// A record without "=" has the value "".  Counts and lengths are capped,
// and the whole input (every response, repetitions included) has a budget
// of 112 items and 4 KiB of their paths and values; the items past it are
// dropped.  So an input prints at most a few megabytes, and most run in
// well under a millisecond.
#ifndef CLIPRN_FUZZ_RESPONSE_SCRIPT_H
#define CLIPRN_FUZZ_RESPONSE_SCRIPT_H

#include <string_view>
#include <vector>

#include "test_host.h"

namespace fuzzscript {

// `markers_are_attributes`: the responses are for the table driver, which
// reads every id, marker ids included, as an attribute.  For the listing
// driver, the markers of a response that it hands to the table driver
// (see hands_over) are attributes too, after the first attribute.
std::vector<testhost::Response> decode(std::string_view input, bool markers_are_attributes);

// The responses as the script writes them, markers always markers: for the
// JSON view, which knows the markers and hands nothing over.
std::vector<testhost::Response> decode_as_written(std::string_view input);

// True when the listing driver hands `rsp` to the table driver: the first
// attribute's last path token is "brief" or "summary" and its value is
// exactly "keyword".
bool hands_over(const testhost::Response &rsp);

// What the table driver reads of a response handed over to it: everything
// after the first attribute.
testhost::Response after_first_attribute(const testhost::Response &rsp);

}  // namespace fuzzscript

#endif

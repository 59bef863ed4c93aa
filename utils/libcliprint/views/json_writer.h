/*
 * json_writer.h - what the JSON document takes from its writer.  Private
 * to the library.  JsonDocument::write itself is in json_writer.cpp.
 */
#ifndef LIBCLIPRN_JSON_WRITER_H
#define LIBCLIPRN_JSON_WRITER_H

#include <string>
#include <string_view>

namespace libcliprn {

// The written form of a member's name: the name as a JSON string, then ": ".
std::string written_name(std::string_view name);

// Whether `text` is a number as JSON writes one: an optional minus, an
// integer part without leading zeros, an optional fraction and exponent.
bool is_json_number(std::string_view text);

}  // namespace libcliprn

#endif

// byte_name.h - how cliprn's messages name a byte: "0x1B".  Response files
// and JSON documents refuse the same bytes and name them the same way.
#ifndef CLIPRN_BYTE_NAME_H
#define CLIPRN_BYTE_NAME_H

#include <cstdio>
#include <string>

namespace cliprn {

inline std::string hex_byte(unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace cliprn

#endif

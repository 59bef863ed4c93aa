// items.h - the kinds of item a response holds and the types of a value,
// as the response file writes them and the host functions hand them out.
#ifndef HOSTKIT_ITEMS_H
#define HOSTKIT_ITEMS_H

#include "cli_common.h"

#include <cstdint>

namespace hostkit {

enum class ItemKind : uint8_t { Key, Attr, Newline, ToggleContext, ToggleLayout };

// The type a value is written with in the JSON view; its number is the
// host's CLI_VALUE_* for it.  A member of a list has CLI_VALUE_ARRAY or-ed
// in (list_member).
enum class ValueType : uint16_t {
    String = CLI_VALUE_STRING,
    Number = CLI_VALUE_NUMBER,
    Boolean = CLI_VALUE_BOOLEAN,
    Null = CLI_VALUE_NULL,
    EmptyList = CLI_VALUE_EMPTY_LIST,
    EmptyObject = CLI_VALUE_EMPTY_OBJECT,
};

// A member of a list whose members are of type `type`.
constexpr ValueType list_member(ValueType type)
{
    return static_cast<ValueType>(static_cast<int>(type) | CLI_VALUE_ARRAY);
}
constexpr bool is_list_member(ValueType type)
{
    return (static_cast<int>(type) & CLI_VALUE_ARRAY) != 0;
}
// The type of the value itself, a list member or not.
constexpr ValueType member_type(ValueType type)
{
    return static_cast<ValueType>(static_cast<int>(type) & ~CLI_VALUE_ARRAY);
}

// The marker id of a marker kind; CLI_ATTR_END for a key or an attribute.
inline int marker_id_of(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Newline:
        return CLI_ATTR_NEWLINE;
    case ItemKind::ToggleContext:
        return CLI_ATTR_TOGGLE_CONTEXT;
    case ItemKind::ToggleLayout:
        return CLI_ATTR_TOGGLE_LAYOUT;
    case ItemKind::Key:
    case ItemKind::Attr:
        break;
    }
    return CLI_ATTR_END;
}

inline bool is_attribute_kind(ItemKind kind) { return kind == ItemKind::Key || kind == ItemKind::Attr; }

}  // namespace hostkit

#endif

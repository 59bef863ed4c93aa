/*
 * intake.h - reading a response from the host.  Private to the library.
 *
 * Map:
 *   - next_attribute: the drivers' loop step, the next attribute or
 *     marker id and its handle; it ends at the response's end, at a
 *     printer host's cancel, and once a write of the call has failed.
 *   - is_marker, is_view_word, is_table_keyword, is_unknown_value: what
 *     an id, a path or a value means to the drivers.
 *   - read_host_texts: what every view reads of an attribute (path, key
 *     flag, value and its length); read_host_attribute, the same with the
 *     placeholder and the path's cached tokens, as the listing and the
 *     tables read it (attribute_with_tokens: the same from texts already
 *     read).
 *
 * The host's functions (intake/host.h) are called in the order both
 * interfaces give, each once per attribute.
 */
#ifndef LIBCLIPRN_INTAKE_H
#define LIBCLIPRN_INTAKE_H

#include "cli_common.h"
#include "intake/filter_host.h"
#include "intake/host.h"
#include "output/output.h"
#include "intake/path_cache.h"
#include "core/texts.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace libcliprn {

// A marker id: it changes the listing's layout, and is no attribute.
inline bool is_marker(int id)
{
    return id == CLI_ATTR_NEWLINE || id == CLI_ATTR_TOGGLE_CONTEXT || id == CLI_ATTR_TOGGLE_LAYOUT;
}

// A last token that, with the value "keyword", chooses the table view.
inline bool is_view_word(std::string_view last)
{
    return last == "brief" || last == "summary";
}

// Steps through the response: the next id and its handle, or false at
// the end of the response, when the host cancels the call (a printer's
// host), and, since the rest would be lost, once a write of this call has
// failed.  Every driver reads the response with it.
template <class Host>
inline bool next_attribute(const Host &r, int *id, int *handle)
{
    if (output_failed())
        return false;
    *id = r.next(handle);
    if (*id == CLI_ATTR_CANCEL && r.can_cancel()) {
        cancel_call();
        return false;
    }
    return *id != CLI_ATTR_END;
}

// Whether the token at `end` of `ts` chooses a table view (with the
// value "keyword").
inline bool is_table_keyword(const TokenList *ts, int end)
{
    const char *last = token_at(ts, end);
    return last && is_view_word(last);
}

// A value of `len` bytes that holds the unknown-value text anywhere.
// Shorter values cannot, and nor can a value without its colon: a search
// for one byte spares most values the search for the text.
inline bool is_unknown_value(const char *value, size_t len)
{
    static_assert(CLI_UNKNOWN_VALUE[4] == ':', "the colon of null:unknown-val");
    return len >= sizeof CLI_UNKNOWN_VALUE - 1 && std::memchr(value, ':', len) &&
           std::strstr(value, CLI_UNKNOWN_VALUE);
}

// The views' attributes hold their texts as `char *`, as the original
// interface's records do; these give the empty path and the placeholder
// value a writable home without casting away const.
inline char g_empty_path[] = "";
inline char g_placeholder_value[] = CLI_PLACEHOLDER;

// What the host gives for attribute `id`, read in the order cli_host.h
// gives: the path ("" for a null path), the key flag, and the value with
// its length (null and 0 when missing or unknown).  Every view reads an
// attribute through it.  Inline: it runs for every attribute.
struct HostTexts {
    char *path;
    char *value;
    size_t value_len;
    int is_key;
};

template <class Host>
inline HostTexts read_host_texts(const Host &r, int id, int handle)
{
    int is_key = 0;
    char *path = r.path(id, &is_key);
    char *value = r.value(id, handle);
    HostTexts t;
    t.path = path ? path : g_empty_path;
    t.value_len = value ? std::strlen(value) : 0;
    t.value = value && !is_unknown_value(value, t.value_len) ? value : nullptr;
    if (!t.value)
        t.value_len = 0;
    t.is_key = is_key;
    return t;
}

// One attribute as the listing and the tables read it: the host's texts,
// the value "-" when missing or unknown, and the path's tokens, borrowed
// from the driver's path cache.
struct HostAttribute {
    char *path;
    char *value;
    size_t value_len;
    int is_key;  // as the host gave it
    const CachedTokens *split;
};

// The attribute of the host's texts `t`, with the placeholder and the
// path's tokens.
inline HostAttribute attribute_with_tokens(const HostTexts &t, DriverPathCache *paths)
{
    HostAttribute a;
    a.path = t.path;
    if (t.value) {
        a.value = t.value;
        a.value_len = t.value_len;
    } else {
        a.value = g_placeholder_value;
        a.value_len = sizeof g_placeholder_value - 1;
    }
    a.is_key = t.is_key;
    a.split = &paths->lookup(a.path);
    return a;
}

template <class Host>
inline HostAttribute read_host_attribute(const Host &r, int id, int handle,
                                         DriverPathCache *paths)
{
    return attribute_with_tokens(read_host_texts(r, id, handle), paths);
}

}  // namespace libcliprn

#endif

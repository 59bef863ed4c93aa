// response_host.cpp - serves a parsed response through the host functions.
//
// Attribute ids are the indexes of the items (0, 1, ...), so
// they never collide with CLI_ATTR_END or the marker ids, which are
// negative.  The handle stored with an id is the id again.  The path and
// value strings handed out are the response's own, and stay valid for the
// whole run, longer than the library may use them.
#include "response_host.h"

#include "cli_host.h"
#include "cli_print.h"

namespace cliprn {
namespace {

// The position in the response being served; `rsp` of the driver call.
struct Cursor {
    Response *response;
    size_t next;
};

// The response of the driver call in progress: cmd_path_get and
// cmd_attr_2str are not given `rsp`, only the id.
Response *g_served = nullptr;

// What a marker or an unknown id reads as when the table driver, which
// knows no markers, asks for its path and value: no path (no tokens) and
// the placeholder value.
char g_no_path[] = "";
char g_no_value[] = "-";

int marker_id(ItemKind kind)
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
    return CLI_ATTR_END;  // not a marker
}

// Whether `id` is an attribute of the response being served (not a marker
// or an unknown id).
bool is_attribute(int id)
{
    if (g_served == nullptr || id < 0 || static_cast<size_t>(id) >= g_served->size())
        return false;
    ItemKind kind = g_served->kind(static_cast<size_t>(id));
    return kind == ItemKind::Key || kind == ItemKind::Attr;
}

}  // namespace

void show_response(Response &response, View view)
{
    Cursor cursor{&response, 0};
    g_served = &response;
    switch (view) {
    case View::Listing:
        cli_generic_show_plain(&cursor);
        break;
    case View::Table:
        cli_generic_show_table(&cursor);
        break;
    case View::Json:
        cli_generic_show_json(&cursor);
        break;
    }
    g_served = nullptr;
}

}  // namespace cliprn

using cliprn::Cursor;

extern "C" int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    Cursor *cursor = static_cast<Cursor *>(rsp);
    if (cursor == nullptr || cursor->next >= cursor->response->size())
        return CLI_ATTR_END;
    size_t index = cursor->next++;
    int id = cliprn::marker_id(cursor->response->kind(index));
    if (id == CLI_ATTR_END)
        id = static_cast<int>(index);
    if (handle != nullptr)
        *handle = id;
    if (aux != nullptr)
        *aux = 0;
    return id;
}

extern "C" char *cmd_path_get(int /*zero*/, int id, int *is_key)
{
    bool known = cliprn::is_attribute(id);
    size_t index = static_cast<size_t>(id);
    if (is_key != nullptr)
        *is_key = known && cliprn::g_served->kind(index) == cliprn::ItemKind::Key;
    return known ? cliprn::g_served->path(index) : cliprn::g_no_path;
}

extern "C" char *cmd_attr_2str(int id, int /*handle*/)
{
    return cliprn::is_attribute(id) ? cliprn::g_served->value(static_cast<size_t>(id))
                                    : cliprn::g_no_value;
}

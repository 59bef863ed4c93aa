// response_host.cpp - serves a parsed response through the host functions.
//
// Attribute ids are the indexes of the items in the file (0, 1, ...), so
// they never collide with CLI_ATTR_END or the marker ids, which are
// negative.  The handle stored with an id is the id again.  The path and
// value strings handed out are the items' own, and stay valid for the
// whole run, longer than the library may use them.
#include "response_host.h"

#include "cli_host.h"
#include "cli_print.h"

namespace cliprn {
namespace {

// The position in the response being served; `rsp` of the driver call.
struct Cursor {
    std::vector<ResponseItem> *items;
    size_t next;
};

// The response of the driver call in progress: cmd_path_get and
// cmd_attr_2str are not given `rsp`, only the id.
std::vector<ResponseItem> *g_served = nullptr;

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

// The attribute with id `id`, or null for a marker or an unknown id.
ResponseItem *attribute(int id)
{
    if (g_served == nullptr || id < 0 || static_cast<size_t>(id) >= g_served->size())
        return nullptr;
    ResponseItem &item = (*g_served)[static_cast<size_t>(id)];
    return item.kind == ItemKind::Key || item.kind == ItemKind::Attr ? &item : nullptr;
}

}  // namespace

void show_response(std::vector<ResponseItem> &items, View view)
{
    Cursor cursor{&items, 0};
    g_served = &items;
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
using cliprn::ResponseItem;

extern "C" int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    Cursor *cursor = static_cast<Cursor *>(rsp);
    if (cursor == nullptr || cursor->next >= cursor->items->size())
        return CLI_ATTR_END;
    size_t index = cursor->next++;
    int id = cliprn::marker_id((*cursor->items)[index].kind);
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
    ResponseItem *item = cliprn::attribute(id);
    if (is_key != nullptr)
        *is_key = item != nullptr && item->kind == cliprn::ItemKind::Key;
    return item != nullptr ? item->path.data() : cliprn::g_no_path;
}

extern "C" char *cmd_attr_2str(int id, int /*handle*/)
{
    ResponseItem *item = cliprn::attribute(id);
    return item != nullptr ? item->value.data() : cliprn::g_no_value;
}

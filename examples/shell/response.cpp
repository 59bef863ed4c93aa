// response.cpp - serves a Response through the host functions, and writes
// it as a response file.
//
// Attribute ids are the attributes' indexes and the handle stored with an
// id is the id again.  cmd_path_get and cmd_attr_2str are given only the
// id, not the response, so the response being served is remembered per
// thread: sessions in other threads serve their own responses at the same
// time.
#include "response.h"

#include "cli_host.h"
#include "cli_print.h"

namespace shell {
namespace {

struct Cursor {
    Response *response;
    size_t next;
};

thread_local Response *t_served = nullptr;

Attribute *served_attribute(int id)
{
    if (t_served == nullptr || id < 0 || static_cast<size_t>(id) >= t_served->attributes.size())
        return nullptr;
    return &t_served->attributes[static_cast<size_t>(id)];
}

// A value the response file format takes unquoted: not empty, no space at
// either end, no leading '"' and no control character.
bool is_plain_value(const std::string &value)
{
    if (value.empty() || value.front() == ' ' || value.back() == ' ' || value.front() == '"')
        return false;
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

void write_quoted(const std::string &value, FILE *out)
{
    fputc('"', out);
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            fputc('\\', out);
            fputc(c, out);
        } else if (c == '\n') {
            fputs("\\n", out);
        } else if (c == '\t') {
            fputs("\\t", out);
        } else if (c < 0x20 || c == 0x7f) {
            fprintf(out, "\\x%02x", c);
        } else {
            fputc(c, out);
        }
    }
    fputc('"', out);
}

}  // namespace

void print_response(Response &response, View view)
{
    Cursor cursor{&response, 0};
    t_served = &response;
    if (view == View::Json)
        cli_generic_show_json(&cursor);
    else
        cli_generic_show_plain(&cursor);
    t_served = nullptr;
}

void write_response_file(const Response &response, const std::string &command, FILE *out)
{
    fputs("# ", out);
    fputs(command.c_str(), out);
    fputc('\n', out);
    for (const Attribute &attribute : response.attributes) {
        fputs(attribute.is_key ? "key " : "attr ", out);
        fputs(attribute.path.c_str(), out);
        fputc(' ', out);
        if (is_plain_value(attribute.value))
            fputs(attribute.value.c_str(), out);
        else
            write_quoted(attribute.value, out);
        fputc('\n', out);
    }
}

}  // namespace shell

using shell::Attribute;
using shell::Cursor;

extern "C" int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    auto *cursor = static_cast<Cursor *>(rsp);
    if (cursor->next >= cursor->response->attributes.size())
        return CLI_ATTR_END;
    int id = static_cast<int>(cursor->next++);
    *handle = id;
    *aux = 0;
    return id;
}

extern "C" char *cmd_path_get(int, int id, int *is_key)
{
    static char no_path[] = "";
    Attribute *attribute = shell::served_attribute(id);
    *is_key = attribute != nullptr && attribute->is_key;
    return attribute != nullptr ? attribute->path.data() : no_path;
}

extern "C" char *cmd_attr_2str(int id, int)
{
    Attribute *attribute = shell::served_attribute(id);
    return attribute != nullptr ? attribute->value.data() : nullptr;
}

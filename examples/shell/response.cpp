// response.cpp - serves a Response through a struct cli_host, and writes
// it as a response file.
//
// Attribute ids are the attributes' indexes in the piece being read (the
// printer asks about an attribute only until its next `next`), and the
// handle stored with an id is the id again.  Every function is given the reader, so sessions in
// many threads serve their own responses at the same time.
#include "response.h"

#include <cstdio>

namespace shell {
namespace {

// How often the reader asks whether to stop: a question costs a system
// call now and then, and 64 attributes take microseconds.
const size_t kStopQuestionEvery = 64;

const Attribute *attribute_of(void *context, int id)
{
    const Response &response = *static_cast<ResponseReader *>(context)->response;
    if (id < 0 || static_cast<size_t>(id) >= response.attributes.size())
        return nullptr;
    return &response.attributes[static_cast<size_t>(id)];
}

int next_attribute(void *, void *rsp, int *handle)
{
    auto &reader = *static_cast<ResponseReader *>(rsp);
    if (reader.read++ % kStopQuestionEvery == 0 && reader.should_stop())
        return CLI_ATTR_CANCEL;
    while (reader.next >= reader.response->attributes.size()) {
        reader.next = 0;
        if (!reader.response->next_piece())
            return reader.should_stop() ? CLI_ATTR_CANCEL : CLI_ATTR_END;
    }
    int id = static_cast<int>(reader.next++);
    *handle = id;
    const Attribute &attribute = reader.response->attributes[static_cast<size_t>(id)];
    if (attribute.is_key && reader.max_keys != 0 && ++reader.keys > reader.max_keys) {
        reader.too_many_keys = true;
        return CLI_ATTR_CANCEL;
    }
    int marker = attribute.marker;
    return marker != 0 ? marker : id;
}

const char *attribute_path(void *context, int id, int *is_key)
{
    const Attribute *attribute = attribute_of(context, id);
    *is_key = attribute != nullptr && attribute->is_key;
    return attribute != nullptr ? attribute->path->c_str() : nullptr;
}

const char *attribute_value(void *context, int id, int)
{
    const Attribute *attribute = attribute_of(context, id);
    return attribute != nullptr ? attribute->value.c_str() : nullptr;
}

int attribute_type(void *context, int id, int)
{
    const Attribute *attribute = attribute_of(context, id);
    return attribute != nullptr ? attribute->type : CLI_VALUE_STRING;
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

void append_quoted(std::string &text, const std::string &value)
{
    text += '"';
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    text += '"';
}

// A value that is not a string says its type after its kind: "attr:number".
const char *type_suffix(int type)
{
    switch (type) {
    case CLI_VALUE_NUMBER: return ":number";
    case CLI_VALUE_BOOLEAN: return ":boolean";
    case CLI_VALUE_NULL: return ":null";
    default: return "";
    }
}

const char *marker_word(int marker)
{
    switch (marker) {
    case CLI_ATTR_NEWLINE: return "newline";
    case CLI_ATTR_TOGGLE_CONTEXT: return "toggle-context";
    default: return "toggle-layout";
    }
}

}  // namespace

const cli_host kResponseHost = {next_attribute, attribute_path, attribute_value, attribute_type};

std::string response_file_lines(const std::vector<Attribute> &attributes)
{
    std::string text;
    for (const Attribute &attribute : attributes) {
        if (attribute.marker != 0) {
            text += marker_word(attribute.marker);
            text += '\n';
            continue;
        }
        text += attribute.is_key ? "key" : "attr";
        text += type_suffix(attribute.type);
        text += ' ';
        text += *attribute.path;
        text += ' ';
        if (is_plain_value(attribute.value))
            text += attribute.value;
        else
            append_quoted(text, attribute.value);
        text += '\n';
    }
    return text;
}

}  // namespace shell

// response.cpp - builds a response held in memory (see response.h).
#include "response.h"

namespace hostkit {
namespace {

// Leaves id at 0, so Response::id() serves the item's index: the third item added gets 2 unless
// the caller sets an id. Both null flags stay false, so an empty text is served as "", not null.
Item attribute(bool is_key, std::string path, std::string value, int type = CLI_VALUE_STRING)
{
    Item it;
    it.is_key = is_key;
    it.type = type;
    it.path = std::move(path);
    it.value = std::move(value);
    return it;
}

}  // namespace

Response &Response::key(std::string path, std::string value, int type)
{
    return add(attribute(true, std::move(path), std::move(value), type));
}

Response &Response::item(std::string path, std::string value, int type)
{
    return add(attribute(false, std::move(path), std::move(value), type));
}

Response &Response::marker(int id)
{
    Item it;
    it.id = id;
    it.is_marker = true;
    it.null_path = true;
    it.null_value = true;
    return add(std::move(it));
}

// Unlike the overload without texts, an empty path or value here is served as "".
Response &Response::marker(int id, std::string path, std::string value)
{
    Item it = attribute(false, std::move(path), std::move(value));
    it.id = id;
    it.is_marker = true;
    return add(std::move(it));
}

// is_marker stays false even for a marker's id, so response_file_text() writes a key or attr line
// and drops the id.
Response &Response::attribute_with_id(int id, std::string path, std::string value, bool is_key)
{
    Item it = attribute(is_key, std::move(path), std::move(value));
    it.id = id;
    return add(std::move(it));
}

Response &Response::null_path_item(std::string value)
{
    Item it = attribute(false, {}, std::move(value));
    it.null_path = true;
    return add(std::move(it));
}

Response &Response::null_value_item(std::string path)
{
    Item it = attribute(false, std::move(path), {});
    // The flag, not the empty text, makes value() return nullptr.
    it.null_value = true;
    return add(std::move(it));
}

}  // namespace hostkit

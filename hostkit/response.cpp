// response.cpp - builds a response held in memory (see response.h).
#include "response.h"

namespace hostkit {

Response &Response::key(std::string path, std::string value, int type)
{
    Item it;
    it.is_key = true;
    it.type = type;
    it.path = std::move(path);
    it.value = std::move(value);
    return add(std::move(it));
}

Response &Response::item(std::string path, std::string value, int type)
{
    Item it;
    it.type = type;
    it.path = std::move(path);
    it.value = std::move(value);
    return add(std::move(it));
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

Response &Response::marker(int id, std::string path, std::string value)
{
    Item it;
    it.id = id;
    it.is_marker = true;
    it.path = std::move(path);
    it.value = std::move(value);
    return add(std::move(it));
}

Response &Response::attribute_with_id(int id, std::string path, std::string value, bool is_key)
{
    Item it;
    it.id = id;
    it.is_key = is_key;
    it.path = std::move(path);
    it.value = std::move(value);
    return add(std::move(it));
}

Response &Response::null_path_item(std::string value)
{
    Item it;
    it.null_path = true;
    it.value = std::move(value);
    return add(std::move(it));
}

Response &Response::null_value_item(std::string path)
{
    Item it;
    it.null_value = true;
    it.path = std::move(path);
    return add(std::move(it));
}

}  // namespace hostkit

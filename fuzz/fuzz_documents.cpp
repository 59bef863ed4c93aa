// Fuzzes the XML and JSON Lines views (through the printer, with a
// writer) with responses decoded from the input (see response_script.h),
// with the text mode of fuzz_settings.h and, for half the inputs (the
// first byte's low bit), value types from the input's bytes.
//
// The checks, for every response: each call returns 0 (ECANCELED for a
// response with the id CLI_ATTR_CANCEL, which ends the input); libxml2
// reads the XML as one well-formed document whose root is <response>, and
// the document it turns back into by the rules of docs/formats.md is the
// JSON view's, as nlohmann-json reads it; nlohmann-json reads every line
// of the JSON Lines as one object.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include "cli_printer.h"
#include "fuzz_check.h"
#include "fuzz_output.h"
#include "fuzz_settings.h"
#include "host.h"
#include "response_script.h"
#include "test_host.h"

namespace {

using fuzzcheck::require;
using fuzzcheck::Written;
using nlohmann::json;

// An attribute of an element, or "" when it has none.
std::string attribute(xmlNode *element, const char *name)
{
    xmlChar *value = xmlGetProp(element, reinterpret_cast<const xmlChar *>(name));
    std::string text = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return text;
}

bool has_attribute(xmlNode *element, const char *name)
{
    return xmlHasProp(element, reinterpret_cast<const xmlChar *>(name)) != nullptr;
}

// A text of `element` with the escapes of escaped="true" undone: \\ and
// \uHHHH (the characters XML cannot hold, all below U+10000).
std::string unescaped(const std::string &text, xmlNode *element)
{
    if (attribute(element, "escaped") != "true")
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        require(i + 1 < text.size(), "a backslash ends an escaped text");
        if (text[i + 1] == '\\') {
            out += '\\';
            i++;
            continue;
        }
        require(text[i + 1] == 'u' && i + 6 <= text.size(), "an unknown escape");
        // Its UTF-8 as JSON reads the same escape (no surrogate is escaped).
        json decoded = json::parse("\"\\u" + text.substr(i + 2, 4) + "\"", nullptr, false);
        require(!decoded.is_discarded(), "a \\u escape without four hex digits");
        out += decoded.get<std::string>();
        i += 5;
    }
    return out;
}

std::vector<xmlNode *> children(xmlNode *element)
{
    std::vector<xmlNode *> out;
    for (xmlNode *c = element->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            out.push_back(c);
    return out;
}

std::string name_of(xmlNode *element)
{
    if (std::strcmp(reinterpret_cast<const char *>(element->name), "_") == 0) {
        require(has_attribute(element, "name"), "an element _ without a name");
        return unescaped(attribute(element, "name"), element);
    }
    return reinterpret_cast<const char *>(element->name);
}

std::string text_of(xmlNode *element)
{
    xmlChar *content = xmlNodeGetContent(element);
    std::string text = content ? reinterpret_cast<const char *>(content) : "";
    xmlFree(content);
    return text;
}

json members_of(xmlNode *element);

json value_of(xmlNode *element)
{
    std::string type = attribute(element, "type");
    if (type == "array") {
        json array = json::array();
        for (xmlNode *c : children(element))
            array.push_back(value_of(c));
        return array;
    }
    if (type == "null")
        return nullptr;
    if (type == "number" || type == "boolean") {
        json literal = json::parse(text_of(element), nullptr, false);
        require(!literal.is_discarded(), "a literal that is not JSON");
        return literal;
    }
    if (type == "object" || !children(element).empty())
        return members_of(element);
    require(type.empty(), "an unknown type");
    return unescaped(text_of(element), element);
}

// A list entry: no type, and a first child of the element's own name.
bool is_entry(xmlNode *element)
{
    std::vector<xmlNode *> kids = children(element);
    return !has_attribute(element, "type") && !kids.empty() &&
           name_of(kids.front()) == name_of(element);
}

json members_of(xmlNode *element)
{
    std::vector<std::pair<std::string, std::vector<xmlNode *>>> groups;
    std::map<std::string, size_t> group_of;
    for (xmlNode *c : children(element)) {
        std::string name = name_of(c);
        auto [at, added] = group_of.emplace(name, groups.size());
        if (added)
            groups.emplace_back(name, std::vector<xmlNode *>{});
        groups[at->second].second.push_back(c);
    }
    json object = json::object();
    for (auto &[name, elements] : groups) {
        if (elements.size() > 1 || is_entry(elements.front())) {
            json array = json::array();
            for (xmlNode *c : elements)
                array.push_back(value_of(c));
            object[name] = array;
        } else {
            object[name] = value_of(elements.front());
        }
    }
    return object;
}

// What `view` prints of `rsp`; false when more was printed than kept.
bool show(cli_printer *printer, int view, const testhost::Response &rsp, bool cancels,
          std::string *text)
{
    hostkit::Reading<const testhost::Response> reading(rsp);
    const cli_host &host = hostkit::Host<const testhost::Response>::functions(true, false);
    Written written;
    require(cli_printer_set_writer(printer, Written::write, &written) == 0, "no writer");
    int result = cli_printer_show(printer, view, &host, &reading, &reading);
    if (result != (cancels ? ECANCELED : 0))
        std::fprintf(stderr, "view %d: cli_printer_show returned %d (%s)\n", view, result,
                     std::strerror(result));
    require(result == (cancels ? ECANCELED : 0), "cli_printer_show failed");
    *text = std::move(written.text);
    return written.whole;
}

void check_xml(const std::string &xml, const std::string &json_text)
{
    xmlDoc *doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        std::fprintf(stderr, "the XML:\n%s", xml.c_str());
    require(doc != nullptr, "libxml2 does not read the XML");
    xmlNode *root = xmlDocGetRootElement(doc);
    require(root && std::strcmp(reinterpret_cast<const char *>(root->name), "response") == 0,
            "the root element is not <response>");
    json from_xml = members_of(root);
    xmlFreeDoc(doc);
    json document = json::parse(json_text, nullptr, false);
    require(!document.is_discarded(), "the JSON view is not JSON");
    if (from_xml != document)
        std::fprintf(stderr, "the XML:\n%s\nreads as\n%s\nthe JSON view:\n%s", xml.c_str(),
                     from_xml.dump(1).c_str(), json_text.c_str());
    require(from_xml == document, "the XML reads as another document than the JSON view");
}

void check_lines(const std::string &lines)
{
    require(lines.empty() || lines.back() == '\n', "the JSON Lines do not end with a newline");
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        json line = json::parse(lines.substr(at, end - at), nullptr, false);
        if (line.is_discarded() || !line.is_object())
            std::fprintf(stderr, "the JSON Lines:\n%s", lines.c_str());
        require(!line.is_discarded() && line.is_object(), "a line is not one JSON object");
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzcheck::InputSettings settings(data, size);
    bool typed = size > 0 && (data[0] & 1) != 0;
    cli_printer *printer = cli_printer_new();
    require(printer != nullptr && cli_printer_set_text(printer, settings.text()) == 0,
            "no printer");
    std::string_view input(reinterpret_cast<const char *>(data), size);
    for (testhost::Response rsp : fuzzscript::decode_as_written(input)) {
        for (size_t i = 0; typed && i < rsp.items().size(); i++)
            rsp.items()[i].type = static_cast<int>((data[i % size] >> 1) % 4);
        bool cancels = false;
        for (const testhost::Item &it : rsp.items())
            cancels = cancels || it.id == CLI_ATTR_CANCEL;
        std::string json_text, xml, lines;
        bool whole = show(printer, CLI_VIEW_JSON, rsp, cancels, &json_text);
        whole = show(printer, CLI_VIEW_XML, rsp, cancels, &xml) && whole;
        whole = show(printer, CLI_VIEW_JSON_LINES, rsp, cancels, &lines) && whole;
        if (cancels)
            break;
        if (!whole)
            continue;
        check_xml(xml, json_text);
        check_lines(lines);
    }
    cli_printer_free(printer);
    return 0;
}

// Fuzzes the filter expression: the bytes (up to the first NUL) are set as
// a printer's filter.  A refusal must say where it stopped ("at character
// N: expected ...", N within the text and one past it) and keep the
// filter as it was; an expression taken must print a nested response in
// every view without a fault, give a JSON document nlohmann-json reads,
// and print the same as itself in parentheses.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cli_printer.h"
#include "fuzz_check.h"
#include "printer_host.h"

using fuzzcheck::require;
using printerhost::kTypedHost;
using printerhost::Printer;
using testhost::Response;

namespace {

// Disks with partitions and routes with next hops: lists within lists,
// values that read as numbers, one as nothing, and an attribute outside
// every list.
const Response &nested()
{
    static const Response rsp = [] {
        const std::string disk = "/show/blockdevices/blockdevice";
        const std::string part = disk + "/children/blockdevice";
        const std::string route = "/show/routes/route";
        Response r;
        r.item("/show/count", "3");
        r.key(disk, "sda").item(disk + "/type", "disk").item(disk + "/size", "931.5G");
        r.key(part, "sda1").item(part + "/type", "part").item(part + "/size", "512M");
        r.item(disk + "/model", "WDC").toggle_layout();
        r.key(disk, "sr0").item(disk + "/type", "rom").null_value_item(disk + "/size");
        r.key(route, "default").item(route + "/metric", "100", CLI_VALUE_NUMBER);
        r.key(route + "/nexthop", "1").item(route + "/nexthop/interface", "eth0").newline();
        r.key(route + "/nexthop", "2").item(route + "/nexthop/interface", "eth1");
        return r;
    }();
    return rsp;
}

}  // namespace

// What a new printer with the filter `expr` prints of the response in
// `view` (each printer its own mode flags, which the response's toggle
// inverts); null when the filter is refused, its error in *error.
bool show(const std::string &expr, int view, std::string *out, std::string *error = nullptr)
{
    Printer p;
    require(cli_printer_set_filter(p.p, "type == disk") == 0, "a plain filter was refused");
    if (cli_printer_set_filter(p.p, expr.c_str()) != 0) {
        if (error)
            *error = cli_printer_filter_error(p.p);
        *out = p.show(view, nested(), nullptr, kTypedHost);
        return false;
    }
    require(std::strcmp(cli_printer_filter_error(p.p), "") == 0, "an error after a success");
    *out = p.show(view, nested(), nullptr, kTypedHost);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string expr(reinterpret_cast<const char *>(data), size);
    expr.resize(std::strlen(expr.c_str()));

    const int views[] = {CLI_VIEW_LISTING, CLI_VIEW_TABLE, CLI_VIEW_JSON};
    std::string out, error;
    if (!show(expr, CLI_VIEW_LISTING, &out, &error)) {
        unsigned long at = 0;
        int used = 0;
        require(std::sscanf(error.c_str(), "at character %lu: expected %n", &at, &used) == 1 &&
                    used > 0,
                "a refusal without its position");
        require(at >= 1 && at <= expr.size() + 1, "a position outside the text");
        std::string kept;
        show("type == disk", CLI_VIEW_LISTING, &kept);
        require(out == kept, "a refused filter changed the output");
        return 0;
    }
    std::string grouped = "(" + expr + ")";
    for (int view : views) {
        show(expr, view, &out);
        if (view == CLI_VIEW_JSON)
            require(nlohmann::json::accept(out), "the JSON view is not a document");
        std::string again;
        if (show(grouped, view, &again))  // not past the nesting limit
            require(again == out, "parentheses changed what is kept");
    }
    return 0;
}

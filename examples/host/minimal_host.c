/* A complete host: a response in memory, the functions a printer reads it
 * through, and the response printed as a listing and as tables. */
#include "cli_printer.h"

struct attribute {
    const char *path, *value;
    int is_key;
};

static const struct attribute interfaces[] = {
    {"/show/interfaces/interface", "eth0", 1},
    {"/show/interfaces/interface/speed", "100", 0},
    {"/show/interfaces/interface/description", "uplink", 0},
    {"/show/interfaces/interface", "eth1", 1},
    {"/show/interfaces/interface/speed", "10", 0},
};
#define COUNT ((int)(sizeof interfaces / sizeof interfaces[0]))

/* The response is the index of its next attribute; an attribute's id is
 * its index.  The context (unused here) would be the shell's session. */
static int next(void *ctx, void *rsp, int *handle)
{
    int *at = rsp;
    (void)ctx;
    (void)handle;
    return *at < COUNT ? (*at)++ : CLI_ATTR_END;
}

static const char *path(void *ctx, int id, int *is_key)
{
    (void)ctx;
    *is_key = interfaces[id].is_key;
    return interfaces[id].path;
}

static const char *value(void *ctx, int id, int handle)
{
    (void)ctx;
    (void)handle;
    return interfaces[id].value;
}

int main(void)
{
    static const struct cli_host host = {next, path, value, NULL};
    int listing = 0, tables = 0, failed;
    cli_printer *p = cli_printer_new();
    if (!p)
        return 1;
    failed = cli_printer_show(p, CLI_VIEW_LISTING, &host, NULL, &listing) ||
             cli_printer_show(p, CLI_VIEW_TABLE, &host, NULL, &tables);
    cli_printer_free(p);
    return failed;
}

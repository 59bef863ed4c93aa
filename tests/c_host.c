/*
 * A host written in C99: it includes both public headers, defines the three
 * host functions over a small fixed response, and prints a token list, the
 * mode flags and the response's listing.  The test compares its output with
 * c_host.out byte for byte.
 */
#include <stdio.h>
#include <string.h>

#include "cli_host.h"
#include "cli_print.h"

/* One result of cmd_rsp_attr_getnext: a marker id, or an attribute. */
struct attribute {
    int marker; /* a marker id, or 0 for an attribute */
    const char *path;
    const char *value;
    int is_key;
};

static const struct attribute show_interfaces[] = {
    {0, "/show/interfaces/interface", "eth0", 1},
    {0, "/show/interfaces/interface/speed", "100", 0},
    {0, "/show/interfaces/interface/mtu", "1500", 0},
    {CLI_ATTR_TOGGLE_CONTEXT, NULL, NULL, 0},
    {0, "/show/interfaces/interface", "eth1", 1},
    {0, "/show/interfaces/interface/speed", "10", 0},
};

struct response {
    const struct attribute *attributes;
    int count;
    int next; /* index of the next result */
};

/* The host's strings live until the next attribute; the library copies what
 * it keeps. */
static char path_text[128];
static char value_text[128];

/* Attribute ids are indexes + 1; the handle is the index. */
static const struct attribute *attribute_of(int id)
{
    return &show_interfaces[id - 1];
}

int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    struct response *r = rsp;
    const struct attribute *a;
    if (r->next >= r->count)
        return CLI_ATTR_END;
    a = &r->attributes[r->next];
    *handle = r->next;
    *aux = 0;
    r->next++;
    return a->marker != 0 ? a->marker : r->next;
}

char *cmd_path_get(int zero, int id, int *is_key)
{
    const struct attribute *a = attribute_of(id);
    (void)zero;
    *is_key = a->is_key;
    snprintf(path_text, sizeof path_text, "%s", a->path);
    return path_text;
}

char *cmd_attr_2str(int id, int handle)
{
    (void)handle;
    snprintf(value_text, sizeof value_text, "%s", attribute_of(id)->value);
    return value_text;
}

int main(void)
{
    struct response rsp;
    token_stack ts;

    memset(&ts, 0, sizeof ts);
    path_to_tokens("/show/interfaces/interface/mtu", &ts);
    print_token_stack(&ts);
    free_token_stack(&ts);

    printf("g_auto_layout=%d g_path_context=%d\n", g_auto_layout, g_path_context);
    rsp.attributes = show_interfaces;
    rsp.count = (int)(sizeof show_interfaces / sizeof show_interfaces[0]);
    rsp.next = 0;
    cli_generic_show_plain(&rsp);
    printf("g_path_context=%d\n", g_path_context);
    return 0;
}

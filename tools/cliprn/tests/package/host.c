/* A minimal C99 host built against an installed libcliprn: it defines the
 * three host functions, serves one small response to both drivers and
 * prints the library's mode flags. */
#include <cli_host.h>
#include <cli_print.h>

#include <stdio.h>

struct attribute {
    int is_key;
    const char *path;
    const char *value;
};

static const struct attribute response[] = {
    {1, "/show/interfaces/interface", "eth0"},
    {0, "/show/interfaces/interface/speed", "100"},
    {0, "/show/interfaces/interface/description", "uplink"},
    {1, "/show/interfaces/interface", "eth1"},
    {0, "/show/interfaces/interface/speed", "10"},
};
#define RESPONSE_SIZE ((int)(sizeof response / sizeof response[0]))

/* The response handle: the index of the next attribute. */
struct cursor {
    int next;
};

int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    struct cursor *c = rsp;
    if (c->next >= RESPONSE_SIZE)
        return CLI_ATTR_END;
    *handle = c->next;
    *aux = 0;
    return c->next++;
}

char *cmd_path_get(int zero, int id, int *is_key)
{
    (void)zero;
    *is_key = response[id].is_key;
    return (char *)response[id].path;
}

char *cmd_attr_2str(int id, int handle)
{
    (void)handle;
    return (char *)response[id].value;
}

int main(void)
{
    struct cursor plain = {0};
    struct cursor table = {0};
    cli_generic_show_plain(&plain);
    cli_generic_show_table(&table);
    printf("g_auto_layout=%d g_path_context=%d\n", g_auto_layout, g_path_context);
    return 0;
}

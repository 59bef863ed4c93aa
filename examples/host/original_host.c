/* A complete host of the original interface: a response in memory, the
 * three functions it exports for the library to read it through, and the
 * response printed as a listing and as tables. */
#include "cli_host.h"
#include "cli_print.h"

static struct {
    char *path, *value;
    int is_key;
} interfaces[] = {
    {"/show/interfaces/interface", "eth0", 1},
    {"/show/interfaces/interface/speed", "100", 0},
    {"/show/interfaces/interface/description", "uplink", 0},
    {"/show/interfaces/interface", "eth1", 1},
    {"/show/interfaces/interface/speed", "10", 0},
};

/* The response handle is the index of the next attribute.  An id is an
 * attribute's index, and so is the handle stored with it: the other two
 * functions are given no response, so the id alone must find it. */
int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    int *next = rsp;
    (void)aux;
    if (*next == (int)(sizeof interfaces / sizeof interfaces[0]))
        return CLI_ATTR_END;
    *handle = *next;
    return (*next)++;
}

char *cmd_path_get(int zero, int id, int *is_key)
{
    (void)zero;
    *is_key = interfaces[id].is_key;
    return interfaces[id].path;
}

char *cmd_attr_2str(int id, int handle)
{
    (void)id;
    return interfaces[handle].value;
}

int main(void)
{
    int listing = 0, tables = 0;
    cli_generic_show_plain(&listing);
    cli_generic_show_table(&tables);
    return 0;
}

/*
 * A host written in C99: it includes both public headers, defines the three
 * host functions over a small fixed response, and prints the library's
 * version and named constants, a token list, the mode flags, the
 * response's listing and its JSON document, cli_print_last_error after them
 * and after a listing to /dev/full, then sets the output settings, prints
 * a token list with a control byte as safe text and the response's first
 * entry as a whole table with trimmed lines.
 * The test compares its output with c_host.out byte for byte.
 *
 * Built twice: linked with the library, and (CLIPRN_TEST_DLOPEN) as a host
 * that loads the library named by its first argument with dlopen and finds
 * every function and flag it uses by name, as a shell may.
 */
#include <stdio.h>
#include <string.h>

#include <errno.h>

#include "cli_host.h"
#include "cli_print.h"

#ifdef CLIPRN_TEST_DLOPEN
#include <dlfcn.h>

static void (*dl_path_to_tokens)(const char *, token_stack *);
static void (*dl_print_token_stack)(token_stack *);
static void (*dl_free_token_stack)(token_stack *);
static void (*dl_cli_generic_show_plain)(void *);
static void (*dl_cli_generic_show_json)(void *);
static void (*dl_cli_generic_show_table)(void *);
static void (*dl_cli_print_set_output)(FILE *);
static int (*dl_cli_print_set_width)(int);
static int (*dl_cli_print_set_text)(int);
static int (*dl_cli_print_set_table)(int);
static const char *(*dl_cli_print_version)(void);
static int (*dl_cli_print_last_error)(void);
static int *dl_g_auto_layout;
static int *dl_g_path_context;

/* Finds `name` in the library; ISO C has no cast from void * to a function
 * pointer, so the address is copied into the pointer's storage. */
static int find(void *lib, const char *name, void *slot)
{
    void *address = dlsym(lib, name);
    if (!address) {
        fprintf(stderr, "%s not found: %s\n", name, dlerror());
        return 0;
    }
    memcpy(slot, &address, sizeof address);
    return 1;
}

static int load_library(const char *file)
{
    /* RTLD_GLOBAL is not needed for the host functions (the executable
     * exports them); it is what a shell that loads plug-ins would use. */
    void *lib = dlopen(file, RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 0;
    }
    return find(lib, "path_to_tokens", &dl_path_to_tokens) &&
           find(lib, "print_token_stack", &dl_print_token_stack) &&
           find(lib, "free_token_stack", &dl_free_token_stack) &&
           find(lib, "cli_generic_show_plain", &dl_cli_generic_show_plain) &&
           find(lib, "cli_generic_show_json", &dl_cli_generic_show_json) &&
           find(lib, "cli_generic_show_table", &dl_cli_generic_show_table) &&
           find(lib, "cli_print_set_output", &dl_cli_print_set_output) &&
           find(lib, "cli_print_set_width", &dl_cli_print_set_width) &&
           find(lib, "cli_print_set_text", &dl_cli_print_set_text) &&
           find(lib, "cli_print_set_table", &dl_cli_print_set_table) &&
           find(lib, "cli_print_version", &dl_cli_print_version) &&
           find(lib, "cli_print_last_error", &dl_cli_print_last_error) &&
           find(lib, "g_auto_layout", &dl_g_auto_layout) &&
           find(lib, "g_path_context", &dl_g_path_context);
}

#define LIB_FUNCTION(name) dl_##name
#define LIB_FLAG(name) (*dl_##name)
#else
#define LIB_FUNCTION(name) name
#define LIB_FLAG(name) name
#endif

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

int main(int argc, char **argv)
{
    struct response rsp;
    token_stack ts;
    FILE *full;

#ifdef CLIPRN_TEST_DLOPEN
    if (argc != 2 || !load_library(argv[1]))
        return 1;
#else
    (void)argc;
    (void)argv;
#endif

    /* The version is the build's; the constants are usable from C. */
    printf("version %s\n", strcmp(LIB_FUNCTION(cli_print_version)(), CLIPRN_EXPECTED_VERSION) == 0
                               ? "as built"
                               : LIB_FUNCTION(cli_print_version)());
    printf("width %d to %d, %d by default; \"%s\" \"%s\" \"%s\"\n", CLI_WIDTH_MIN,
           CLI_WIDTH_MAX, CLI_WIDTH_DEFAULT, CLI_PLACEHOLDER, CLI_KEYWORD_VALUE,
           CLI_UNKNOWN_VALUE);

    memset(&ts, 0, sizeof ts);
    LIB_FUNCTION(path_to_tokens)("/show/interfaces/interface/mtu", &ts);
    LIB_FUNCTION(print_token_stack)(&ts);
    LIB_FUNCTION(free_token_stack)(&ts);

    printf("g_auto_layout=%d g_path_context=%d\n", LIB_FLAG(g_auto_layout),
           LIB_FLAG(g_path_context));
    rsp.attributes = show_interfaces;
    rsp.count = (int)(sizeof show_interfaces / sizeof show_interfaces[0]);
    rsp.next = 0;
    LIB_FUNCTION(cli_generic_show_plain)(&rsp);
    printf("g_path_context=%d\n", LIB_FLAG(g_path_context));
    rsp.next = 0;
    LIB_FUNCTION(cli_generic_show_json)(&rsp);
    printf("last error %d\n", LIB_FUNCTION(cli_print_last_error)());

    /* A write error: unbuffered, so that it happens inside the call. */
    full = fopen("/dev/full", "w");
    if (!full || setvbuf(full, NULL, _IONBF, 0) != 0)
        return 1;
    LIB_FUNCTION(cli_print_set_output)(full);
    rsp.next = 0;
    LIB_FUNCTION(cli_generic_show_plain)(&rsp);
    LIB_FUNCTION(cli_print_set_output)(NULL);
    fclose(full);
    printf("on /dev/full: %s\n", LIB_FUNCTION(cli_print_last_error)() == ENOSPC ? "ENOSPC" : "?");

    /* The settings: the stream given explicitly, a width in and out of
     * range, the text modes with and without an unknown bit. */
    LIB_FUNCTION(cli_print_set_output)(stdout);
    printf("width 132: %d, width 19: %d\n", LIB_FUNCTION(cli_print_set_width)(132),
           LIB_FUNCTION(cli_print_set_width)(19));
    printf("text UTF-8 and safe: %d, text 4: %d\n",
           LIB_FUNCTION(cli_print_set_text)(CLI_TEXT_UTF8 | CLI_TEXT_SAFE),
           LIB_FUNCTION(cli_print_set_text)(4));
    LIB_FUNCTION(path_to_tokens)("/show/alarm\a/caf\xc3\xa9", &ts);
    LIB_FUNCTION(print_token_stack)(&ts);
    LIB_FUNCTION(free_token_stack)(&ts);
    LIB_FUNCTION(cli_print_set_text)(CLI_TEXT_BYTES);

    /* The table flags, with and without an unknown bit; the first entry
     * (no marker: the table driver reads every id as an attribute). */
    printf("table whole and trim: %d, table 8: %d\n",
           LIB_FUNCTION(cli_print_set_table)(CLI_TABLE_WHOLE | CLI_TABLE_TRIM),
           LIB_FUNCTION(cli_print_set_table)(8));
    rsp.count = 3;
    rsp.next = 0;
    LIB_FUNCTION(cli_generic_show_table)(&rsp);
    LIB_FUNCTION(cli_print_set_table)(0);
    LIB_FUNCTION(cli_print_set_width)(0);
    LIB_FUNCTION(cli_print_set_output)(NULL);
    return 0;
}

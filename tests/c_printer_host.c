/*
 * A host written in C99 against cli_printer.h alone: it exports no
 * function and is linked without -rdynamic.  Two printers with different
 * settings print one response, interleaved, in all three views: one
 * writes to stdout as a stream, the other hands its bytes to a writer.
 * The response toggles the layout, so each printer's own mode flags show
 * in its later calls.  Every result is printed after the output.
 *
 * Built twice.  CLIPRN_TEST_ABI builds the same sequence on the original
 * interface instead (the three exported functions, the thread's settings
 * and the process-wide flags, saved and restored around each call as the
 * printers keep theirs); both builds must print c_printer_host.out byte
 * for byte.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#ifdef CLIPRN_TEST_ABI
#include "cli_host.h"
#include "cli_print.h"
#else
#include "cli_printer.h"
/* Only to show that the original drivers refuse to run here. */
void cli_generic_show_plain(void *rsp);
int cli_print_last_error(void);
#endif

struct item {
    int id;
    int is_key;
    const char *path;
    const char *value;
    int type;
};

static const struct item kResponse[] = {
    {1, 1, "/show/interfaces/interface", "eth0", 0},
    {2, 0, "/show/interfaces/interface/mtu", "1500", 1},
    {3, 0, "/show/interfaces/interface/enabled", "true", 2},
    {4, 0, "/show/interfaces/interface/description", "uplink to the core \xe2\x80\x93 rack 7", 0},
    {CLI_ATTR_TOGGLE_LAYOUT, 0, "", "", 0},
    {5, 1, "/show/interfaces/interface", "eth1", 0},
    {6, 0, "/show/interfaces/interface/mtu", "9000", 1},
    {7, 0, "/show/interfaces/interface/enabled", "no", 2},
    {8, 0, "/show/interfaces/interface/description", NULL, 3},
};
#define ITEMS ((int)(sizeof kResponse / sizeof kResponse[0]))

/* The response's position: the host's context. */
struct reader {
    int next;
};

static const struct item *item_of(int id)
{
    int i;
    for (i = 0; i < ITEMS; i++)
        if (kResponse[i].id == id)
            return &kResponse[i];
    return NULL;
}

static int next_id(struct reader *r, int *handle)
{
    if (r->next >= ITEMS)
        return CLI_ATTR_END;
    *handle = r->next;
    return kResponse[r->next++].id;
}

/* The two printers' settings. */
struct settings {
    int width;
    int text;
    int table;
    int to_writer;
};

static const struct settings kFirst = {40, CLI_TEXT_UTF8 | CLI_TEXT_SAFE, CLI_TABLE_TRIM, 0};
static const struct settings kSecond = {0, CLI_TEXT_BYTES, 0, 1};

#ifdef CLIPRN_TEST_ABI

static struct reader *g_reader;

int cmd_rsp_attr_getnext(void *rsp, int *handle, int *aux)
{
    (void)aux;
    return next_id(rsp, handle);
}

char *cmd_path_get(int zero, int id, int *is_key)
{
    const struct item *it = item_of(id);
    (void)zero;
    *is_key = it->is_key;
    return (char *)it->path;
}

char *cmd_attr_2str(int id, int handle)
{
    (void)handle;
    return (char *)item_of(id)->value;
}

/* A printer as the original interface must imitate it: the settings go
 * into the thread's before each call, the flags into the process's, and
 * the flags come back out after it. */
struct printer {
    struct settings s;
    int auto_layout;
    int path_context;
};

static int show(struct printer *p, int view)
{
    struct reader r = {0};
    static void (*const drivers[])(void *) = {cli_generic_show_plain, cli_generic_show_table,
                                               cli_generic_show_json};
    g_reader = &r;
    cli_print_set_width(p->s.width);
    cli_print_set_text(p->s.text);
    cli_print_set_table(p->s.table);
    g_auto_layout = p->auto_layout;
    g_path_context = p->path_context;
    drivers[view](&r);
    p->auto_layout = g_auto_layout;
    p->path_context = g_path_context;
    return cli_print_last_error();
}

static struct printer g_first = {{0, 0, 0, 0}, 1, 0};
static struct printer g_second = {{0, 0, 0, 0}, 1, 0};

static void make_printers(void)
{
    g_first.s = kFirst;
    g_second.s = kSecond;
}

#define FIRST (&g_first)
#define SECOND (&g_second)
#define LISTING 0
#define TABLE 1
#define JSON 2

#else /* the printer interface */

static int host_next(void *ctx, void *rsp, int *handle)
{
    (void)ctx;
    return next_id(rsp, handle);
}

static const char *host_path(void *ctx, int id, int *is_key)
{
    const struct item *it = item_of(id);
    (void)ctx;
    *is_key = it->is_key;
    return it->path;
}

static const char *host_value(void *ctx, int id, int handle)
{
    (void)ctx;
    (void)handle;
    return item_of(id)->value;
}

static int host_type(void *ctx, int id, int handle)
{
    (void)ctx;
    (void)handle;
    return item_of(id)->type;
}

/* The string view of the same response: no type function. */
static const struct cli_host kHost = {host_next, host_path, host_value, NULL};

static int write_out(void *ctx, const char *text, size_t len)
{
    return fwrite(text, 1, len, ctx) == len ? 0 : 5;
}

static cli_printer *g_first;
static cli_printer *g_second;

static cli_printer *make_printer(const struct settings *s)
{
    cli_printer *p = cli_printer_new();
    if (!p)
        return NULL;
    cli_printer_set_width(p, s->width);
    cli_printer_set_text(p, s->text);
    cli_printer_set_table(p, s->table);
    if (s->to_writer)
        cli_printer_set_writer(p, write_out, stdout);
    else
        cli_printer_set_output(p, stdout);
    return p;
}

static void make_printers(void)
{
    g_first = make_printer(&kFirst);
    g_second = make_printer(&kSecond);
}

static int show(cli_printer *p, int view)
{
    struct reader r = {0};
    return cli_printer_show(p, view, &kHost, NULL, &r);
}

#define FIRST g_first
#define SECOND g_second
#define LISTING CLI_VIEW_LISTING
#define TABLE CLI_VIEW_TABLE
#define JSON CLI_VIEW_JSON

#endif

int main(void)
{
    int results[7];
    int i;
    make_printers();
    results[0] = show(FIRST, LISTING);  /* leaves its auto layout off */
    results[1] = show(SECOND, LISTING); /* its own is still on */
    results[2] = show(FIRST, TABLE);
    results[3] = show(SECOND, JSON);
    results[4] = show(FIRST, LISTING); /* off at the start: back on */
    results[5] = show(SECOND, TABLE);
    results[6] = show(SECOND, LISTING); /* off at the start now */
    printf("results:");
    for (i = 0; i < 7; i++)
        printf(" %d", results[i]);
    printf("\n");
#ifndef CLIPRN_TEST_ABI
    {
        /* The typed view: the same response through a host with types. */
        struct cli_host typed = kHost;
        struct reader r = {0};
        typed.type = host_type;
        printf("typed: %d\n", cli_printer_show(g_second, CLI_VIEW_JSON, &typed, NULL, &r));
        printf("invalid: %d\n", cli_printer_show(g_second, CLI_VIEW_JSON_LINES + 1, &typed, NULL, &r));
    }
    /* This process defines none of the original host's functions. */
    cli_generic_show_plain(NULL);
    printf("original drivers: %s\n", cli_print_last_error() == ENOSYS ? "ENOSYS" : "ran");
    cli_printer_free(g_first);
    cli_printer_free(g_second);
#endif
    return 0;
}

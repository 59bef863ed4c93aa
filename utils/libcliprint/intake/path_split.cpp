/*
 * path_split.cpp - the owned token lists of path_to_tokens and
 * free_token_stack, print_token_stack's line and the limit message (see
 * path_split.h).
 */
#include "intake/path_split.h"

#include "output/output.h"
#include "core/texts.h"

#include <cstdio>

namespace libcliprn {

void report_too_many_tokens(const char *path)
{
    report_limit("Too many tokens in this path: ", path, "!\n");
}

void split_into_owned_tokens(const char *path, token_stack *ts)
{
    split_path(path, ts, [](std::string_view piece) { return copy_text(piece); });
}

void release_tokens(token_stack *ts)
{
    int count = stored_count(ts);
    for (int i = 0; i < count; i++)
        release_text(&ts->tokens[i]);
}

void write_token_stack(const token_stack *ts)
{
    char head[40];  // room for two ints
    int len = std::snprintf(head, sizeof head, "tokens: (%d-%d)", ts->start, ts->end);
    write_bytes(head, static_cast<size_t>(len));
    int last = std::min(ts->end, stored_count(ts) - 1);
    for (int i = std::max(ts->start, 0); i <= last; i++) {
        if (ts->tokens[i]) {
            write_text(" ");
            write_host_text(ts->tokens[i]);
        }
    }
    write_text("\n");
}

}  // namespace libcliprn

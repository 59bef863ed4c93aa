/*
 * path_split.cpp - releasing a token list's tokens and the limit message
 * (see path_split.h).
 */
#include "intake/path_split.h"

#include "output/output.h"
#include "core/texts.h"


namespace libcliprn {

void report_too_many_tokens(const char *path)
{
    report_limit("Too many tokens in this path: ", path, "!\n");
}

void release_tokens(TokenList *ts)
{
    int count = stored_count(ts);
    for (int i = 0; i < count; i++)
        release_text(&ts->tokens[i]);
}

}  // namespace libcliprn

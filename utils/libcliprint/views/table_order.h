/*
 * table_order.h - the columns and rows the table driver prints, in the
 * order it prints them (cli_print_set_columns, cli_print_set_sort).
 * Private to the library.
 *
 * Map:
 *   - same_heading: a column's name compared without regard to ASCII case.
 *   - next_name, for_each_name, names_heading: the names of a list.
 *   - choose_columns: the key column, then the columns the list names.
 *   - sort_rows: the rows in the order of one column's cells (numbers as
 *     numbers, then texts by bytes, the placeholder last; stable).
 */
#ifndef LIBCLIPRN_TABLE_ORDER_H
#define LIBCLIPRN_TABLE_ORDER_H

#include "core/text_compare.h"  // same_name, for the table driver too
#include "views/table_model.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace libcliprn {

// Whether `heading` (null reads as "") is the column name `name`, ASCII
// letters compared without case.
bool same_heading(const char *heading, std::string_view name);

// The name of the comma-separated list `list` at `*pos`, up to the next
// comma, without the blanks around it; *pos moves past the comma.
std::string_view next_name(std::string_view list, size_t *pos);

// Calls visit(name) for each name of the comma-separated list `names`
// (null: none) that is not empty, in order.
template <class Visit>
void for_each_name(const char *names, Visit visit)
{
    if (!names)
        return;
    std::string_view list(names);
    size_t pos = 0;
    while (pos <= list.size()) {
        std::string_view name = next_name(list, &pos);
        if (!name.empty())
            visit(name);
    }
}

// Whether the list `names` (null: none) names a column headed by `token`
// (a path's last token; the heading differs only in case).
bool names_heading(const char *names, const char *token);

// Fills `chosen` with the `ncols` columns at `cols` to print: all of them
// in order when `names` is null, else column 0 and then, for each name
// of the comma-separated list in order, the columns of that name not
// taken yet.
void choose_columns(const GrowingColumn *cols, int ncols, const char *names,
                    std::vector<const GrowingColumn *> *chosen);

// Fills `rows` with the first `nrows` rows in the order of the cells of
// the first column named `name` (descending when asked); a column's
// first `ncells` rows have cells, the others sort as the placeholder.
// Leaves it empty, the rows in response order, when no column has that
// name.
void sort_rows(const GrowingColumn *cols, int ncols, int nrows, int ncells, const char *name,
               bool descending, std::vector<int> *rows);

}  // namespace libcliprn

#endif

/*
 * table_order.cpp - the columns chosen and the rows sorted (see
 * table_order.h).
 *
 * Map:
 *   - SortKey, sorted_before: what a row is sorted by, and the order.
 */
#include "views/table_order.h"

#include "core/text_compare.h"
#include "core/texts.h"
#include "views/table_layout.h"

#include <algorithm>
#include <cstddef>

namespace libcliprn {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// What a row is sorted by: its cell's class (a number, another text, the
// placeholder), the number's value or the text.
struct SortKey {
    enum Class { kNumber, kText, kPlaceholder };
    Class kind;
    long double number;
    std::string_view text;
    int row;
};

SortKey sort_key(const LaidColumn &col, int row)
{
    std::string_view text = cell_view(&col, row);
    SortKey key{SortKey::kText, 0.0L, text, row};
    if (text == CLI_PLACEHOLDER)
        key.kind = SortKey::kPlaceholder;
    else if (read_number(text, &key.number))
        key.kind = SortKey::kNumber;
    return key;
}

// The order of the rows: numbers, then texts, then placeholders; within a
// class ascending, or descending when asked.  A strict weak order, so that
// equal keys keep their order in a stable sort.
bool sorted_before(const SortKey &a, const SortKey &b, bool descending)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.kind == SortKey::kPlaceholder)
        return false;
    const SortKey &first = descending ? b : a;
    const SortKey &second = descending ? a : b;
    if (a.kind == SortKey::kNumber)
        return first.number < second.number;
    return first.text < second.text;
}

}  // namespace

bool same_heading(const char *heading, std::string_view name)
{
    return same_name(heading ? std::string_view(heading) : std::string_view(), name);
}

std::string_view next_name(std::string_view list, size_t *pos)
{
    size_t end = list.find(',', *pos);
    if (end == std::string_view::npos)
        end = list.size();
    size_t begin = *pos;
    *pos = end + 1;
    while (begin < end && is_blank(list[begin]))
        begin++;
    while (end > begin && is_blank(list[end - 1]))
        end--;
    return list.substr(begin, end - begin);
}

bool names_heading(const char *names, const char *token)
{
    bool named = false;
    for_each_name(names, [&](std::string_view name) { named = named || same_heading(token, name); });
    return named;
}

void choose_columns(const GrowingColumn *cols, int ncols, const char *names,
                    std::vector<const GrowingColumn *> *chosen)
{
    chosen->clear();
    if (ncols == 0)
        return;
    if (!names) {
        for (int j = 0; j < ncols; j++)
            chosen->push_back(&cols[j]);
        return;
    }
    chosen->push_back(&cols[0]);
    std::vector<bool> taken(static_cast<size_t>(ncols), false);
    for_each_name(names, [&](std::string_view name) {
        for (int j = 1; j < ncols; j++) {
            if (!taken[static_cast<size_t>(j)] && same_heading(cols[j].header, name)) {
                taken[static_cast<size_t>(j)] = true;
                chosen->push_back(&cols[j]);
            }
        }
    });
}

void sort_rows(const GrowingColumn *cols, int ncols, int nrows, int ncells, const char *name,
               bool descending, std::vector<int> *rows)
{
    rows->clear();
    if (!name)
        return;
    const GrowingColumn *by = nullptr;
    for (int j = 0; j < ncols && !by; j++)
        if (same_heading(cols[j].header, name))
            by = &cols[j];
    if (!by)
        return;
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(nrows));
    LaidColumn cells = laid_column(*by, ncells);
    for (int row = 0; row < nrows; row++)
        keys.push_back(sort_key(cells, row));
    std::stable_sort(keys.begin(), keys.end(), [descending](const SortKey &a, const SortKey &b) {
        return sorted_before(a, b, descending);
    });
    rows->reserve(keys.size());
    for (const SortKey &key : keys)
        rows->push_back(key.row);
}

}  // namespace libcliprn

// The bytes of a printed table built from its cells, for the table tests
// (texts of ASCII: one column a byte).
#ifndef CLIPRN_TEST_TABLE_RENDER_H
#define CLIPRN_TEST_TABLE_RENDER_H

#include <algorithm>
#include <string>
#include <vector>

// The bytes of one printed table, for tables too big to write out by hand.
// The test says where each segment ends (its last column; each segment
// starts with column 0 and goes on after the previous one); this only lays
// out cells: each padded to its column's width plus three spaces, a rule of
// dashes under the headings, an empty line after each segment.
inline std::string render(const std::vector<std::string> &headers,
                          const std::vector<std::vector<std::string>> &rows,
                          const std::vector<int> &segment_ends)
{
    std::vector<size_t> width(headers.size());
    for (size_t c = 0; c < headers.size(); c++) {
        width[c] = headers[c].size();
        for (const auto &row : rows)
            width[c] = std::max(width[c], row[c].size());
    }
    auto cell = [&](const std::string &text, int c) {
        return text + std::string(width[c] - text.size() + 3, ' ');
    };
    std::string out;
    int first = 1;
    for (int last : segment_ends) {
        std::vector<int> seg{0};
        for (int c = first; c <= last; c++)
            seg.push_back(c);
        first = last + 1;
        for (int c : seg)
            out += cell(headers[c], c);
        out += "\n";
        for (int c : seg)
            out += cell(std::string(width[c], '-'), c);
        out += "\n";
        for (const auto &row : rows) {
            for (int c : seg)
                out += cell(row[c], c);
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

#endif

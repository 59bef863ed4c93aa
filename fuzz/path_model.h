// The tokens a path gives, worked out independently of the library for the
// fuzz targets' checks: the non-empty pieces between "/" that are not
// "show", "configure" or "__readonly__", in path order, at most 30.
#ifndef CLIPRN_FUZZ_PATH_MODEL_H
#define CLIPRN_FUZZ_PATH_MODEL_H

#include <string_view>
#include <vector>

#include "cli_print.h"

namespace fuzzmodel {

inline std::vector<std::string_view> path_tokens(std::string_view path)
{
    std::vector<std::string_view> kept;
    size_t from = 0;
    while (from <= path.size() && kept.size() < CLI_MAX_TOKENS) {
        size_t slash = path.find('/', from);
        size_t to = slash == std::string_view::npos ? path.size() : slash;
        std::string_view piece = path.substr(from, to - from);
        if (!piece.empty() && piece != "show" && piece != "configure" && piece != "__readonly__")
            kept.push_back(piece);
        from = to + 1;
    }
    return kept;
}

}  // namespace fuzzmodel

#endif

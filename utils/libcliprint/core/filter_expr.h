/*
 * filter_expr.h - the filter expression: parsed and its regular
 * expressions compiled once when it is set, then decided for each list
 * entry.  Private to the library.
 *
 * Map:
 *   - FilterFact: one value of an entry, by the index of the name it is
 *     the value of; an entry's facts form a chain.
 *   - Filter: the compiled expression: compile (or a message giving the
 *     position and what was expected), its names, holds.
 *   - FilterSetting, set_filter: a door's filter, which a call borrows for its span
 *     (the copy replaced meanwhile stays until the call ends), and the
 *     last setting error's text.
 *
 * The language (docs/filter.md): comparisons NAME OP VALUE with OP one of
 * ==, !=, <, <=, >, >=, =~, !~, joined by `and`, `or`, `not` and
 * parentheses.  A name is an attribute's last path token, without regard
 * to ASCII case; a value is a word or a quoted text.  Two texts that both
 * read as numbers (read_number) compare as numbers, others by bytes; =~
 * and !~ match a POSIX extended regular expression.  A name with several
 * values holds a comparison when one of them does; != and !~ hold when
 * == and =~ do not, so a missing name holds only those two.
 */
#ifndef LIBCLIPRN_FILTER_EXPR_H
#define LIBCLIPRN_FILTER_EXPR_H

#include "core/settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace libcliprn {

// One value of an entry: the index of its name in the filter, its text
// (zero-terminated) and the next fact of the same entry (-1: none).
struct FilterFact {
    int name;
    const char *text;
    size_t len;
    int next;
};

class Filter {
public:
    // The most names and the deepest nesting an expression may have.
    static constexpr size_t kMaxNames = 64;
    static constexpr int kMaxDepth = 64;

    ~Filter();
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    // The compiled `text`, or null with *error set to where it stops and
    // what was expected there.  Throws bad_alloc when out of memory.
    static std::unique_ptr<Filter> compile(std::string_view text, std::string *error);

    size_t name_count() const { return names_.size(); }
    // Every name's bit set: what an entry must hold to be decided by it.
    uint64_t all_names() const
    {
        return names_.size() == 64 ? ~uint64_t{0} : (uint64_t{1} << names_.size()) - 1;
    }
    // Whether more values can only make the expression hold, never stop
    // it: no `not`, no != or !~.
    bool only_grows() const { return only_grows_; }
    // The index of the name `token` is (ASCII case aside), or -1.
    int name_index(std::string_view token) const;

    // Whether the expression holds for the entry whose facts form the
    // chain from `first` (-1: it holds none) in `facts`.
    bool holds(const std::vector<FilterFact> &facts, int first) const;

private:
    struct Node;
    class Parser;
    Filter() = default;

    bool holds(const Node &node, const std::vector<FilterFact> &facts, int first) const;

    std::vector<std::string> names_;
    std::vector<Node> nodes_;  // the root last
    bool only_grows_ = true;
};

// A door's filter: the compiled expression the setter last took (null:
// none), shared with the calls that borrowed it, and the text of the last
// setting error ("" after a success).
class FilterSetting {
public:
    // Compiles `text` and takes it, or removes the filter for NULL or "".
    // False, the filter as it was, for an expression that does not compile
    // or when out of memory; error() then says why.
    bool set(const char *text);
    const Filter *filter() const { return filter_.get(); }
    const char *error() const { return out_of_memory_ ? "out of memory" : error_.c_str(); }

    // The filter as it is now, kept for a call until this ends.
    class Borrowed {
    public:
        explicit Borrowed(const FilterSetting *setting)
            : held_(setting ? setting->filter_ : nullptr)
        {
        }

    private:
        std::shared_ptr<const Filter> held_;
    };

private:
    std::shared_ptr<const Filter> filter_;
    std::string error_;
    bool out_of_memory_ = false;  // the last error, which error_ could not hold
};

// Compiles `expr` into `storage` and points the settings at it; false,
// both as they were and storage->error() saying why, when it does not
// compile (the body of both doors' setters).
bool set_filter(Settings *s, FilterSetting *storage, const char *expr);

}  // namespace libcliprn

#endif

/*
 * filter_expr.cpp - the filter expression (see filter_expr.h).
 *
 * Map:
 *   - Filter::Node: a comparison, or `and`, `or`, `not` over others.
 *   - Filter::Parser: a recursive descent over the text, one token of
 *     look-ahead; each refusal gives the character where it stopped and
 *     what it expected there.
 *   - Filter::holds: the expression decided on an entry's facts.
 *   - FilterSetting::set: a door's setter body.
 */
#include "core/filter_expr.h"

#include "core/text_compare.h"
#include "core/utf8.h"

#include <regex.h>

#include <cstring>
#include <new>
#include <utility>

namespace libcliprn {

namespace {

enum class Op { eq, ne, lt, le, gt, ge, match, no_match };

struct OpText {
    const char *text;
    Op op;
};
// Two-character operators first, so that "<=" is not read as "<".
constexpr OpText kOps[] = {{"==", Op::eq}, {"!=", Op::ne},       {"<=", Op::le}, {">=", Op::ge},
                           {"=~", Op::match}, {"!~", Op::no_match}, {"<", Op::lt},  {">", Op::gt}};

constexpr const char kExpectedOp[] = "a comparison operator (==, !=, <, <=, >, >=, =~, !~)";

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character that ends a word: a blank, a parenthesis, a quote, or one
// that starts an operator.
bool ends_word(char c)
{
    return is_blank(c) || std::strchr("()\"'=!<>~", c) != nullptr;
}

// The character number (from 1) of byte `at` of `text`: UTF-8 characters
// count once each.
size_t character_number(std::string_view text, size_t at)
{
    size_t n = 0;
    for_each_code_point(text.data(), at, [&](const Utf8Piece &p) {
        n += p.cp == kAsciiRun ? p.len : 1;
        return true;
    });
    return n + 1;
}

// A POSIX regular expression, freed with its node.
struct Regex {
    regex_t re;
    bool compiled = false;
    ~Regex()
    {
        if (compiled)
            regfree(&re);
    }
};

}  // namespace

struct Filter::Node {
    enum Kind { compare, all_of, any_of, negate } kind;
    // A comparison: the name, the operator, the value (and its number
    // when it reads as one, or its regular expression).
    int name = -1;
    Op op = Op::eq;
    std::string value;
    bool is_number = false;
    long double number = 0.0L;
    std::unique_ptr<Regex> regex;
    // `and`, `or` (any number), `not` (one): the nodes it joins.
    std::vector<size_t> operands;
};

Filter::~Filter() = default;

// The parser: the text, where it stands, and the filter it fills.
class Filter::Parser {
public:
    Parser(std::string_view text, Filter *filter) : text_(text), filter_(filter) {}

    // Parses the whole text into the filter; false with *error set when
    // it does not parse.
    bool parse(std::string *error)
    {
        bool ok = expression(0) && expect_end();
        if (!ok)
            *error = error_;
        return ok;
    }

private:
    // A token: a word, a quoted text, an operator, a parenthesis, or the
    // end (kind 0).
    struct Token {
        char kind = 0;  // 'w' word, 'q' quoted, 'o' operator, '(' or ')', 0 the end
        size_t at = 0;
        std::string text;
        Op op = Op::eq;
    };

    // ---- Tokens ----

    void skip_blanks()
    {
        while (pos_ < text_.size() && is_blank(text_[pos_]))
            pos_++;
    }

    // Reads the token at the position into *t; false for a quoted text
    // that does not end.  A backslash in a quoted text escapes its quote
    // or another backslash; before any other character it stays, so that
    // a regular expression's escapes are written as they are.
    bool read_token(Token *t)
    {
        skip_blanks();
        *t = Token{};
        t->at = pos_;
        if (pos_ == text_.size())
            return true;
        char c = text_[pos_];
        if (c == '(' || c == ')') {
            t->kind = c;
            t->text = std::string(1, c);
            pos_++;
            return true;
        }
        if (c == '"' || c == '\'') {
            t->kind = 'q';
            for (size_t i = pos_ + 1; i < text_.size(); i++) {
                if (text_[i] == c) {
                    pos_ = i + 1;
                    return true;
                }
                if (text_[i] == '\\' && i + 1 < text_.size() &&
                    (text_[i + 1] == c || text_[i + 1] == '\\'))
                    i++;
                t->text += text_[i];
            }
            return fail(t->at, "a closing quote (" + std::string(1, c) + ") for the text that starts here");
        }
        for (const OpText &o : kOps) {
            size_t n = std::strlen(o.text);
            if (text_.compare(pos_, n, o.text) == 0) {
                t->kind = 'o';
                t->op = o.op;
                t->text = o.text;
                pos_ += n;
                return true;
            }
        }
        size_t start = pos_;
        while (pos_ < text_.size() && !ends_word(text_[pos_]))
            pos_++;
        if (pos_ == start) {  // a lone "=", "!" or "~"
            t->kind = '?';
            t->text = text_.substr(pos_, 1);
            pos_++;
            return true;
        }
        t->kind = 'w';
        t->text = text_.substr(start, pos_ - start);
        return true;
    }

    // The next token, read ahead without taking it.
    bool peek(Token *t)
    {
        size_t at = pos_;
        bool ok = read_token(t);
        pos_ = at;
        return ok;
    }

    static bool is_word(const Token &t, const char *word)
    {
        return t.kind == 'w' && same_name(t.text, word);
    }

    // What a token is, for a message.
    static std::string shown(const Token &t)
    {
        if (t.kind == 0)
            return "the end";
        if (t.kind == 'q')
            return "a quoted text";
        return "\"" + t.text + "\"";
    }

    bool fail(size_t at, const std::string &expected)
    {
        error_ = "at character " + std::to_string(character_number(text_, at)) + ": expected " +
                 expected;
        return false;
    }
    bool fail(const Token &t, const std::string &expected)
    {
        return fail(t.at, expected + ", found " + shown(t));
    }

    // ---- The grammar ----
    // expression := conjunction { "or" conjunction }
    // conjunction := unary { "and" unary }
    // unary := "not" unary | "(" expression ")" | NAME OP VALUE

    bool expression(int depth) { return joined(depth, "or", Node::any_of); }

    // One or more operands joined by `word`, as one node of `kind` when
    // there are several.
    bool joined(int depth, const char *word, Node::Kind kind)
    {
        std::vector<size_t> operands;
        for (;;) {
            bool ok = kind == Node::any_of ? joined(depth, "and", Node::all_of) : unary(depth);
            if (!ok)
                return false;
            operands.push_back(filter_->nodes_.size() - 1);
            Token t;
            if (!peek(&t))
                return false;
            if (!is_word(t, word))
                break;
            read_token(&t);
        }
        if (operands.size() > 1)
            add_node(kind, std::move(operands));
        return true;
    }

    bool unary(int depth)
    {
        Token t;
        if (!read_token(&t))
            return false;
        if (depth >= kMaxDepth)
            return fail(t.at, "no more than " + std::to_string(kMaxDepth) +
                                  " levels of parentheses and \"not\"");
        if (is_word(t, "not")) {
            if (!unary(depth + 1))
                return false;
            add_node(Node::negate, {filter_->nodes_.size() - 1});
            filter_->only_grows_ = false;
            return true;
        }
        if (t.kind == '(') {
            if (!expression(depth + 1))
                return false;
            Token close;
            if (!read_token(&close))
                return false;
            if (close.kind != ')')
                return fail(close, "\")\", \"and\" or \"or\"");
            return true;
        }
        return comparison(t);
    }

    bool comparison(const Token &name)
    {
        if (!(name.kind == 'w' && !is_word(name, "and") && !is_word(name, "or")) && name.kind != 'q')
            return fail(name, "an attribute name, \"not\" or \"(\"");
        if (name.text.empty())
            return fail(name, "an attribute name");
        Token op;
        if (!read_token(&op))
            return false;
        if (op.kind != 'o')
            return fail(op, kExpectedOp);
        Token value;
        if (!read_token(&value))
            return false;
        if (value.kind != 'w' && value.kind != 'q')
            return fail(value, "a value after " + op.text);
        Node node;
        node.kind = Node::compare;
        node.op = op.op;
        node.value = value.text;
        if (op.op == Op::ne || op.op == Op::no_match)
            filter_->only_grows_ = false;
        if (op.op == Op::match || op.op == Op::no_match) {
            if (!compile_regex(&node, value.at))
                return false;
        } else {
            node.is_number = read_number(node.value, &node.number);
        }
        node.name = name_index_for(name);
        if (node.name < 0)
            return fail(name.at, "no more than " + std::to_string(kMaxNames) + " names");
        filter_->nodes_.push_back(std::move(node));
        return true;
    }

    bool compile_regex(Node *node, size_t at)
    {
        node->regex = std::make_unique<Regex>();
        int rc = regcomp(&node->regex->re, node->value.c_str(), REG_EXTENDED | REG_NOSUB);
        if (rc != 0) {
            char why[256];
            regerror(rc, &node->regex->re, why, sizeof why);
            return fail(at, std::string("a regular expression (") + why + ")");
        }
        node->regex->compiled = true;
        return true;
    }

    // The index of the token's name, added when new; -1 past kMaxNames.
    int name_index_for(const Token &name)
    {
        int index = filter_->name_index(name.text);
        if (index >= 0)
            return index;
        if (filter_->names_.size() == kMaxNames)
            return -1;
        filter_->names_.push_back(name.text);
        return static_cast<int>(filter_->names_.size() - 1);
    }

    bool expect_end()
    {
        Token t;
        if (!read_token(&t))
            return false;
        if (t.kind != 0)
            return fail(t, "\"and\", \"or\" or the end");
        return true;
    }

    void add_node(Node::Kind kind, std::vector<size_t> operands)
    {
        Node node;
        node.kind = kind;
        node.operands = std::move(operands);
        filter_->nodes_.push_back(std::move(node));
    }

    std::string_view text_;
    size_t pos_ = 0;
    Filter *filter_;
    std::string error_;
};

std::unique_ptr<Filter> Filter::compile(std::string_view text, std::string *error)
{
    std::unique_ptr<Filter> filter(new Filter());
    Parser parser(text, filter.get());
    if (!parser.parse(error))
        return nullptr;
    return filter;
}

int Filter::name_index(std::string_view token) const
{
    for (size_t i = 0; i < names_.size(); i++)
        if (same_name(names_[i], token))
            return static_cast<int>(i);
    return -1;
}

namespace {

// Whether one value holds a comparison with == < <= > >= or =~ (the
// negations are decided by their positive forms).
template <class Node>
bool value_holds(const Node &node, Op op, const FilterFact &fact)
{
    if (op == Op::match)
        return regexec(&node.regex->re, fact.text, 0, nullptr, 0) == 0;
    std::string_view text(fact.text, fact.len);
    int order;
    long double number;
    if (node.is_number && read_number(text, &number))
        order = number < node.number ? -1 : number > node.number ? 1 : 0;
    else
        order = text.compare(node.value) < 0 ? -1 : text == node.value ? 0 : 1;
    switch (op) {
    case Op::eq:
        return order == 0;
    case Op::lt:
        return order < 0;
    case Op::le:
        return order <= 0;
    case Op::gt:
        return order > 0;
    default:
        return order >= 0;
    }
}

}  // namespace

bool Filter::holds(const std::vector<FilterFact> &facts, int first) const
{
    return holds(nodes_.back(), facts, first);
}

bool Filter::holds(const Node &node, const std::vector<FilterFact> &facts, int first) const
{
    switch (node.kind) {
    case Node::all_of:
        for (size_t i : node.operands)
            if (!holds(nodes_[i], facts, first))
                return false;
        return true;
    case Node::any_of:
        for (size_t i : node.operands)
            if (holds(nodes_[i], facts, first))
                return true;
        return false;
    case Node::negate:
        return !holds(nodes_[node.operands[0]], facts, first);
    case Node::compare:
        break;
    }
    bool negated = node.op == Op::ne || node.op == Op::no_match;
    Op op = node.op == Op::ne ? Op::eq : node.op == Op::no_match ? Op::match : node.op;
    for (int f = first; f >= 0; f = facts[static_cast<size_t>(f)].next) {
        const FilterFact &fact = facts[static_cast<size_t>(f)];
        if (fact.name == node.name && value_holds(node, op, fact))
            return !negated;
    }
    return negated;
}

bool FilterSetting::set(const char *text)
{
    try {
        std::shared_ptr<const Filter> filter;
        std::string error;
        if (text && *text) {
            filter = Filter::compile(text, &error);
            if (!filter) {
                error_ = std::move(error);
                out_of_memory_ = false;
                return false;
            }
        }
        filter_ = std::move(filter);
        error_.clear();
        out_of_memory_ = false;
        return true;
    } catch (const std::bad_alloc &) {
        out_of_memory_ = true;
        return false;
    }
}

bool set_filter(Settings *s, FilterSetting *storage, const char *expr)
{
    if (!storage->set(expr))
        return false;
    s->filter = storage->filter();
    return true;
}

}  // namespace libcliprn

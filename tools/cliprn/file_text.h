// file_text.h - the whole text of an input file, read with as little
// memory as the text itself.
//
// cliprn checks every file before it prints anything, so it holds the
// texts of all its files at once: each is read into one buffer of its own
// size (a regular file's size is known before reading; a pipe's buffer
// grows with realloc, which moves a large block by remapping it instead of
// copying it).  The buffer is writable, ends with kTextPadding zero bytes
// after the text, and may be rewritten in place by a parser.
#ifndef CLIPRN_FILE_TEXT_H
#define CLIPRN_FILE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace cliprn {

// Zero bytes after the text: the end of a value parsed in place, and the
// terminators a JSON parser reads up to.
constexpr size_t kTextPadding = 4;

class FileText {
public:
    FileText() = default;
    FileText(const FileText &) = delete;
    FileText &operator=(const FileText &) = delete;
    FileText(FileText &&other) noexcept;
    FileText &operator=(FileText &&other) noexcept;
    ~FileText();

    // Reads the file `name` ("-" for standard input), replacing what this
    // held.  On failure returns false and sets *error to "NAME: cannot
    // read: REASON".
    bool read(const std::string &name, std::string *error);

    char *data() { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_ ? data_ : "", size_}; }

private:
    bool reserve(size_t n);
    bool read_stream(std::FILE *stream, size_t expected);
    void release();

    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;  // bytes allocated, padding included
};

}  // namespace cliprn

#endif

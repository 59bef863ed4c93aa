// file_text.h - the whole text of an input file, read with as little
// memory as the text itself, and checked as it arrives.
//
// cliprn checks every file before it prints anything, so it holds the
// texts of all its files at once: each is read into one buffer of its own
// size (a regular file's size is known before reading; any other file's
// buffer grows with realloc, which moves a large block by remapping it
// instead of copying it).  The text is read a chunk at a time, from any
// kind of file (a pipe, a FIFO, a device), and each chunk is shown to a
// TextCheck, which may stop the reading at a byte that refuses the file:
// `cliprn /dev/zero` stops at its first byte instead of reading without
// end.  The buffer is writable, ends with kTextPadding zero bytes after
// the text, and may be rewritten in place by a parser.
#ifndef CLIPRN_FILE_TEXT_H
#define CLIPRN_FILE_TEXT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace cliprn {

// Zero bytes after the text: the end of a value parsed in place, and the
// terminators a JSON parser reads up to.
constexpr size_t kTextPadding = 4;

// Sees the text as it is read.  check() is called after each chunk with
// the whole text so far (`size` bytes, the new ones at the end); it
// returns the count of bytes to keep when the text holds a byte that
// refuses the file, which ends the reading there, or kReadOn.
class TextCheck {
public:
    static constexpr size_t kReadOn = static_cast<size_t>(-1);
    virtual size_t check(char *text, size_t size) = 0;

protected:
    ~TextCheck() = default;
};

// "SHOWN: cannot read: REASON", what a file that cannot be read gives.
std::string cannot_read_message(const std::string &shown, int error);

class FileText {
public:
    FileText() = default;
    FileText(const FileText &) = delete;
    FileText &operator=(const FileText &) = delete;
    FileText(FileText &&other) noexcept;
    FileText &operator=(FileText &&other) noexcept;
    ~FileText();

    // Reads the file `name` ("-" for standard input), replacing what this
    // held, showing each chunk to `check` (which may be null).  On failure
    // returns false with errno set (ENOMEM when memory ran out) and sets
    // *error to "SHOWN: cannot read: REASON".
    bool read(const std::string &name, const std::string &shown, TextCheck *check,
              std::string *error);

    char *data() { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_ ? data_ : "", size_}; }

private:
    bool reserve(size_t n);
    bool read_stream(std::FILE *stream, size_t expected, TextCheck *check);
    void release();

    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;  // bytes allocated, padding included
};

}  // namespace cliprn

#endif

// file_text.cpp - reads an input file whole (see file_text.h).
#include "file_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace cliprn {

FileText::FileText(FileText &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

FileText &FileText::operator=(FileText &&other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

FileText::~FileText() { release(); }

void FileText::release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

// Makes room for n bytes of text and the padding; errno is ENOMEM when
// there is none.
bool FileText::reserve(size_t n)
{
    if (n > SIZE_MAX - kTextPadding) {
        errno = ENOMEM;
        return false;
    }
    if (n + kTextPadding <= capacity_)
        return true;
    char *grown = static_cast<char *>(std::realloc(data_, n + kTextPadding));
    if (grown == nullptr) {
        errno = ENOMEM;
        return false;
    }
    data_ = grown;
    capacity_ = n + kTextPadding;
    return true;
}

// Reads to the end of `stream`, or to where `check` stops it; `expected`
// is the size it is thought to have (0 when unknown), which is all the
// room taken when it is right.
bool FileText::read_stream(std::FILE *stream, size_t expected, TextCheck *check)
{
    constexpr size_t kFirstRoom = 64 * 1024;
    constexpr size_t kChunk = 1024 * 1024;  // bytes read before each check
    // The room for the whole expected size, and one byte more to see the
    // end without growing, is taken once the first chunks passed the
    // check: a huge file that the check refuses at once takes none.
    if (expected == SIZE_MAX)
        expected = 0;
    if (!reserve(expected > 0 ? std::min(expected + 1, 16 * kChunk) : kFirstRoom))
        return false;
    for (;;) {
        size_t room = capacity_ - kTextPadding - size_;
        if (room == 0) {
            // Grow by half: with realloc a large block is remapped, not
            // copied, so growing costs neither time nor a second copy.
            size_t more = std::max(size_ / 2, kFirstRoom);
            if (!reserve(size_ < expected ? expected + 1 : size_ + more))
                return false;
            continue;
        }
        size_t want = std::min(room, kChunk);
        size_t n = std::fread(data_ + size_, 1, want, stream);
        size_ += n;
        size_t keep = n > 0 && check != nullptr ? check->check(data_, size_) : TextCheck::kReadOn;
        if (keep != TextCheck::kReadOn) {
            size_ = std::min(keep, size_);
            break;
        }
        if (n < want) {
            if (std::ferror(stream))
                return false;
            if (std::feof(stream))
                break;
        }
    }
    std::memset(data_ + size_, 0, kTextPadding);
    return true;
}

std::string cannot_read_message(const std::string &shown, int error)
{
    return shown + ": cannot read: " + std::strerror(error);
}

bool FileText::read(const std::string &name, const std::string &shown, TextCheck *check,
                    std::string *error)
{
    release();
    bool ok;
    if (name == "-") {
        ok = read_stream(stdin, 0, check);
    } else {
        std::FILE *f = std::fopen(name.c_str(), "rb");
        struct stat st;
        size_t expected = 0;
        if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            expected = static_cast<size_t>(st.st_size);
        ok = f != nullptr && read_stream(f, expected, check);
        int saved = errno;
        if (f != nullptr)
            std::fclose(f);
        errno = saved;
    }
    if (!ok) {
        int saved = errno;
        *error = cannot_read_message(shown, errno);
        errno = saved;
    }
    return ok;
}

}  // namespace cliprn

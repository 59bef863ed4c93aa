// text_buffer.h - the compact stores a response is built in: the index of a
// response file parsed in place, the stream's chunk (response_stream.h),
// and cliprn's JSON reader.
//
//   PodVector  a growable array of plain values, grown with realloc
//   TextBuffer zero-terminated texts one after another, named by offset
//   TextIndex  finds a text already in a buffer by its content
//
// A document of millions of members makes arrays of hundreds of
// megabytes.  std::vector grows by copying into a new block, holding the
// old and the new one at once; realloc moves a large block by remapping
// its pages instead, so growing costs neither a copy nor a second block.
// The pages past the end are never written, so they take no memory
// either.  All of them throw std::bad_alloc when memory runs out, as the
// standard containers beside them do.
#ifndef HOSTKIT_TEXT_BUFFER_H
#define HOSTKIT_TEXT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hostkit {

template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable<T>::value, "PodVector holds plain values");

public:
    PodVector() = default;
    PodVector(const PodVector &) = delete;
    PodVector &operator=(const PodVector &) = delete;
    PodVector(PodVector &&other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0))
    {
    }
    PodVector &operator=(PodVector &&other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~PodVector() { std::free(data_); }

    void push_back(const T &value)
    {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = value;
    }
    // n more values, left unset.
    T *extend(size_t n)
    {
        if (n > SIZE_MAX - size_)
            throw std::bad_alloc();
        if (n > capacity_ - size_)
            grow(size_ + n);
        size_ += n;
        return data_ + size_ - n;
    }
    // n values, each `value`; the old ones are dropped.
    void assign(size_t n, const T &value)
    {
        size_ = 0;
        T *at = extend(n);
        for (size_t i = 0; i < n; ++i)
            at[i] = value;
    }
    // n values: the first ones kept, any new ones left unset.
    void resize(size_t n)
    {
        if (n > size_)
            extend(n - size_);
        size_ = n;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void release()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](size_t i) { return data_[i]; }
    const T &operator[](size_t i) const { return data_[i]; }
    T &back() { return data_[size_ - 1]; }
    const T &back() const { return data_[size_ - 1]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

private:
    void grow(size_t needed)
    {
        size_t capacity = capacity_ + capacity_ / 2;
        if (capacity < needed)
            capacity = needed < 16 ? 16 : needed;
        if (capacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void *grown = std::realloc(data_, capacity * sizeof(T));
        if (grown == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<T *>(grown);
        capacity_ = capacity;
    }

    T *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Texts, each followed by a zero byte, named by their offset (32 bits: a
// buffer holds less than 4 GiB).  Offset 0 is the empty text.  The bytes
// move when the buffer grows: keep offsets, not pointers.
class TextBuffer {
public:
    static constexpr uint32_t kEmpty = 0;

    TextBuffer() { bytes_.push_back('\0'); }

    // Appends `text` (and `tag` before it when nonzero: a byte the reader
    // of the text may look at, just before its offset); false when the
    // buffer would pass 4 GiB.
    bool append(std::string_view text, uint32_t *at, char tag = '\0')
    {
        size_t extra = tag != '\0' ? 1 : 0;
        if (text.size() + extra >= UINT32_MAX - bytes_.size())
            return false;
        char *to = bytes_.extend(text.size() + extra + 1);
        if (extra != 0)
            *to++ = tag;
        *at = static_cast<uint32_t>(to - bytes_.begin());
        std::memcpy(to, text.data(), text.size());
        to[text.size()] = '\0';
        return true;
    }

    const char *c_str(uint32_t at) const { return bytes_.begin() + at; }
    char *c_str(uint32_t at) { return bytes_.begin() + at; }
    std::string_view view(uint32_t at) const { return c_str(at); }
    // The byte before the text at `at` (its tag, or the end of the text
    // before it).
    char tag(uint32_t at) const { return at == 0 ? '\0' : bytes_[at - 1]; }
    size_t size() const { return bytes_.size(); }

private:
    PodVector<char> bytes_;
};

// The texts of a buffer that were added through it, each kept once: an
// open-addressing table of their offsets.  8 to 16 bytes a text.
class TextIndex {
public:
    // The offset of `text` in `buffer`, appended when new; false when the
    // buffer is full.
    bool intern(TextBuffer &buffer, std::string_view text, uint32_t *at)
    {
        if (2 * (count_ + 1) > slots_.size())
            rehash(buffer, slots_.empty() ? 64 : 2 * slots_.size());
        size_t mask = slots_.size() - 1;
        for (size_t i = hash(text) & mask;; i = (i + 1) & mask) {
            uint32_t held = slots_[i];
            if (held == kFree)
                break;
            if (buffer.view(held) == text) {
                *at = held;
                return true;
            }
        }
        if (!buffer.append(text, at))
            return false;
        place(hash(text), *at);
        ++count_;
        return true;
    }

    void release()
    {
        slots_.release();
        count_ = 0;
    }

private:
    static constexpr uint32_t kFree = UINT32_MAX;

    static uint64_t hash(std::string_view text)
    {
        uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
        for (char c : text)
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        return h ^ (h >> 29);
    }

    void place(uint64_t h, uint32_t at)
    {
        size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i] != kFree)
            i = (i + 1) & mask;
        slots_[i] = at;
    }

    void rehash(const TextBuffer &buffer, size_t slots)
    {
        PodVector<uint32_t> old = std::move(slots_);
        slots_.assign(slots, kFree);
        for (uint32_t at : old) {
            if (at != kFree)
                place(hash(buffer.view(at)), at);
        }
    }

    PodVector<uint32_t> slots_;
    size_t count_ = 0;
};

}  // namespace hostkit

#endif

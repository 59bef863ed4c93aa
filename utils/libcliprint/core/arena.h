/*
 * arena.h - the library's one arena of texts.  Private to the library.
 *
 * TextArena copies texts into blocks that are released together, so a
 * text costs a pointer bump instead of a malloc and a free.  The table
 * driver keeps the texts of one table in it and resets it for the next;
 * the JSON document keeps its strings and names in it for the whole
 * document.  Blocks start at `first_block` bytes and double up to
 * `max_block`; a text of `own_block_from` bytes or more gets a block of
 * its own.  Out of memory, a copy is null.
 */
#ifndef LIBCLIPRN_ARENA_H
#define LIBCLIPRN_ARENA_H

#include "core/texts.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace libcliprn {

class TextArena {
public:
    TextArena(size_t first_block, size_t max_block, size_t own_block_from)
        : max_block_(max_block), own_block_from_(own_block_from), next_size_(first_block)
    {
    }
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;
    ~TextArena()
    {
        for (const Block &block : blocks_)
            std::free(block.data);
        release_own_blocks();
    }

    // `n` bytes that live until reset() or the arena's end; null when out
    // of memory.  The common text fits the current block: a compare and a
    // pointer bump.
    char *allocate(size_t n)
    {
        if (n <= room_ && n < own_block_from_) {
            char *p = free_;
            free_ += n;
            room_ -= n;
            return p;
        }
        return allocate_elsewhere(n);
    }

    // A zero-terminated copy of `s`, or null when out of memory.
    char *copy(std::string_view s)
    {
        char *text = allocate(s.size() + 1);
        if (text) {
            std::memcpy(text, s.data(), s.size());
            text[s.size()] = '\0';
        }
        return text;
    }

    // Every text given out is dropped; the blocks stay for what follows.
    void reset()
    {
        current_ = 0;
        free_ = blocks_.empty() ? nullptr : blocks_[0].data;
        room_ = blocks_.empty() ? 0 : blocks_[0].size;
        release_own_blocks();
    }

private:
    struct Block {
        char *data;
        size_t size;
    };

    // Gives `data` (of `size` bytes) to `list`; false, `data` released,
    // when the list cannot grow.
    static bool take(std::vector<Block> *list, char *data, size_t size)
    {
        try {
            list->push_back(Block{data, size});
            return true;
        } catch (...) {
            std::free(data);
            return false;
        }
    }

    // A text of its own block, or one that does not fit the current block:
    // the next block that has room (after a reset), else a new block.
    [[gnu::noinline]] char *allocate_elsewhere(size_t n)
    {
        if (n >= own_block_from_)
            return allocate_own_block(n);
        while (current_ + 1 < blocks_.size()) {
            current_++;
            free_ = blocks_[current_].data;
            room_ = blocks_[current_].size;
            if (n <= room_)
                return allocate(n);
        }
        return allocate_in_new_block(n);
    }

    char *allocate_own_block(size_t n)
    {
        char *data = static_cast<char *>(std::malloc(n));
        if (data && take(&own_blocks_, data, n))
            return data;
        record_failure(ENOMEM);
        return nullptr;
    }

    char *allocate_in_new_block(size_t n)
    {
        size_t size = std::max(next_size_, n);
        char *data = static_cast<char *>(std::malloc(size));
        if (!data || !take(&blocks_, data, size)) {
            record_failure(ENOMEM);
            return nullptr;
        }
        next_size_ = std::min(2 * next_size_, max_block_);
        current_ = blocks_.size() - 1;
        free_ = data + n;
        room_ = size - n;
        return data;
    }

    void release_own_blocks()
    {
        for (const Block &block : own_blocks_)
            std::free(block.data);
        own_blocks_.clear();
    }

    const size_t max_block_;
    const size_t own_block_from_;
    size_t next_size_;
    std::vector<Block> blocks_;
    std::vector<Block> own_blocks_;  // the texts of own_block_from_ bytes or more
    size_t current_ = 0;             // the block being filled
    char *free_ = nullptr;           // its free room
    size_t room_ = 0;
};

}  // namespace libcliprn

#endif

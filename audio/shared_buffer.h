#pragma once
// A view on a shared, reference-counted byte block. Copies share the bytes; only the count is
// synchronised, so a block is filled before it is handed to another thread and only read there.
// Writing through a shared view goes through writable(), which copies first.
#include <cstdint>

#include "runtime/interlocked.h"

namespace liba {

class SharedBuffer {
public:
    // An empty view; it allocates nothing (empty blocks are made on the player thread too), yet
    // bytes() and writable() still give a valid pointer to no bytes.
    SharedBuffer();
    // A new block of n uninitialised bytes (n <= 0 gives the empty view).
    explicit SharedBuffer(int32_t n);
    // A new block holding a copy of n bytes at source.
    SharedBuffer(const void* source, int32_t n);
    SharedBuffer(const SharedBuffer& other);
    // Takes the other's reference first, so assigning a view to itself is safe.
    SharedBuffer& operator=(const SharedBuffer& other);
    ~SharedBuffer();

    // A view on n bytes of source's block starting at start (relative to source's view). The
    // range is limited to source's view.
    static SharedBuffer slice(const SharedBuffer& source, int32_t start, int32_t n);

    const uint8_t* bytes() const { return block_ != nullptr ? block_->bytes + offset_ : no_bytes_; }
    int32_t length() const { return length_; }
    int32_t offset() const { return offset_; }
    bool empty() const { return length_ == 0; }
    // How many views share this block (for tests and copy-on-write decisions); 1 for a view
    // without a block, which shares nothing.
    int32_t use_count() const {
        return block_ != nullptr ? block_->count.load(std::memory_order_acquire) : 1;
    }

    // The view's bytes for writing; if the block is shared, the view's bytes are first copied
    // into a block of its own of exactly length() bytes.
    uint8_t* writable();
    // Copies min(source length, length - position) bytes of source to position; returns the
    // count copied (0 when position is outside the view).
    int32_t write_at(int32_t position, const SharedBuffer& source);

private:
    struct Block {
        InterlockedCount count{1};
        uint8_t* bytes = nullptr;
        int32_t size = 0;
    };
    // nullptr for n <= 0.
    static Block* new_block(int32_t n);
    static void retain(Block* block);
    static void release(Block* block);

    // What views without a block point at; nothing is ever read or written through it.
    static inline uint8_t no_bytes_[1] = {};

    Block* block_ = nullptr;
    int32_t offset_ = 0;
    int32_t length_ = 0;
};

}  // namespace liba

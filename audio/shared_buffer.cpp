/*
 * Implements views on a counted heap block: each view with a block holds one reference plus its
 * own offset and length, and the last release frees the bytes. Copies and slices only raise the
 * count. Writing goes through writable(), which first moves a shared view to its own block.
 */
#include "audio/shared_buffer.h"

#include <algorithm>
#include <cstring>

namespace liba {

SharedBuffer::Block* SharedBuffer::new_block(int32_t n) {
    if (n <= 0)
        return nullptr;
    // The count starts at 1, which is the creating view's reference, so constructors don't call
    // retain().
    Block* block = new Block;
    block->bytes = new uint8_t[static_cast<size_t>(n)];
    block->size = n;
    return block;
}

void SharedBuffer::retain(Block* block) {
    if (block != nullptr)
        interlocked_increment(block->count);
}

void SharedBuffer::release(Block* block) {
    if (block != nullptr && interlocked_decrement(block->count) == 0) {
        delete[] block->bytes;
        delete block;
    }
}

SharedBuffer::SharedBuffer() = default;

SharedBuffer::SharedBuffer(int32_t n) : block_(new_block(n)), length_(std::max<int32_t>(n, 0)) {}

SharedBuffer::SharedBuffer(const void* source, int32_t n) : SharedBuffer(n) {
    if (length_ > 0)
        std::memcpy(block_->bytes, source, static_cast<size_t>(length_));
}

SharedBuffer::SharedBuffer(const SharedBuffer& other)
    : block_(other.block_), offset_(other.offset_), length_(other.length_) {
    retain(block_);
}

SharedBuffer& SharedBuffer::operator=(const SharedBuffer& other) {
    retain(other.block_);
    release(block_);
    block_ = other.block_;
    offset_ = other.offset_;
    length_ = other.length_;
    return *this;
}

SharedBuffer::~SharedBuffer() {
    release(block_);
}

SharedBuffer SharedBuffer::slice(const SharedBuffer& source, int32_t start, int32_t n) {
    SharedBuffer view(source);
    start = std::clamp<int32_t>(start, 0, source.length_);
    // Start is clamped first, so this upper bound can't go negative: on a 10-byte view, start 8
    // and n 5 give 2 bytes.
    n = std::clamp<int32_t>(n, 0, source.length_ - start);
    view.offset_ = source.offset_ + start;
    view.length_ = n;
    return view;
}

uint8_t* SharedBuffer::writable() {
    if (block_ == nullptr)
        return no_bytes_;
    if (block_->count.load(std::memory_order_acquire) != 1) {
        Block* own = new_block(length_);
        if (length_ > 0)
            std::memcpy(own->bytes, bytes(), static_cast<size_t>(length_));
        release(block_);
        block_ = own;
        offset_ = 0;
        // A zero-length view of a shared block ends up here, since new_block(0) returns null.
        if (block_ == nullptr)
            return no_bytes_;
    }
    return block_->bytes + offset_;
}

int32_t SharedBuffer::write_at(int32_t position, const SharedBuffer& source) {
    if (position < 0 || position >= length_)
        return 0;
    int32_t n = std::min(source.length_, length_ - position);
    if (n <= 0)
        return 0;
    // Keep the source alive and its address fixed while writable() may replace our block.
    SharedBuffer keep(source);
    // If source shares this block, keep holds the count above 1, so writable() copies first and
    // the source bytes stay unchanged.
    std::memmove(writable() + position, keep.bytes(), static_cast<size_t>(n));
    return n;
}

}  // namespace liba

#pragma once
// Byte streams. Positions and sizes are 32-bit unsigned, byte counts 32-bit signed. Nothing
// throws: a failed operation answers 0 or false and an implementation records the cause in
// its error list.
#include <cstdint>

#include "runtime/error_base.h"

namespace liba {

class StreamReader : public ErrorBase {
public:
    // Up to n bytes at the current position; the count read (0 for n <= 0, an error, the end).
    virtual int32_t read(void* buffer, int32_t n) = 0;
    // Moves by n bytes from the current position; the distance actually moved (0 on error).
    virtual int32_t skip(int32_t n) = 0;
};

class ResourceReader : public StreamReader {
public:
    virtual uint32_t get_size() = 0;           // 0 on error
    virtual bool seek(uint32_t position) = 0;  // absolute; false on error
    virtual uint32_t tell() = 0;               // 0 on error
};

class StreamWriter : public ErrorBase {
public:
    // n bytes at the current position; the count written (0 for n <= 0 or an error).
    virtual int32_t write(const void* buffer, int32_t n) = 0;
};

class ResourceWriter : public StreamWriter {
public:
    virtual uint32_t get_size() = 0;
    virtual bool seek(uint32_t position) = 0;
    virtual uint32_t tell() = 0;
};

// Both sides in one object, each with its own error list. The reader side's list is the one
// that counts: has_errors() and get_errors() consult it, and add_error() from either side
// lands in it, so an error reported through a writer reference also makes the object inert.
class ResourceReaderWriterBase : public ResourceReader, public ResourceWriter {
public:
    bool has_errors() const { return ResourceReader::has_errors(); }
    const std::vector<std::wstring>& get_errors() const { return ResourceReader::get_errors(); }
    void add_error(const std::wstring& text) override {
        static_cast<ResourceReader*>(this)->ErrorBase::add_error(text);
    }
};

}  // namespace liba

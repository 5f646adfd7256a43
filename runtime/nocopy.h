#pragma once
// Base for objects that own a resource (a thread, a lock, a file) and so must not be copied.

namespace liba {

class Nocopy {
protected:
    Nocopy() = default;
    ~Nocopy() = default;

public:
    Nocopy(const Nocopy&) = delete;
    Nocopy& operator=(const Nocopy&) = delete;
};

}  // namespace liba

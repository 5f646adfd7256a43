#pragma once
// Keeps a class's private implementation inside the object itself (no separate allocation)
// while its definition stays in the .cpp file. Words is the capacity in pointer-sized words.
//
// Impl only needs to be complete where the deriving class's constructor and destructor are
// defined, so those must be defined out of line (in the .cpp that defines Impl).
#include <cstddef>
#include <new>

namespace liba {

template <typename Impl, std::size_t Words>
class InplaceImpl {
protected:
    InplaceImpl() {
        static_assert(sizeof(Impl) <= sizeof(storage_), "InplaceImpl capacity too small");
        static_assert(alignof(Impl) <= alignof(std::max_align_t), "InplaceImpl alignment");
        new (storage_) Impl();
    }
    ~InplaceImpl() { impl().~Impl(); }

    Impl& impl() { return *std::launder(reinterpret_cast<Impl*>(storage_)); }
    const Impl& impl() const { return *std::launder(reinterpret_cast<const Impl*>(storage_)); }

public:
    InplaceImpl(const InplaceImpl&) = delete;
    InplaceImpl& operator=(const InplaceImpl&) = delete;

private:
    alignas(std::max_align_t) unsigned char storage_[Words * sizeof(void*)];
};

}  // namespace liba

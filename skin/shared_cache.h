#pragma once
// A process-wide cache of values made once per key and shared through counted references: the
// value is made by the first reference to its key and destroyed with the last one. One cache
// exists per (Key, Value) pair. Safe from any thread; values are made under the cache's lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace skinner {

template <typename Key, typename Value>
class SharedCache {
public:
    struct Entry {
        template <typename Make>
        Entry(const Key& k, Make& make) : key(k), value(make(k)) {}
        const Key key;
        const Value value;
        int32_t uses = 0;
    };

    // A counted reference to one entry, or to none.
    class Ref {
    public:
        Ref() = default;
        Ref(const Ref& other) : entry_(other.entry_) {
            if (entry_ != nullptr) {
                std::lock_guard lock(mutex());
                ++entry_->uses;
            }
        }
        Ref(Ref&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}
        Ref& operator=(Ref other) noexcept {
            std::swap(entry_, other.entry_);
            return *this;
        }
        ~Ref() { release(); }

        // nullptr for no entry; valid while this reference holds it.
        const Entry* get() const { return entry_; }

    private:
        friend class SharedCache;
        explicit Ref(Entry* entry) : entry_(entry) {}

        void release() {
            if (entry_ == nullptr)
                return;
            std::unique_ptr<Entry> gone;
            {
                std::lock_guard lock(mutex());
                if (--entry_->uses == 0) {
                    auto it = map_->find(entry_->key);
                    gone = std::move(it->second);
                    map_->erase(it);
                    if (map_->empty()) {
                        delete map_;
                        map_ = nullptr;
                    }
                }
            }
            entry_ = nullptr;
        }

        Entry* entry_ = nullptr;
    };

    // The entry for key, made with make(key) when there is none.
    template <typename Make>
    static Ref acquire(const Key& key, Make make) {
        std::lock_guard lock(mutex());
        if (map_ == nullptr)
            map_ = new Map;
        auto& slot = (*map_)[key];
        if (!slot)
            slot = std::make_unique<Entry>(key, make);
        ++slot->uses;
        return Ref(slot.get());
    }

    static size_t entry_count() {
        std::lock_guard lock(mutex());
        return map_ != nullptr ? map_->size() : 0;
    }

    static int32_t use_count(const Key& key) {
        std::lock_guard lock(mutex());
        if (map_ == nullptr)
            return 0;
        auto it = map_->find(key);
        return it == map_->end() ? 0 : it->second->uses;
    }

private:
    using Map = std::map<Key, std::unique_ptr<Entry>>;

    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    // Exists only while some entry does, so a reference released during the process's static
    // destruction still finds it.
    static inline Map* map_ = nullptr;
};

}  // namespace skinner

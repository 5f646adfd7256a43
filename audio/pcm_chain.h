#pragma once
// The audio chain's roles. A provider is connected to at most one consumer and a consumer to at
// most one provider; the links do not own, and the owner cuts them (set_consumer(nullptr))
// before destroying either side.
//
// Locking: each consumer has one recursive lock. It guards the consumer's provider link, and
// every call into the consumer from its provider (on_data) or from the consumer into its
// provider (get_data) runs while it is held. A pull therefore takes locks from the downstream end
// upstream; a push takes them upstream first.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "runtime/critical_section.h"

namespace audio {

template <class T>
class Consumer;

template <class T>
class Provider {
public:
    virtual ~Provider() = default;
    // The next block of at most frames frames; an empty block with a zero format means nothing
    // is available now. Called with the requesting consumer's lock held.
    virtual T get_data(int32_t frames) = 0;

    // Disconnects from the current consumer (under its lock), then connects to consumer (under
    // its lock) unless it is null.
    void set_consumer(Consumer<T>* consumer);
    // Pushes block to the connected consumer under its lock; nothing when not connected.
    void send_data(const T& block);
    Consumer<T>* get_consumer() const { return consumer_.load(std::memory_order_relaxed); }

private:
    std::atomic<Consumer<T>*> consumer_{nullptr};
};

template <class T>
class Consumer {
public:
    Consumer() : lock_(std::make_unique<liba::CriticalSection>()) {}
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // A block pushed by the provider, under this consumer's lock; the base ignores it.
    virtual void on_data(const T& block) { (void)block; }
    // Waits for a call running under the lock to finish; does not disconnect.
    virtual ~Consumer() {
        lock_->lock();
        lock_->unlock();
    }

    // The provider's next block, or an empty block with a zero format when none is connected.
    // The caller holds this consumer's lock.
    T request_data(int32_t frames) {
        Provider<T>* provider = provider_.load(std::memory_order_relaxed);
        return provider ? provider->get_data(frames) : T{};
    }
    Provider<T>* get_provider() const { return provider_.load(std::memory_order_relaxed); }
    liba::CriticalSection& lock() const { return *lock_; }

private:
    friend class Provider<T>;
    std::atomic<Provider<T>*> provider_{nullptr};
    std::unique_ptr<liba::CriticalSection> lock_;
};

template <class In, class Out>
class Processor : public Consumer<In>, public Provider<Out> {
public:
    virtual Out process(const In& block) = 0;

    // Pushed blocks are processed and pushed on, under this processor's (recursive) lock.
    void on_data(const In& block) override {
        std::lock_guard guard(this->lock());
        Out out = process(block);
        this->send_data(out);
    }
    // Pulls from upstream under this processor's lock and returns the processed block.
    Out get_data(int32_t frames) override {
        std::lock_guard guard(this->lock());
        return process(this->request_data(frames));
    }
};

template <class T>
void Provider<T>::set_consumer(Consumer<T>* consumer) {
    if (Consumer<T>* old = consumer_.load(std::memory_order_relaxed)) {
        std::lock_guard guard(old->lock());
        old->provider_.store(nullptr, std::memory_order_relaxed);
        consumer_.store(nullptr, std::memory_order_relaxed);
    }
    if (consumer) {
        std::lock_guard guard(consumer->lock());
        consumer->provider_.store(this, std::memory_order_relaxed);
        consumer_.store(consumer, std::memory_order_relaxed);
    }
}

template <class T>
void Provider<T>::send_data(const T& block) {
    Consumer<T>* consumer = consumer_.load(std::memory_order_relaxed);
    if (!consumer)
        return;
    std::lock_guard guard(consumer->lock());
    // Only the consumer whose lock is held may be called; a reconnect in between skips it.
    if (consumer_.load(std::memory_order_relaxed) == consumer)
        consumer->on_data(block);
}

}  // namespace audio

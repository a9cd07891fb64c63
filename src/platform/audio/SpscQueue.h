// SpscQueue: a fixed-capacity, lock-free queue for exactly one producer thread
// and one consumer thread (the game thread and the audio callback). Elements
// are trivially copyable; nothing allocates after construction, so the audio
// side can pop without touching the heap or a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace bw {

template <class T>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "SpscQueue<T>: T must be trivially copyable");

public:
    // capacity is rounded up to a power of two.
    explicit SpscQueue(size_t capacity) {
        size_t n = 2;
        while (n < capacity) n *= 2;
        _mask = n - 1;
        _items = std::make_unique<T[]>(n);
    }
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // Producer side: false when the queue is full (the item is not queued).
    bool Push(const T& item) {
        size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail - _head.load(std::memory_order_acquire) > _mask) return false;
        _items[tail & _mask] = item;
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: false when the queue is empty.
    bool Pop(T& out) {
        size_t head = _head.load(std::memory_order_relaxed);
        if (head == _tail.load(std::memory_order_acquire)) return false;
        out = _items[head & _mask];
        _head.store(head + 1, std::memory_order_release);
        return true;
    }

    size_t Capacity() const { return _mask + 1; }

private:
    std::unique_ptr<T[]> _items;
    size_t _mask = 0;
    // Apart so the two threads do not fight over one cache line.
    alignas(64) std::atomic<size_t> _head{0};
    alignas(64) std::atomic<size_t> _tail{0};
};

} // namespace bw

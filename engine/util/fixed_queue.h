#pragma once
// A ring buffer of N + 1 slots holding at most N elements, newest first:
// push_front adds the newest, pop_back drops the oldest. Nothing is allocated;
// a push into a full queue is refused.
#include <cstddef>

template <typename T, size_t N>
class fixed_queue {
public:
    static constexpr size_t slots = N + 1;

    void reset() { front_ = back_ = 0; }
    void clear() { reset(); }
    size_t size() const { return (back_ + slots - front_) % slots; }
    bool empty() const { return front_ == back_; }
    bool full() const { return size() == N; }
    static constexpr size_t max_size() { return N; }

    // False (and nothing stored) when the queue is full.
    bool push_front(const T& v) {
        if (full()) return false;
        front_ = (front_ + slots - 1) % slots;
        buffer_[front_] = v;
        return true;
    }
    void pop_back() {
        if (!empty()) back_ = (back_ + slots - 1) % slots;
    }
    T& front() { return buffer_[front_]; }
    T& back() { return buffer_[(back_ + slots - 1) % slots]; }
    // Element i, 0 the newest.
    T& operator[](size_t i) { return buffer_[(front_ + i) % slots]; }
    const T& operator[](size_t i) const { return buffer_[(front_ + i) % slots]; }

private:
    T buffer_[slots]{};
    size_t front_ = 0, back_ = 0;
};

#pragma once
// A ring queue of a fixed capacity (a power of two) whose front is the
// newest item; it holds at most capacity - 1 items.
#include <cstdint>

#include "engine/memory/xMemMgr.h"

template <typename T>
struct static_queue {
    uint32_t _first = 0;
    uint32_t _size = 0;
    uint32_t _max_size = 0;  // the capacity
    uint32_t _max_size_mask = 0;
    T* _buffer = nullptr;

    // Room for at most n items: the largest power of two not above n + 1,
    // less one. Storage from the scene heap (or what the caller gives).
    void init(uint32_t n, T* storage = nullptr) {
        uint32_t cap = 1;
        while (cap * 2 <= n + 1 && cap < (1u << 20)) cap *= 2;
        _max_size = cap;
        _max_size_mask = cap - 1;
        _first = _size = 0;
        _buffer = storage ? storage : static_cast<T*>(xMemAlloc(gActiveHeap, cap * sizeof(T), 0));
        if (!_buffer) _max_size = _max_size_mask = 0;
    }
    uint32_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    bool full() const { return _max_size == 0 || _size >= _max_size - 1; }
    void clear() { _first = _size = 0; }
    // The i-th item from the newest.
    T& operator[](uint32_t i) { return _buffer[(_first + i) & _max_size_mask]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[_size - 1]; }
    T* push_front() {
        if (full()) return nullptr;
        _first = (_first - 1) & _max_size_mask;
        ++_size;
        return &_buffer[_first];
    }
    void pop_back() {
        if (_size) --_size;
    }
    // Drops the items from the i-th newest to the oldest.
    void erase_from(uint32_t i) {
        if (i < _size) _size = i;
    }
};

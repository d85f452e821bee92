#pragma once
// A movie file's bytes held in memory, read by the decoder libraries as a
// file of its own (probed by content; seeks stay inside the bytes).
#include <cstdint>

extern "C" {
struct AVIOContext;
}

namespace moviei {

class MemoryInput {
public:
    MemoryInput(const uint8_t* bytes, uint32_t size);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;
    // Null when it could not be made.
    AVIOContext* io() const { return io_; }

private:
    void* reader_ = nullptr;
    AVIOContext* io_ = nullptr;
};

}  // namespace moviei

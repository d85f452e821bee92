#pragma once
// The play handles of the last few sounds started through the queue: pushing
// one more than it holds stops the oldest.
#include <cstddef>
#include <cstdint>

#include "engine/sound/xSnd.h"
#include "engine/util/fixed_queue.h"

template <size_t N>
class sound_queue {
public:
    void clear() { handles_.clear(); }
    size_t size() const { return handles_.size(); }
    bool empty() const { return handles_.empty(); }

    // Starts the sound and keeps its handle; 0 when nothing played.
    uint32_t play(uint32_t id, float vol, float pitch, uint32_t priority, uint32_t flags, uint32_t parentID = 0,
                  sound_category category = SND_CAT_GAME) {
        if (!id) return 0;
        const uint32_t handle = xSndPlay(id, vol, pitch, priority, flags, parentID, category, 0.0f);
        if (handle) push(handle);
        return handle;
    }
    void push(uint32_t handle) {
        if (handles_.full()) pop();
        handles_.push_front(handle);
    }
    // Stops the oldest sound and forgets it.
    void pop() {
        if (handles_.empty()) return;
        xSndStop(handles_.back());
        handles_.pop_back();
    }
    void stop() {
        while (!handles_.empty()) pop();
    }
    // True while every kept sound still plays (and at least one is kept).
    bool playing() const {
        if (handles_.empty()) return false;
        for (size_t i = 0; i < handles_.size(); ++i)
            if (!xSndIsPlayingByHandle(handles_[i])) return false;
        return true;
    }

private:
    fixed_queue<uint32_t, N> handles_;
};

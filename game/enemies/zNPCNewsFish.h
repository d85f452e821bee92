#pragma once
// The newscaster: a villager without a brain that comments on the boss
// fights from a fixed list of lines, moves its jaw with them, faces the
// camera, and can show itself as a talking head in a panel that slides in at
// the top right while it talks.
#include <cstdint>

#include "game/enemies/zNPCTypeVillager.h"

class zNPCNewsFish : public zNPCVillager {
public:
    enum say_enum : int32_t { SAY_FIRST = 0, SAY_COUNT = 71 };

    struct said_record {
        uint32_t count;  // times said through say
        uint32_t mark;   // count at the last list draw
    };

    explicit zNPCNewsFish(int32_t type) : zNPCVillager(type) {}

    void Init(xEntAsset* asset) override;
    void PostSetup() override;
    void Reset() override;
    void Process(xScene* scene, float dt) override;
    void Render() override;
    void SelfSetup() override {}
    void SpeakStart(uint32_t soundId, uint32_t handle, int32_t anim) override;
    void SpeakStop() override;

    // Flag 0x1 interrupts the line that plays, 0x2 queues behind it.
    bool say(int32_t line, uint32_t flags);
    // One of the least-said lines of the list; its index, or -1. A negative
    // limit is no limit.
    int32_t say(const int32_t* list, int32_t count, uint32_t flags, int32_t limit);
    said_record& get_said(int32_t line) { return said[line]; }
    void reset_said();
    bool IsTalking() const;
    void TalkOnScreen(int32_t on);

    said_record said[SAY_COUNT] = {};
    uint8_t resetDone = 0;
    uint32_t sndHandle = 0;
    uint32_t curSound = 0;
    uint32_t queuedSound = 0;
    float jawTime = 0.0f;
    void* jawData = nullptr;
    uint32_t screenFlags = 0;
    float onX = 0.585f, onY = 0.075f, offX = 1.0f, offY = 0.35f;
    float curX = 1.0f, curY = 0.35f;
    float size = 0.35f;
    float rotation = 1.0f;
    float appearSpeed = 5.0f, disappearSpeed = 1.0f;
    float appear = 0.0f;
};

extern const char* const news_fish_audio[zNPCNewsFish::SAY_COUNT];
extern uint32_t news_fish_audio_hash[zNPCNewsFish::SAY_COUNT];

#pragma once
// The combo counter: defeats in quick succession build a combo whose HUD
// message names it; when the window closes a bonus of currency pickups drops
// from under the camera and the player comments on it.
#include <cstdint>

struct zComboReward {
    static constexpr int kMaxKinds = 10;
    int32_t rewardTotal;  // currency value
    const char* textName;
    uint32_t kinds[kMaxKinds];  // 0 purple, 1 blue, 2 green, 3 yellow, 4 red
    int32_t kindCount;
    const void* text;  // the message's text asset, or null
};

void zCombo_Setup();
// A defeat: the NPC layer passes 1 for one family, 3 for the others.
void zCombo_Add(int32_t weight);
void zCombo_Update(float dt);
// Each paused frame instead of the update: the message's text is emptied.
void zCombo_HideImmediately();

// The row of a combo size (capped at 15) and the counter's state (tests and
// the HUD).
const zComboReward& zCombo_Reward(int32_t count);
int32_t zCombo_Counter();
float zCombo_Timer();

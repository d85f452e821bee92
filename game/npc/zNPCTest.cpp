/*
 * Steps an NPC through a row of named animation states on a timer. Startup turns the names into
 * hashes, ZNPC_AnimTable_Test builds states from the same names, and Process asks for them by
 * hash, so names and hashes must keep the same order. SelfSetup decides how many of the ten take
 * part.
 */
#include "game/npc/zNPCTest.h"

#include <algorithm>

#include "engine/anim/xAnim.h"
#include "engine/util/xString.h"
#include "game/npc/zNPCMgr.h"
#include "game/npc/zNPCTypes.h"

namespace {

constexpr int32_t kStates = 10;
constexpr float kAnimSeconds = 5.0f;
const char* const kNames[kStates] = {"Test01", "Test02", "Test03", "Test04", "Test05",
                                     "Test06", "Test07", "Test08", "Test09", "Test10"};
uint32_t sIds[kStates];

}  // namespace

void ZNPC_Test_Startup() {
    for (int32_t i = 0; i < kStates; ++i) sIds[i] = xStrHash(kNames[i]);
}

void ZNPC_Test_Shutdown() {}

xFactoryInst* ZNPC_Create_Test(int32_t typeId, ZyvMemGrow* grow, void*) {
    if (typeId != kNPCTypeTest) return nullptr;
    return new (uint32_t(typeId), grow) zNPCTest(typeId);
}

// Only runs the destructor; the storage is not released here.
void ZNPC_Destroy_Test(xFactoryInst* product) { product->~xFactoryInst(); }

void zNPCTest::SelfSetup() {
    // The range 1 to 10 keeps animIndex inside sIds; without a config only the first state is
    // used.
    animCount = config ? std::clamp(config->testCount, 1, kStates) : 1;
    animIndex = 0;
    timer = kAnimSeconds;
}

void zNPCTest::Reset() {
    zNPCCommon::Reset();
    // The timer is left running, so the first state after a reset may last less than five seconds.
    animIndex = 0;
}

void zNPCTest::Process(xScene* scene, float dt) {
    timer = std::max(-1.0f, timer - dt);
    if (timer < 0.0f) {
        timer = kAnimSeconds;
        if (++animIndex >= animCount) animIndex = 0;
        AnimSetState(sIds[animIndex], 0.0f);
    }
    zNPCCommon::Process(scene, dt);
}

uint32_t zNPCTest::AnimPick(int32_t, int32_t, xGoal*) { return sIds[std::clamp(animIndex, 0, kStates - 1)]; }

xAnimTable* ZNPC_AnimTable_Test() {
    // A zero first hash is taken to mean that Startup has not run yet.
    if (!sIds[0]) ZNPC_Test_Startup();
    xAnimTable* table = xAnimTableNew("zNPCTest", nullptr, 0);
    if (!table) return nullptr;
    constexpr uint32_t kStateFlag = 0x10;
    for (int32_t i = 0; i < kStates; ++i)
        xAnimTableNewState(table, kNames[i], kStateFlag, 0, 1.0f, nullptr, nullptr, 0.0f, nullptr, nullptr,
                           xAnimDefaultBeforeEnter, nullptr, nullptr);
    for (int32_t i = 0; i < kStates; ++i) {
        if (i + 1 < kStates)
            xAnimTableNewTransition(table, kNames[i], kNames[i + 1], nullptr, nullptr, kAnimTranDefault, 0, 0.0f,
                                    0.0f, 0, 0, 0.15f, nullptr);
        // The way back to the first state is needed from each later one, because animCount sets
        // where the cycle wraps: with 3, it goes from Test03 to Test01.
        if (i > 0)
            xAnimTableNewTransition(table, kNames[i], kNames[0], nullptr, nullptr, kAnimTranDefault, 0, 0.0f, 0.0f, 0,
                                    0, 0.15f, nullptr);
    }
    return table;
}

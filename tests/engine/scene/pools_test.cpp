// The scene's model pools and the pools listed before them.
#include <cstring>

#include <gtest/gtest.h>

#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/scene/xScene.h"

namespace {

// The pools listed before a scene are listed again when it ends, also when
// a scene before it was left without an end (its memory just given back).
TEST(ScenePools, TheEndListsThePoolsFromBeforeTheScene) {
    const int32_t mark = xMemPushBase();
    xModelInit();
    xModelPoolInit(1, 1);
    xModelPool* boot = xModelPoolListGet();
    ASSERT_NE(boot, nullptr);

    static xScene first, second;
    std::memset(static_cast<void*>(&first), 0, sizeof(first));
    std::memset(static_cast<void*>(&second), 0, sizeof(second));
    const int32_t sceneMark = xMemPushBase();
    xSceneInit(&first, 1, 1, 1, 1);
    EXPECT_NE(xModelPoolListGet(), boot);
    xMemPopBase(sceneMark);  // no end: the next scene starts over its memory

    xMemPushBase();
    xSceneInit(&second, 1, 1, 1, 1);
    xModelInstance* inScene = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(inScene, nullptr);
    EXPECT_NE(inScene->pool, boot);
    xMemPopBase(sceneMark);
    xSceneExit(&second);
    EXPECT_EQ(xModelPoolListGet(), boot);
    xModelInstance* after = xModelInstanceAlloc(nullptr, nullptr, 0, 0, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->pool, boot);
    xModelInstanceFree(after);

    // A second end finds no scene pools listed and changes nothing.
    xSceneExit(&second);
    EXPECT_EQ(xModelPoolListGet(), boot);
    xMemPopBase(mark);
}

}  // namespace

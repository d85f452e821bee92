#include "engine/memory/xMemMgr.h"
#include "game/asset/zAssetTypes.h"
#include "platform/memory/iHeapHooks.h"

#include <gtest/gtest.h>

namespace {
// The engine heap, temporary memory and the asset service, once for the
// whole program.
class SceneServices : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
        zAssetStartup();
    }
};
const auto* const kServices = ::testing::AddGlobalTestEnvironment(new SceneServices);
}  // namespace

// The engine heap, temporary memory, the asset service and the serializer,
// once for the whole program.
#include <gtest/gtest.h>

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/serial/xserializer.h"
#include "game/asset/zAssetTypes.h"
#include "platform/memory/iHeapHooks.h"

namespace {
class ShellServices : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
        xMath3Init();
        zAssetStartup();
        xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    }
};
const auto* const kServices = ::testing::AddGlobalTestEnvironment(new ShellServices);
}  // namespace

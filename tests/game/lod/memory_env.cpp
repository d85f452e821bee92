#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"

#include <gtest/gtest.h>

namespace {
// The engine heap and the temporary memory, once for the whole program.
class CullMemory : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
    }
};
const auto* const kMemory = ::testing::AddGlobalTestEnvironment(new CullMemory);
}  // namespace

#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"

#include <gtest/gtest.h>

namespace {
// The engine heap and the maths tables, set up once for the whole program.
class EngineHeap : public ::testing::Environment {
public:
    void SetUp() override
    {
        xMemInit();
        xMath3Init();
    }
};
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new EngineHeap);
}  // namespace

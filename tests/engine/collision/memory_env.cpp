#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"

#include <gtest/gtest.h>

namespace {
// The engine heap and the maths tables, set up once for the whole program.
class EngineSetUp : public ::testing::Environment {
public:
    void SetUp() override
    {
        xMemInit();
        xMath3Init();
    }
};
const auto* const kSetUp = ::testing::AddGlobalTestEnvironment(new EngineSetUp);
}  // namespace

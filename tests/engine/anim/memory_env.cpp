#include "engine/memory/xMemMgr.h"

#include <gtest/gtest.h>

namespace {
// The engine heap, set up once for the whole program.
class EngineHeap : public ::testing::Environment {
public:
    void SetUp() override { xMemInit(); }
};
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new EngineHeap);
}  // namespace

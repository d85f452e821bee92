// The engine heap with the packages' memory, and the maths tables, set up
// once for the whole program.
#include "engine/math/xMath3.h"
#include "tests/support/pkg_fixture.h"

#include <gtest/gtest.h>

namespace {

class Env : public ::testing::Environment {
public:
    void SetUp() override {
        testpkg::InitMemoryOnce();
        xMath3Init();
    }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace

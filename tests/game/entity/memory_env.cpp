#include "engine/math/xMath3.h"

#include <gtest/gtest.h>

namespace {
// The maths tables, set up once for the whole program (the heap comes with
// the package fixture).
class Maths : public ::testing::Environment {
public:
    void SetUp() override { xMath3Init(); }
};
const auto* const kMaths = ::testing::AddGlobalTestEnvironment(new Maths);
}  // namespace

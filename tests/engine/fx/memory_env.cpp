// The engine heap and the maths tables, set up once for the whole program.
#include "tests/support/engine_env.h"

namespace {
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new engineenv::HeapAndMaths);
}  // namespace

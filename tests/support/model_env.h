#pragma once
// Included by one file of each model test program: the engine heap,
// temporary memory, the maths tables and the model layer, once for the
// whole program.
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"
#include "platform/model/iModel.h"

#include <gtest/gtest.h>

namespace modelenv {
class ModelServices : public ::testing::Environment {
public:
    void SetUp() override
    {
        xMemInit();
        ConsoleInitMemorySystem(psGetMemoryFunctions());
        xMath3Init();
        iModelInit();
    }
};
inline const auto* const kServices = ::testing::AddGlobalTestEnvironment(new ModelServices);
} // namespace modelenv

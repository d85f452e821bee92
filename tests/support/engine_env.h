#pragma once
// What a test program sets up once before its first test, registered by one
// of its files:
//   const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new engineenv::Heap);
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "platform/memory/iHeapHooks.h"

#include <gtest/gtest.h>

namespace engineenv {

// The engine heap.
class Heap : public ::testing::Environment {
public:
    void SetUp() override { xMemInit(); }
};

// The engine heap and the maths tables.
class HeapAndMaths : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        xMath3Init();
    }
};

// The engine heap and the console's memory functions behind temporary memory.
class HeapAndConsoleMemory : public ::testing::Environment {
public:
    void SetUp() override {
        xMemInit();
        ConsoleInitMemorySystem(&MemoryFunctions);
    }
};

}  // namespace engineenv

#pragma once
// Goo: the entities that turn into frozen goo.

#include <cstdint>

// Makes room for the goo list of `count` entities.
void zGooInit(int32_t count);
void zGooExit();

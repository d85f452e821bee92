#include "engine/shadow/xShadow.h"

void xShadowInit() {}

namespace {
RpWorld* sShadowWorld = nullptr;
}  // namespace

void xShadowSetWorld(RpWorld* world) { sShadowWorld = world; }

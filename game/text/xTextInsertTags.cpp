// Tags that insert other text: a text asset by name or id, and the live
// remaining time of a timer object.

#include <cstdio>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/util/xString.h"
#include "game/scene/zScene.h"
#include "game/text/xTextTagTable.h"
#include "game/worldobj/xTimer.h"

namespace {

constexpr uint8_t kTimerBaseType = 14;
constexpr size_t kTimerContext = 16;

bool colonAction(const xtextbox::split_tag& ti) {
    return ti.action.size == 1 && ti.action.text[0] == ':' && ti.value.size > 0;
}

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// A text asset holds its length in its first word and its characters after
// it. The length is taken no further than the asset's own bytes.
void insertAsset(xtextbox::jot& j, uint32_t id) {
    if (id == 0) return;
    uint32_t size = 0;
    const uint8_t* asset = static_cast<const uint8_t*>(xSTFindAsset(id, &size));
    if (!asset || size < 4) return;
    uint32_t length = be32(asset);
    if (length > size - 4) length = size - 4;
    if (length > 0xFFFF) length = 0xFFFF;
    j.context = const_cast<uint8_t*>(asset + 4);
    j.context_size = static_cast<uint16_t>(length);
    j.flags |= XJOT_INSERT;
}

}  // namespace

void xtextbox_parse_insert(xtextbox::jot& j, const xtextbox&, const xtextbox&, const xtextbox::split_tag& ti) {
    if (!colonAction(ti)) return;
    insertAsset(j, xStrHash(ti.value.text, ti.value.size));
}

void xtextbox_parse_insert_hash(xtextbox::jot& j, const xtextbox&, const xtextbox&, const xtextbox::split_tag& ti) {
    if (!colonAction(ti)) return;
    uint32_t digits = 0;
    insertAsset(j, atox(ti.value, digits));
}

void xtextbox_parse_timer(xtextbox::jot& j, const xtextbox&, const xtextbox&, const xtextbox::split_tag& ti) {
    if (!colonAction(ti)) return;
    const uint32_t id = xStrHash(ti.value.text, ti.value.size);
    if (id == 0) return;
    xBase* obj = zSceneFindObject(id);
    if (!obj || obj->baseType != kTimerBaseType) return;
    const float left = reinterpret_cast<const xTimer*>(obj)->secondsLeft;
    // Whole seconds, counting the one running down.
    const int32_t seconds = static_cast<int32_t>(left) + 1;
    char text[kTimerContext] = {};
    if (seconds >= 60)
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%02d", seconds);
    if (!xtextbox_set_context(j, text, sizeof text)) return;
    j.flags |= XJOT_INSERT | XJOT_DYNAMIC;
}

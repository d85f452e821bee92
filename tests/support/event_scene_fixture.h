/*
 * Builds a small current scene whose objects write every event they receive to a shared log. A
 * test creates a MiniScene, adds objects with their links, sends events and compares receivedLog()
 * with what it expects. The engine heap must be set up first, since the constructor pushes a heap
 * base and the destructor pops it after closing the hash table.
 */
#pragma once
// A hand-made scene for event tests: objects in host order, found by id
// through the scene's hash.

#include "engine/memory/xMemMgr.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xLinkAsset.h"
#include "game/scene/zScene.h"

#include <cstring>
#include <deque>
#include <vector>

struct Received {
    uint32_t to;
    uint32_t event;
    uint32_t from;  // 0 without a sender
    float param0;   // -1 without parameters
    xBase* paramObject;
};

// One log for the whole program; each new MiniScene empties it.
inline std::vector<Received>& receivedLog() {
    static std::vector<Received> log;
    return log;
}

inline int32_t recordEvent(xBase* from, xBase* to, uint32_t event, const float* param, xBase* paramObject) {
    receivedLog().push_back({to->id, event, from ? from->id : 0, param ? param[0] : -1.0f, paramObject});
    return 1;
}

class MiniScene {
public:
    MiniScene() {
        mark_ = xMemPushBase();
        std::memset(static_cast<void*>(&scene_), 0, sizeof(scene_));
        scene_.objects = slots_;
        zSceneSetCurrent(&scene_);
        zSceneObjHashtableInit(64);
        receivedLog().clear();
    }
    ~MiniScene() {
        zSceneObjHashtableExit();
        zSceneSetCurrent(nullptr);
        xMemPopBase(mark_);
    }

    // An object that logs what it receives, wired with `links`.
    xBase* add(uint32_t id, uint8_t baseType, std::vector<xLinkAsset> links = {}, uint16_t flags = XBASE_ENABLED) {
        // The scene and the hash table keep pointers to the object, and the object points to its
        // asset and links. A deque leaves existing elements in place as it grows, where a vector
        // would move them.
        Obj& o = objs_.emplace_back();
        // The link count is taken before links is moved from on the next line.
        o.asset = {id, baseType, uint8_t(links.size()), flags};
        o.links = std::move(links);
        xBaseInit(&o.base, &o.asset);
        o.base.eventHandler = recordEvent;
        if (!o.links.empty()) o.base.links = o.links.data();
        adopt(&o.base);
        return &o.base;
    }

    // Puts an object made elsewhere into the scene.
    void adopt(xBase* b) {
        // slots_ has room for 64 objects, and adopted ones count too.
        slots_[scene_.objectCount++] = b;
        zSceneObjHashtableAdd(b->id, b);
    }

    zScene& scene() { return scene_; }

private:
    struct Obj {
        xBaseAsset asset;
        xBase base;
        std::vector<xLinkAsset> links;
    };
    int32_t mark_;
    zScene scene_;
    xBase* slots_[64] = {};
    std::deque<Obj> objs_;
};

inline xLinkAsset link(uint16_t source, uint16_t target, uint32_t targetId, float p0 = 0, uint32_t sender = 0,
                       uint32_t paramObject = 0) {
    return xLinkAsset{source, target, targetId, {p0, 0, 0, 0}, paramObject, sender};
}

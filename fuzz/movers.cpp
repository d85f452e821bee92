// Movers over arbitrary bytes: move points (swap, init, set-up against
// themselves, the choice of the next point and the curve), the motions of
// platforms, pendulums and buttons run for a second, and model parameter
// lists searched by name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/entity/xEntMotion.h"
#include "engine/math/xMath3.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/objects/xMovePoint.h"
#include "engine/objects/xObjAsset.h"
#include "engine/scene/xScene.h"
#include "game/entity/zEnt.h"
#include "tools/common/objasset_writer.h"
#include "tools/common/world_assets.h"

namespace {
// Both tables are indexed by the input's selector. The second gives the offset of the motion in
// each asset; its first entry is unused, because move points go to runPoint.
constexpr uint32_t kTypes[] = {0x4D565054 /*MVPT*/, 0x504C4154 /*PLAT*/, 0x50454E44 /*PEND*/, 0x4255544E /*BUTN*/};
constexpr uint32_t kMotionAt[] = {0, 144, 84, 108};

// resolveSelf gets nothing but an id, so the point under test is handed to it here. It points at a
// local of runPoint and is cleared before that returns.
xBase* sPoint = nullptr;
// Every id resolves to the same point, so a point's links lead back to itself.
xBase* resolveSelf(uint32_t) { return sPoint; }

void runPoint(uint8_t* asset, uint32_t bytes) {
    auto* a = reinterpret_cast<xMovePointAsset*>(asset);
    // The fixed part is 40 bytes, followed by 4 for each next point: 3 points need 52. The sum is
    // made in 64 bits so that a huge count can't wrap to a small size. An asset that got this far
    // must already satisfy it.
    if (40ull + 4ull * a->numPoints > bytes) std::abort();
    xMovePoint m{};
    xMovePointInit(&m, a);
    // Set after the init, replacing whatever type came from the asset's bytes.
    m.base.baseType = kMovePointBaseType;
    sPoint = &m.base;
    xScene sc{};
    sc.resolveId = resolveSelf;
    xMovePointSetup(&m, &sc);
    xMovePoint* next = nullptr;
    xVec3 hdng;
    // The first call passes no point as the second argument, the other three pass the point
    // itself.
    for (int i = 0; i < 4; ++i) xMovePointGetNext(&m, i ? &m : nullptr, &next, &hdng);
    xMovePointSplineSetup(&m);
    sPoint = nullptr;
}

// Puts together on the stack just the entity, frame and model the motion works on. All of them are
// zeroed first, and the matrices start as identity.
void runMotion(uint8_t* asset, uint32_t motionAt) {
    xEnt e{};
    xEntFrame frame{};
    xModelInstance model{};
    xMat4x3 mats[2];
    xMat4x3Identity(&mats[0]);
    xMat4x3Identity(&mats[1]);
    model.mat = mats;
    e.model = &model;
    e.frame = &frame;
    e.asset = reinterpret_cast<xEntAsset*>(asset);
    frame.mat = mats[0];
    xEntMotion m{};
    xEntMotionInit(&m, &e, reinterpret_cast<xEntMotionAsset*>(asset + motionAt));
    xEntMotionReset(&m, nullptr);
    for (int i = 0; i < 30; ++i) {
        // Each step starts from the matrix the last one ended with and from a cleared mode, so
        // movement adds up over the 30 steps while the mode does not.
        frame.mat = mats[0];
        frame.mode = 0;
        xEntMotionMove(&m, nullptr, 1.0f / 30.0f, &frame);
        xEntMotionToMatrix(&e, &frame);
        mats[0] = frame.mat;
        // Both calls are made whatever type the asset's bytes chose, so they also meet motions
        // that are not mechanisms.
        if (i == 10) xEntMechReverse(&m);
        if (i == 20) xEntMechForward(&m);
    }
    const xVec3 d{1, 2, 3};
    xEntMotionTranslate(&m, &d, nullptr);
    char text[256];
    xEntMotionDebugWrite(&m, text, sizeof text);
}

// The results are thrown away; the point is that each search keeps within size. The seed's list
// has Speed and Range, so the other two names try the path where nothing matches.
void runParams(const uint8_t* data, uint32_t size) {
    const auto* list = reinterpret_cast<const xModelAssetParam*>(data);
    float out[4];
    const float def[4] = {0, 0, 0, 0};
    xVec3 v;
    for (const char* name : {"Speed", "Range", "Name", ""}) {
        zParamGetString(list, size, name, "");
        zParamGetInt(list, size, name, 0);
        zParamGetFloat(list, size, name, 0);
        zParamGetFloatList(list, size, name, 4, def, out);
        zParamGetVector(list, size, name, xVec3{0, 0, 0}, &v);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    xMath3Init();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    objwrite::MovePointFields mp;
    mp.next = {1, 2};
    mp.curve = 1;
    std::vector<uint8_t> motion;
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(objwrite::objectAsset(1, 13, 1, objwrite::movePointBody(mp), {}));
    objwrite::MotionFields mech;
    mech.type = 4;
    mech.mech[0] = 3;
    mech.mech[1] = 1;
    mech.mechValues[0] = 4;
    mech.mechValues[1] = 0.5f;
    mech.mechValues[4] = 90;
    mech.mechValues[5] = 0.5f;
    std::vector<uint8_t> plat = objwrite::entityHeader({});
    // Leaves 60 zero bytes between the 76-byte entity header and the motion, which has to follow
    // at the platform's own offset.
    plat.resize(76 + 60, 0);
    motion = objwrite::motionAsset(mech);
    plat.insert(plat.end(), motion.begin(), motion.end());
    seeds.push_back(objwrite::objectAsset(2, 6, 1, plat, {}));
    objwrite::MotionFields pen;
    pen.type = 5;
    pen.pen[0] = 2;
    pen.pen[1] = 0.5f;
    pen.pen[2] = 1;
    std::vector<uint8_t> pend = objwrite::entityHeader({});
    motion = objwrite::motionAsset(pen);
    pend.insert(pend.end(), motion.begin(), motion.end());
    seeds.push_back(objwrite::objectAsset(3, 18, 1, pend, {}));
    objwrite::ModelInfo info;
    info.params = {{"Speed", "2.5"}, {"Range", "1 2 3"}};
    std::vector<uint8_t> minf = objwrite::modelInfoAsset(info);
    // Skips the first 20 bytes, so that the seed begins at the parameter list, where runParams
    // expects it.
    seeds.push_back(std::vector<uint8_t>(minf.begin() + 20, minf.end()));
    // Matched to the seeds by position: move point, platform, pendulum, parameter list. A seed
    // added above needs its selector here.
    const uint8_t selectors[] = {0, 1, 2, 4};
    for (size_t n = 0; n < seeds.size(); ++n) {
        seeds[n].insert(seeds[n].begin(), selectors[n]);
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n), std::ios::binary)
            .write(reinterpret_cast<const char*>(seeds[n].data()), std::streamsize(seeds[n].size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // Words give the asset four-byte alignment for the structures laid over it. As size also
    // counts the selector, a size of 5 means 4 asset bytes in 3 words.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    uint8_t* asset = reinterpret_cast<uint8_t*>(words.data());
    std::memcpy(asset, data + 1, size - 1);
    const uint32_t bytes = uint32_t(size - 1);
    const uint32_t which = data[0] % 5;
    int32_t mark = xMemPushBase();
    if (which == 4) {
        runParams(asset, bytes);
    } else {
        // Comes before the prepare call, so that nothing kept from an earlier input, whose buffer
        // is gone, bears on this one.
        xObjAssetForgetAll();
        if (xObjAssetPrepare(kTypes[which], asset, bytes)) {
            // runPoint checks its own length. For the others the whole motion record must fit: a
            // platform needs 144 + sizeof(xEntMotionAsset) bytes.
            if (which == 0)
                runPoint(asset, bytes);
            else if (bytes < kMotionAt[which] + sizeof(xEntMotionAsset))
                std::abort();  // a mover too short for its motion is refused
            else
                runMotion(asset, kMotionAt[which]);
        }
    }
    // Gives back what the input's run took from the heap, on the refused path as well.
    xMemPopBase(mark);
    return 0;
}

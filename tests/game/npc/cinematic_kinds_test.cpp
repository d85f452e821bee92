// NPC cinematic effect kinds driven by cutscene bones: a bone past the
// model's bones names nothing, and a bone function acts only for its model.
#include <gtest/gtest.h>

#include "engine/particles/xParEmitter.h"
#include "game/npc/zNPCFXCinematic.h"
#include "sdk/rw/rw.h"

namespace {

TEST(CinematicKinds, ABoneBeyondTheModelsBonesIsSkipped) {
    // The goo lever's rate follows its bone's at-axis; a model without a
    // skeleton has its root alone (bone 0).
    struct Case {
        float model, bone;
        uint32_t index;
        float rate;
    } cases[] = {{0.1f, 0.1f, 0, 200}, {0.1f, 16.1f, 0, 7}, {2.1f, 0.1f, 0, 7}, {2.1f, 0.1f, 2, 200}};
    for (const Case& c : cases) {
        xParEmitter emitter{};
        emitter.rate = 7;
        NCINEntry e{};
        e.typ_effect = 51;
        e.posA[1] = {c.model, c.bone, 0};
        e.run[0] = reinterpret_cast<uintptr_t>(&emitter);
        RwMatrixTag bones[1] = {};
        bones[0].at.y = -0.5f;
        NCIN_GooLever_AR(nullptr, &e, nullptr, bones, c.index, 0);
        EXPECT_FLOAT_EQ(emitter.rate, c.rate) << c.model << " " << c.bone << " " << c.index;
    }
}

TEST(CinematicKinds, TheGenericUpdateEndsOnlyWhenFinishing) {
    NCINEntry e{};
    NCIN_Generic_Upd(nullptr, &e, 0);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, 0u);
    NCIN_Generic_Upd(nullptr, &e, 1);
    EXPECT_EQ(e.flg_entry & NCIN_FLG_DONE, uint32_t(NCIN_FLG_DONE));
}

}  // namespace

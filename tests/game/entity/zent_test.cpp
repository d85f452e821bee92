// Game entities: collision and bound by asset type, models from model
// information, the shared animation events and the checkpoint's box.
#include "engine/entity/xEntFrame.h"
#include "sdk/os/os.h"
#include "tests/game/entity/entity_scene.h"

namespace {

// The report hook is a plain function without a context argument, so the text it collects has to
// live at file scope.
std::string sReports;
void keepReport(const char* text) { sReports += text; }

using enttest::Data;
using enttest::id;
using objwrite::ModelInfoEntry;

class GameEntity : public enttest::EntityScene {
protected:
    // A box model, animations for a list with an idle and entries 3 and 4,
    // and a list with no animations.
    void LoadBasic(std::vector<pkgtool::AssetSpec> more = {}) {
        // Extra assets join the same package, since each test loads one scene. In LIST the entries
        // 1 and 2 are left empty, so that events can ask for numbers that have no state.
        std::vector<pkgtool::AssetSpec> rest = {
            Data(id("box"), "MODL", enttest::Box()),
            Data(id("LIST"), "ALST", objwrite::animListAsset({id("a_idle"), 0, 0, id("a_three"), id("a_four")})),
            Data(id("NOLIST"), "ALST", objwrite::animListAsset({}))};
        for (auto& m : more) rest.push_back(std::move(m));
        Load({Data(id("a_idle"), "ANIM", enttest::Slide(1)), Data(id("a_three"), "ANIM", enttest::Slide(3)),
              Data(id("a_four"), "ANIM", enttest::Slide(4))},
             std::move(rest));
        // Comes after Load, because the lists are built from loaded assets.
        zAnimListInit();
    }
    // Needs an entity with a model and an animation player; it does not check for them.
    static const char* stateName(zEnt* e) {
        xAnimSingle* s = e->model->anim->single;
        return s->state ? s->state->name : "(none)";
    }
};

TEST_F(GameEntity, CollisionLevelAndBoundByAssetType) {
    LoadBasic();
    struct Case {
        const char* type;
        uint8_t baseType;
        uint8_t moreFlags;
        // A level of 9 in this table means that zEntInit left the field alone.
        uint8_t collType, collLev, bound;
        bool model, boxMatrix;
    } cases[] = {
        {"PLYR", 3, 0, XENT_COLLTYPE_PLYR, 4, k_XBOUNDTYPE_SPHERE, true, false},
        {"VIL ", 43, 0, XENT_COLLTYPE_NPC, 4, k_XBOUNDTYPE_SPHERE, true, false},
        {"ITEM", 1, 0, XENT_COLLTYPE_STAT, 4, k_XBOUNDTYPE_SPHERE, true, false},
        {"PKUP", 4, 0, XENT_COLLTYPE_NONE, 9, k_XBOUNDTYPE_NONE, false, false},
        {"PLAT", 6, 0, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_OBB, true, true},
        {"PLAT", 6, XENT_MORE_PER_TRIANGLE, XENT_COLLTYPE_DYN, 5, k_XBOUNDTYPE_OBB, true, true},
        {"PEND", 18, 0, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_OBB, true, true},
        {"TRIG", 1, 0, XENT_COLLTYPE_TRIG, 9, k_XBOUNDTYPE_NONE, false, false},
        {"HANG", 23, XENT_MORE_PER_TRIANGLE, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_SPHERE, true, false},
        {"SIMP", 11, XENT_MORE_PER_TRIANGLE, XENT_COLLTYPE_STAT, 5, k_XBOUNDTYPE_OBB, true, true},
        {"BUTN", 24, 0, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_OBB, true, true},
        {"DSTR", 27, 0, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_OBB, true, true},
        {"EGEN", 41, 0, XENT_COLLTYPE_DYN, 4, k_XBOUNDTYPE_OBB, true, true},
        {"TBOX", 49, 0, XENT_COLLTYPE_STAT, 5, k_XBOUNDTYPE_OBB, true, true},
    };
    for (const Case& c : cases) {
        // A fresh entity for each row, so nothing carries over. ITEM and TRIG share base type 1
        // and still differ, so the four-character type decides there. The per-triangle flag raises
        // PLAT and SIMP from 4 to 5 but not HANG, and TBOX gets 5 without it.
        zEnt e{};
        e.collLev = 9;  // what "unchanged" keeps
        xEntAsset* a = Asset(id(c.type), c.baseType, id("box"), 0, c.moreFlags);
        zEntInit(&e, a, testpkg::Code(c.type));
        EXPECT_EQ(e.collType, c.collType) << c.type;
        EXPECT_EQ(e.collLev, c.collLev) << c.type;
        EXPECT_EQ(e.bound.type, c.bound) << c.type;
        EXPECT_EQ(e.model != nullptr, c.model) << c.type;
        // The bound points at the model's own frame and not at a copy, so the box follows the
        // model when it moves.
        if (c.boxMatrix) {
            EXPECT_EQ(e.bound.mat, xModelGetFrame(e.model)) << c.type;
        }
        // PKUP and TRIG get no model here, although their asset names one.
        if (e.model) {
            EXPECT_EQ(e.model->modelID, id("box")) << c.type;
        }
    }
    // Hittable by type.
    for (const char* type : {"VIL ", "BUTN", "DSTR"}) {
        // The base type is 6 for all three, so the flag can come just from the type code.
        zEnt* e = Make(Asset(1, 6, id("box")), type);
        EXPECT_TRUE(e->moreFlags & XENT_MORE_HITTABLE) << type;
    }
    zEnt* item = Make(Asset(2, 1, id("box")), "ITEM");
    // Initialising an ITEM sets no handler; the null from Make's clearing is still there.
    EXPECT_EQ(item->base.eventHandler, nullptr);
}

TEST_F(GameEntity, TheAnimationListGivesTheTableAndStartsIdle) {
    LoadBasic();
    zEnt* e = Make(Asset(1, 11, id("box"), id("LIST")), "SIMP");
    // The entity uses the list's own table, so entities with the same list share its states.
    ASSERT_EQ(e->atbl, zAnimListGetTable(id("LIST")));
    ASSERT_NE(e->model->anim, nullptr);
    EXPECT_STREQ(stateName(e), "idle");
    EXPECT_FLOAT_EQ(e->model->anim->single->time, 0.0f);

    // An empty list gives no table, and play events do nothing.
    zEnt* quiet = Make(Asset(2, 11, id("box"), id("NOLIST")), "SIMP");
    EXPECT_EQ(quiet->atbl, nullptr);
    EXPECT_EQ(quiet->model->anim, nullptr);
    const float p[4] = {4, 0, 0, 0};
    zEntAnimEvent(quiet, 195, p);  // no player: nothing at all
}

TEST_F(GameEntity, PlayEventsTakeTheNumberedStates) {
    LoadBasic();
    zEnt* e = Make(Asset(1, 11, id("box"), id("LIST")), "SIMP");
    // The first parameter is the state's number plus one: 4 plays entry 3 and 5 plays entry 4.
    // Event 195 takes the "stop" states and 196 the "loop" states. The player is not reset between
    // rows, so the refused requests come first, while "idle" still shows that nothing changed.
    struct Case {
        uint32_t event;
        float param;
        const char* state;
    } cases[] = {
        {195, 0, "idle"},    // 0 - 1 is out of range
        {195, 11, "idle"},   // so is 10
        {195, 1, "idle"},    // "stop0" never exists
        {195, 2, "idle"},    // entry 1 is empty
        {195, 4, "stop3"},
        {196, 5, "loop4"},
    };
    for (const Case& c : cases) {
        const float p[4] = {c.param, 0, 0, 0};
        zEntAnimEvent(e, c.event, p);
        EXPECT_STREQ(stateName(e), c.state) << c.event << " " << c.param;
    }
    zEntAnimEvent(e, 195, nullptr);  // needs its parameters
    EXPECT_STREQ(stateName(e), "loop4");

    // Stop turns "loop4" into "stop4" without starting it again.
    xAnimSingle* s = e->model->anim->single;
    // A time other than 0 tells a change of state in place from a fresh start.
    s->time = 0.4f;
    zEntAnimEvent(e, 197, nullptr);
    EXPECT_STREQ(stateName(e), "stop4");
    EXPECT_FLOAT_EQ(s->time, 0.4f);

    // Event 198 halts the player and 199 sets it going, while 200 switches between the two: the
    // first 200 brings the speed from 0 to 1 and the second brings it back to 0.
    zEntAnimEvent(e, 198, nullptr);
    EXPECT_FLOAT_EQ(s->currentSpeed, 0.0f);
    zEntAnimEvent(e, 200, nullptr);
    EXPECT_FLOAT_EQ(s->currentSpeed, 1.0f);
    zEntAnimEvent(e, 200, nullptr);
    EXPECT_FLOAT_EQ(s->currentSpeed, 0.0f);
    zEntAnimEvent(e, 199, nullptr);
    EXPECT_FLOAT_EQ(s->currentSpeed, 1.0f);

    // Random between 4 and 5: "stop3" or "stop4", in proportion.
    int seen[2] = {0, 0};
    for (int i = 0; i < 100; ++i) {
        const float p[4] = {4, 5, 0, 0};
        zEntAnimEvent(e, 201, p);
        const std::string name = stateName(e);
        ASSERT_TRUE(name == "stop3" || name == "stop4") << name;
        // The comparison serves as the index: false counts "stop3" in seen[0] and true counts
        // "stop4" in seen[1].
        ++seen[name == "stop4"];
    }
    // With even odds each state comes up about 50 times in 100, with a standard deviation of 5, so
    // 25 or fewer lies five deviations away and a chance failure is very unlikely.
    EXPECT_GT(seen[0], 25);
    EXPECT_GT(seen[1], 25);
    // A range whose end lies below its start is ignored, and the current state stays.
    const float badRange[4] = {5, 4, 0, 0};
    xAnimState* before = s->state;
    zEntAnimEvent(e, 201, badRange);
    EXPECT_EQ(s->state, before);

    // Maybe: never at 0 per cent, always at 100.
    zEntAnimEvent(e, 197, nullptr);
    // The second parameter is the chance in per cent; the first is the state's number plus one, as
    // for event 195.
    const float never[4] = {4, 0, 0, 0};
    // Puts the player back to "idle", so that a state wrongly played at 0 per cent would show.
    xAnimPlaySetState(s, xAnimTableGetState(e->atbl, "idle"), 0);
    zEntAnimEvent(e, 202, never);
    EXPECT_STREQ(stateName(e), "idle");
    const float always[4] = {4, 100, 0, 0};
    zEntAnimEvent(e, 202, always);
    EXPECT_STREQ(stateName(e), "stop3");
}

TEST_F(GameEntity, AutomaticEventsOnTheAutomaticTable) {
    animwrite::Atbl t;
    t.selector = 36;  // "xEntAutoEventSimple"
    // One animation serves all five states through a single file, so the states can be told apart
    // by name but not by motion.
    t.raws = {id("a_idle")};
    t.files = {animwrite::AtblFile{}};
    t.files[0].raws = {0};
    for (const char* name : {"Idle01", "Anim02", "Anim03", "Anim04", "Anim05"})
        t.states.push_back(animwrite::AtblState{xStrHash(name), 0, 1.0f, 0, 0, {}});
    // The table hangs on the model information, and the entity's asset names no animation list.
    // The player therefore comes from the model side.
    LoadBasic({Data(id("AUTO"), "ATBL", animwrite::atblAsset(t)),
               Data(id("autominf"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}}, id("AUTO")))});
    zEnt* e = Make(Asset(1, 11, id("autominf")), "SIMP");
    ASSERT_NE(e->model, nullptr);
    ASSERT_NE(e->model->anim, nullptr);
    EXPECT_STREQ(e->model->anim->table->name, "xEntAutoEventSimple");
    // The automatic events are tried after a reset, which sets the flag checked below and starts
    // "Idle01".
    zEntReset(e);
    EXPECT_TRUE(e->miscFlags & 0x01);
    EXPECT_STREQ(stateName(e), "Idle01");

    xAnimSingle* s = e->model->anim->single;
    // On this table the parameter is the number in the state's name, with nothing taken off: 3
    // plays "Anim03", while on a list's table 4 plays "stop3".
    const float three[4] = {3, 0, 0, 0};
    zEntAnimEvent(e, 196, three);
    EXPECT_STREQ(stateName(e), "Anim03");
    EXPECT_EQ(s->state->flags & kAnimStateEndMask, kAnimStateLoop);
    // The same parameter gives a looping end under event 196 and the default end under 195, so the
    // end mode follows the event and not the table's row.
    zEntAnimEvent(e, 195, three);
    EXPECT_EQ(s->state->flags & kAnimStateEndMask, kAnimStateDefault);
    EXPECT_FLOAT_EQ(s->currentSpeed, 1.0f);
    // Stop returns to "Idle01" and halts it. On a list's table the same event keeps the animation
    // and its time.
    zEntAnimEvent(e, 197, nullptr);
    EXPECT_STREQ(stateName(e), "Idle01");
    EXPECT_FLOAT_EQ(s->currentSpeed, 0.0f);
    // The names end at "Anim05", so 6 has no state, and both the idle state and its halted speed
    // are left alone.
    const float six[4] = {6, 0, 0, 0};
    zEntAnimEvent(e, 195, six);
    EXPECT_STREQ(stateName(e), "Idle01");
    zEntAnimEvent(e, 200, nullptr);
    EXPECT_FLOAT_EQ(s->currentSpeed, 1.0f);
    // A range from 2 to 2 leaves one possible outcome, which makes the random event predictable.
    const float range[4] = {2, 2, 0, 0};
    zEntAnimEvent(e, 201, range);
    EXPECT_STREQ(stateName(e), "Anim02");
    const float always[4] = {5, 100, 0, 0};
    zEntAnimEvent(e, 202, always);
    EXPECT_STREQ(stateName(e), "Anim05");
}

TEST_F(GameEntity, ModelInformationBuildsAHierarchy) {
    // An entry holds an asset id, flags, the number of its parent entry and a bone. The second
    // entry of "top" names another model information, whose whole tree is put in its place, and
    // the third names entry 1 as its parent.
    LoadBasic({Data(id("sub"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}, {id("box"), 0x20, 0, 2}})),
               Data(id("top"), "MINF",
                    enttest::ModelInfo({{id("box"), 0x40, 0, 0}, {id("sub"), 0x20, 0, 5}, {id("box"), 0x20, 1, 1}}))});
    zEnt* e = Make(Asset(1, 11, id("top")), "SIMP");
    xModelInstance* root = e->model;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->flags & 0x40, 0);  // the first entry takes no flags
    EXPECT_EQ(root->modelID, id("box"));
    // Chain order: root, then the sub-tree's root (flags and bone from its
    // entry), its child, then the third entry under the sub-tree.
    xModelInstance* subRoot = root->next;
    ASSERT_NE(subRoot, nullptr);
    EXPECT_EQ(subRoot->parent, root);
    EXPECT_TRUE(subRoot->flags & 0x20);
    EXPECT_EQ(subRoot->boneIndex, 5);
    // Four instances: the box of "top", the two boxes of "sub" and the third entry's box. The
    // entry that names "sub" adds no instance of its own.
    int count = 0;
    for (xModelInstance* m = root; m; m = m->next) ++count;
    EXPECT_EQ(count, 4);
    bool thirdUnderSub = false;
    // Looks for the third entry by its parent and bone, so the check does not depend on its place
    // in the chain.
    for (xModelInstance* m = root; m; m = m->next) thirdUnderSub |= m->parent == subRoot && m->boneIndex == 1;
    EXPECT_TRUE(thirdUnderSub);
}

TEST_F(GameEntity, UntrustedModelInformationIsBounded) {
    // A count past its bytes; a parent that is not an earlier entry; an
    // asset that names itself; two that name each other; one that names
    // itself from all but its first entry, a tree far too large to make.
    std::vector<objwrite::ModelInfoEntry> fan(kModelInfoMaxEntries, {id("fan"), 0, 0, 0});
    // The first entry has to be a real model, so that each level of the nesting adds at least one
    // box before it names itself again.
    fan[0] = {id("box"), 0, 0, 0};
    LoadBasic({Data(id("fan"), "MINF", enttest::ModelInfo(fan)),
               Data(id("long"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}, {id("box"), 0, 0, 0}}, 0, {}, 500)),
               Data(id("ahead"), "MINF",
                    enttest::ModelInfo({{id("box"), 0, 0, 0}, {id("box"), 0, 2, 0}, {id("box"), 0, 1, 0}})),
               Data(id("self"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}, {id("self"), 0, 0, 0}})),
               // A parent far past every entry (the table of instances holds far fewer).
               Data(id("far"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}, {id("box"), 0, 250, 0}})),
               Data(id("ping"), "MINF", enttest::ModelInfo({{id("pong"), 0, 0, 0}})),
               Data(id("pong"), "MINF", enttest::ModelInfo({{id("ping"), 0, 0, 0}}))});
    // Counts instances along the chain; a null model counts as 0.
    auto chain = [](xModelInstance* m) {
        int n = 0;
        for (; m; m = m->next) ++n;
        return n;
    };
    // The asset claims 500 entries and holds two, and just those two are built.
    zEnt* longer = Make(Asset(1, 11, id("long")), "SIMP");
    EXPECT_EQ(chain(longer->model), 2);
    // Starts at 1 to show that the size is cleared. Parameters would follow the claimed 500
    // entries, which already lie past the end.
    uint32_t size = 1;
    EXPECT_EQ(zEntGetModelParams(id("long"), &size), nullptr);  // no room for parameters either
    EXPECT_EQ(size, 0u);

    // Entry 1 names entry 2, which does not exist yet when entry 1 is attached, so it goes to the
    // root. Entry 2 names entry 1, which is in order. No entry is dropped, hence three instances.
    zEnt* ahead = Make(Asset(2, 11, id("ahead")), "SIMP");
    ASSERT_EQ(chain(ahead->model), 3);
    EXPECT_EQ(ahead->model->next->parent, ahead->model);  // hangs from the root instead

    sReports.clear();
    // The hook is on just while this entity is made, so the text holds that one report, and it is
    // taken off before an assertion can leave the test.
    OSHostSetReportHook(keepReport);
    zEnt* far = Make(Asset(6, 11, id("far")), "SIMP");
    OSHostSetReportHook(nullptr);
    EXPECT_EQ(sReports, "model info entry 1 names parent 250, not an earlier entry; attached to the first\n");
    ASSERT_EQ(chain(far->model), 2);
    EXPECT_EQ(far->model->next->parent, far->model);

    zEnt* self = Make(Asset(3, 11, id("self")), "SIMP");
    // Each level adds its box and then descends into itself, and the descent ends at the depth
    // limit.
    EXPECT_EQ(chain(self->model), int(kModelInfoMaxDepth));  // one box per level
    // The two assets name each other and never reach a model, so the depth limit ends the search
    // with nothing built.
    zEnt* ping = Make(Asset(4, 11, id("ping")), "SIMP");
    EXPECT_EQ(ping->model, nullptr);  // names no model at all
    zEnt* wide = Make(Asset(5, 11, id("fan")), "SIMP");
    // The depth limit alone would still allow a huge tree here, because every entry after the
    // first branches again. The limit on instances is what ends it, and the boxes made up to then
    // stay.
    EXPECT_EQ(chain(wide->model), int(kModelInfoMaxInstances));
}

TEST_F(GameEntity, ACheckpointKeepsItsBoxAfterEveryReset) {
    LoadBasic({Data(id("checkpoint_bind"), "MINF", enttest::ModelInfo({{id("box"), 0, 0, 0}}))});
    // The flags are set in the asset before the entity is made, so the checks below show that they
    // are removed and not merely absent.
    xEntAsset* a = Asset(1, 11, id("checkpoint_bind"), 0, XENT_MORE_PER_TRIANGLE | XENT_MORE_ANIM_COLL);
    a->base.flags |= XBASE_RECSHADOW;
    a->pos = {10, 2, -4};
    zEnt* e = Make(a, "SIMP");
    // The second pass shows that a reset of an entity already changed gives the same result.
    for (int i = 0; i < 2; ++i) {
        zEntReset(e);
        EXPECT_EQ(e->bound.type, k_XBOUNDTYPE_BOX);
        // The box stands on the position (10, 2, -4), reaching 0.5 to each side and 5 upwards: x
        // starts at 10 - 0.5 = 9.5, y runs from 2 to 7 and z ends at -4 + 0.5 = -3.5.
        EXPECT_FLOAT_EQ(e->bound.box.box.lower.x, 9.5f);
        EXPECT_FLOAT_EQ(e->bound.box.box.lower.y, 2.0f);
        EXPECT_FLOAT_EQ(e->bound.box.box.upper.y, 7.0f);
        EXPECT_FLOAT_EQ(e->bound.box.box.upper.z, -3.5f);
        EXPECT_TRUE(e->miscFlags & 0x08);
        EXPECT_FALSE(e->moreFlags & (XENT_MORE_PER_TRIANGLE | XENT_MORE_ANIM_COLL));
        // The flags are cleared in the asset as well as in the entity, so copying them from the
        // asset again cannot bring them back.
        EXPECT_FALSE(a->moreFlags & (XENT_MORE_PER_TRIANGLE | XENT_MORE_ANIM_COLL));
        EXPECT_FALSE(e->base.flags & XBASE_RECSHADOW);
        EXPECT_FALSE(a->base.flags & XBASE_RECSHADOW);
        EXPECT_FALSE(e->model->flags & (kModelAnimCollision | kModelAnimCollisionFresh));
    }
}

TEST_F(GameEntity, ShadowSizes) {
    LoadBasic();
    // The radius is 2.4 times the size, and the player's is 1.5 times that, 3.6 for a size of 1. A
    // size near zero gives 2 instead: 0.005 would come to 0.012, too small for a shadow.
    struct Case {
        uint8_t baseType;
        bool sphere;
        float size;
        float radius;
    } cases[] = {
        {11, false, 0.0f, 2.0f},             // a box of no size
        {11, false, 1.0f, 2.4f * 0.501f},    // 0.167 of the corners' sums apart (3)
        {11, true, 1.0f, 2.4f},
        {3, true, 1.0f, 2.4f * 1.5f},        // the player's is larger
        {11, true, 0.005f, 2.0f},
    };
    for (const Case& c : cases) {
        zEnt e{};
        e.base.baseType = c.baseType;
        if (c.sphere) {
            e.bound.type = k_XBOUNDTYPE_SPHERE;
            e.bound.sph = {{1, 2, 3}, c.size};
        } else {
            e.bound.type = k_XBOUNDTYPE_OBB;
            e.bound.box.center = {1, 2, 3};
            // The corners lie at (size, size, size) and the origin, so for size 1 their sums are 3
            // apart and 0.167 * 3 = 0.501.
            e.bound.box.box = {{c.size, c.size, c.size}, {0, 0, 0}};
        }
        xVec3 centre;
        float radius = 0;
        zEntGetShadowParams(&e, &centre, &radius, 0);
        EXPECT_NEAR(radius, c.radius, 1e-5f) << c.baseType << " " << c.size;
        // The centre comes from the bound's own centre, for the sphere and the box alike.
        EXPECT_FLOAT_EQ(centre.y, 2.0f);
    }
    zEnt e{};
    e.bound.type = k_XBOUNDTYPE_SPHERE;
    e.bound.sph = {{0, 0, 0}, 1};
    xEntShadow shadow{};
    // The last argument of the call picks one of the two radii. A negative one counts as not set
    // and the radius is worked out from the bound, 2.4 * 1; the 7 is taken as it is, without
    // scaling.
    shadow.radius[0] = -1;
    shadow.radius[1] = 7;
    e.entShadow = &shadow;
    xVec3 centre;
    float radius = 0;
    zEntGetShadowParams(&e, &centre, &radius, 1);
    EXPECT_FLOAT_EQ(radius, 7.0f);
    zEntGetShadowParams(&e, &centre, &radius, 0);
    EXPECT_FLOAT_EQ(radius, 2.4f);
}

}  // namespace

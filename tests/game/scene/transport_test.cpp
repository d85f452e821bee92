// Teleport boxes, the bus stop and the taxi, boulders and their generators
// in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/entity/xEntFrame.h"
#include "engine/model/xModel.h"
#include "engine/objects/xBase.h"
#include "engine/objects/xCounter.h"
#include "engine/objects/xLinkAsset.h"
#include "engine/pad/xPad.h"
#include "engine/scene/xScene.h"
#include "engine/serial/xserializer.h"
#include "engine/util/xString.h"
#include "game/event/zEntEvent.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/worldobj/xBoulderGenerator.h"
#include "game/worldobj/xEntBoulder.h"
#include "game/worldobj/zBusStop.h"
#include "game/worldobj/zEntTeleportBox.h"
#include "game/worldobj/zTaxi.h"
#include "scene_disc.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/rw_shapes.h"

namespace {

// Gives null for a name the scene lacks. The typed helpers below cast without a check, and count
// also reads through the pointer, so the name must be that of an existing object of the right
// type.
xBase* obj(const char* name) { return zSceneFindObject(xStrHash(name)); }
int16_t count(const char* name) { return reinterpret_cast<_xCounter*>(obj(name))->count; }
_zEntTeleportBox* box(const char* name) { return reinterpret_cast<_zEntTeleportBox*>(obj(name)); }
xEntBoulder* boulder(const char* name) { return reinterpret_cast<xEntBoulder*>(obj(name)); }
xBoulderGenerator* generator(const char* name) { return reinterpret_cast<xBoulderGenerator*>(obj(name)); }

// Makes a MODL asset from a generated shape. The id is the hash of the name, which is how the
// scene text's model= entries can find it. The clump is only needed until its stream has been
// written to a.data, so it is destroyed here.
pkgtool::AssetSpec model(const char* name, bool sphere) {
    rwshapes::ShapeOptions o;
    RpClump* c = sphere ? rwshapes::makeSphere(o) : rwshapes::makeBox(o);
    pkgtool::AssetSpec a;
    a.id = xStrHash(name);
    a.type = pkgtool::TypeCode("MODL");
    a.data = rwshapes::clumpStream(c);
    a.align = 32;
    RpClumpDestroy(c);
    return a;
}

// Hands out two static models in turn, so a third call returns the first one again. That is
// enough: SetUp takes one for the player and a test takes at most one more, so the two in use
// always differ. Being static, they outlive both the scene and the fixture object.
xModelInstance* fakeModel() {
    static xMat4x3 mat[2] = {};
    static xModelInstance m[2] = {};
    static int next = 0;
    xModelInstance* i = &m[next];
    i->mat = &mat[next];
    next = (next + 1) % 2;
    return i;
}

class SceneTransport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A link line belongs to the object above it: STOP's link counts SWITCHES, PORTER's counts
        // TELEPORTS, and GEN's names the ROCKS group that fills its pool of 2. EMPTY_GEN has no
        // link and so ends up with no boulders. The groups of objects stand well apart, so a
        // player placed at one is not near another.
        scenedisc::BuildSceneDisc(
            "transport", "TR01",
            // Two boxes ten apart, the second thrown out facing 90 degrees; one
            // whose marker is no marker.
            "marker TB_A_MARK 0,0,0\n"
            "marker TB_B_MARK 10,0,0\n"
            "dyna TB_A 1 game_object:Teleport u16:0 u16:0 id:TB_A_MARK u32:0 u32:0 u32:0 id:TB_B\n"
            "dyna TB_B 1 game_object:Teleport u16:0 u16:0 id:TB_B_MARK u32:0 u32:90 u32:180 id:TB_A\n"
            "dyna TB_BAD 1 game_object:Teleport u16:0 u16:0 id:TB_A u32:0 u32:0 u32:0 id:TB_A\n"
            // The bus stop gives character 1 after a bus of 0.5 s.
            "marker STOP_MARK 0,0,20\n"
            "dyna STOP 1 game_object:BusStop u16:0 u16:0 id:STOP_MARK u32:0 u32:0 id:BUS f32:0.5\n"
            "link 375 11 SWITCHES\n"
            "entity BUS SIMP 11 1 model=T_BOX pos=0,0,25 u32:0 u32:0 u32:0\n"
            "counter SWITCHES 1 0\n"
            // The taxi stand, its talk box absent, teleporting through a counter.
            "marker TAXI_MARK 0,0,-20\n"
            "dyna TAXI 1 game_object:Taxi u16:0 u16:0 id:TAXI_MARK u32:0 id:PORTER u32:0 u32:0 u32:0 f32:0.2 "
            "f32:0.4\n"
            "counter PORTER 1 0\n"
            "link 16 11 TELEPORTS\n"
            "counter TELEPORTS 1 0\n"
            // Boulders: two of mass 1 with bounce 1, no gravity, no friction.
            "entity ROCK_A BOUL 47 1 model=T_BALL pos=0,0,40 f32:0 f32:1 f32:1 f32:0 f32:0 f32:100 f32:10 f32:0.5 "
            "f32:0 u32:0 f32:0 u32:1 u32:0 f32:0 f32:0 f32:0 f32:0 f32:0\n"
            "entity ROCK_B BOUL 47 1 model=T_BALL pos=0,0,50 f32:9.8 f32:1 f32:1 f32:0 f32:0 f32:100 f32:10 f32:0.5 "
            "f32:0 u32:0 f32:0 u32:2 u32:0 f32:0 f32:0 f32:0 f32:0 f32:0\n"
            "group ROCKS 1 0 ROCK_A ROCK_B\n"
            "marker GEN_MARK 5,0,60\n"
            // From the marker raised by 1, thrown at (-3, 0, 0) turning at 2 about y.
            "dyna GEN 1 game_object:BoulderGenerator u16:0 u16:0 id:GEN_MARK f32:0 f32:1 f32:0 f32:0 f32:-3 f32:0 "
            "f32:0 f32:0 f32:0 f32:0 f32:1 f32:0 f32:2\n"
            "link 0 307 ROCKS\n"
            // The bowling ball, and a wall: a solid platform, which nothing hits.
            "entity BUBBLEBOWL BOUL 47 1 model=T_BALL pos=0,0,-40 f32:0 f32:1 f32:0 f32:0 f32:0 f32:100 f32:10 "
            "f32:0.5 f32:0 u32:0 f32:0 u32:1 u32:0 f32:0 f32:0 f32:0 f32:0 f32:0\n"
            "entity WALL PLAT 6 1 model=T_BOX pos=0,1,-82 scale=4,2,0.5 u8:0 u8:0 u16:4\n"
            "motion er\n"
            "dyna EMPTY_GEN 1 game_object:BoulderGenerator u16:0 u16:0 id:GEN_MARK f32:0 f32:0 f32:0 f32:0 f32:0 "
            "f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0 f32:0\n",
            {model("teleportation_box_bind", false), model("T_BOX", false), model("T_BALL", true)});
    }
    static void TearDownTestSuite() { scenedisc::RemoveFixtureDisc("transport"); }
    void SetUp() override {
        scenedisc::EnterScene("TR01");
        // Works on the current scene, so it has to follow EnterScene.
        zSceneSetup();
        // The scene text has no player object, so the tests give the global player a bound, a
        // frame and a model by hand.
        xEnt& p = globals.player;
        p.bound.type = k_XBOUNDTYPE_SPHERE;
        frame = {};
        p.frame = &frame;
        playerModel = fakeModel();
        // The static matrices start as all zeros. Unit axes make the player face +z, which the
        // bowling test relies on.
        xModelGetFrame(playerModel)->right = {1, 0, 0};
        xModelGetFrame(playerModel)->up = {0, 1, 0};
        xModelGetFrame(playerModel)->at = {0, 0, 1};
        p.model = playerModel;
        // A parking place away from everything: the nearest marker, GEN_MARK, is at z = 60.
        playerAt({0, 0, 100});
        globals.health = 3;
        globals.jumpState = 0;
        globals.controlOffMask = 0;
        gCurrentPlayer = lastgCurrentPlayer = ePlayer_Wexley;
        pad = {};
        globals.activePad = &pad;
    }
    void TearDown() override {
        // The pad and the frame are members of this fixture object, which is gone after the test,
        // so the globals must let go of them. The current character is also global and is put back
        // for the next test.
        globals.activePad = nullptr;
        globals.player.frame = nullptr;
        globals.player.model = nullptr;
        globals.characterModel[1] = globals.characterModel[2] = nullptr;
        gCurrentPlayer = lastgCurrentPlayer = ePlayer_Wexley;
        scenedisc::LeaveScene();
    }
    // Keeps the bound, the model matrix and the frame in agreement, since scene code may read the
    // position from any of them. The sphere of radius 0.5 is centred 0.5 above p, so p is the
    // point under the player's feet.
    void playerAt(xVec3 p) {
        globals.player.bound.sph = {{p.x, p.y + 0.5f, p.z}, 0.5f};
        xModelGetFrame(playerModel)->pos = p;
        frame.mat.pos = p;
    }
    xEntFrame frame;
    xModelInstance* playerModel = nullptr;
    _tagxPad pad;
};

// Updates the named box alone. Its partner changes only through what this box's update does to it.
void stepBox(const char* name, int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) zEntTeleportBox_Update(box(name), g_xSceneCur, dt);
}

TEST_F(SceneTransport, AClosedPartnerKeepsThePlayerOut) {
    ASSERT_NE(box("TB_A")->tasset, nullptr);
    EXPECT_EQ(box("TB_A")->target, box("TB_B"));
    // Only TB_A is opened. The player counts as being inside, yet stays in control and the box
    // stays idle until TB_B is open too.
    zEntTeleportBox_Open(box("TB_A"));
    playerAt({0, 0, 0});
    stepBox("TB_A", 3);
    EXPECT_EQ(box("TB_A")->currPlayerState, uint32_t(TBOX_IDLE));
    EXPECT_EQ(zEntTeleportBox_playerIn(), 1u);
    EXPECT_EQ(globals.controlOffMask, 0u);
    // Both open, the player standing in is taken in.
    zEntEvent(&box("TB_B")->base, 340);
    stepBox("TB_A", 1);
    EXPECT_EQ(box("TB_A")->currPlayerState, uint32_t(TBOX_JUMP_IN));
    EXPECT_EQ(box("TB_A")->jumpInAnim, 1u);
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_TELEPORT_BOX, uint32_t(CONTROL_OWNER_TELEPORT_BOX));
}

TEST_F(SceneTransport, RisingOrDownPlayersAreNotTakenIn) {
    zEntTeleportBox_Open(box("TB_A"));
    zEntTeleportBox_Open(box("TB_B"));
    playerAt({0, 0.5f, 0});
    frame.vel.y = 3;
    stepBox("TB_A", 1);
    EXPECT_EQ(box("TB_A")->currPlayerState, uint32_t(TBOX_IDLE));
    // With the upward speed gone, the health of 0 is the one thing left that can keep the player
    // out.
    frame.vel.y = 0;
    globals.health = 0;
    stepBox("TB_A", 1);
    EXPECT_EQ(box("TB_A")->currPlayerState, uint32_t(TBOX_IDLE));
}

TEST_F(SceneTransport, ControlComesBack1Point2SecondsAfterTheThrow) {
    _zEntTeleportBox* b = box("TB_B");
    // Control has to be off beforehand, or the loop below would end at once with no frames
    // counted.
    zEntPlayerControlOff(CONTROL_OWNER_TELEPORT_BOX);
    b->plrCtrlTimer = 1.2f;  // set as the box throws the player out
    b->lastdt = 0.1f;
    playerAt({0, 0, 100});
    int frames = 0;
    // The limit of 40 ends the loop if control never comes back, and the count of 12 then fails.
    while ((globals.controlOffMask & CONTROL_OWNER_TELEPORT_BOX) && frames < 40) {
        stepBox("TB_B", 1);
        ++frames;
    }
    EXPECT_EQ(frames, 12);  // 1.2 s of updates: the one that sees the timer cross zero
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_TELEPORT_BOX, 0u);
}

TEST_F(SceneTransport, TheSecondStateTeleportsToThePartnerFacingIt) {
    _zEntTeleportBox* a = box("TB_A");
    // Sets the state directly, so the jump in is skipped and a single update does the teleport.
    a->currPlayerState = TBOX_TELEPORT;
    playerAt({0, 0, 100});
    stepBox("TB_A", 1);
    // The player was parked at x = 0, so 10 can only come from TB_B's marker. The angle is TB_B's
    // 90 degrees in radians.
    EXPECT_FLOAT_EQ(frame.mat.pos.x, 10.0f);
    EXPECT_NEAR(frame.rot.angle, 1.5707963f, 1e-5f);
    EXPECT_EQ(box("TB_B")->currPlayerState, uint32_t(TBOX_ARRIVE));
    EXPECT_EQ(box("TB_B")->status, uint32_t(TBOX_OPEN));  // the closed partner was opened
}

TEST_F(SceneTransport, ABoxWithoutAMarkerIsInert) {
    _zEntTeleportBox* b = box("TB_BAD");
    ASSERT_NE(b, nullptr);
    // TB_BAD names TB_A as its marker, and that is a teleport box. The asset pointer stays null,
    // and both the update and the open event have to cope with that.
    EXPECT_EQ(b->tasset, nullptr);
    zEntTeleportBox_Update(b, g_xSceneCur, 0.1f);
    zEntEvent(&b->base, 340);
    EXPECT_EQ(b->model, nullptr);
}

TEST_F(SceneTransport, ALoadMidTeleportGivesControlBack) {
    static bool started = false;
    // Starting the serializer once per process is enough, even if the test is repeated.
    if (!started) xSerialStartup(kSerialGameClients, g_xser_sizeinfo);
    started = true;
    // Being taken in or teleported does not survive a load: those states come back as idle, as
    // does the unknown 77. Arriving and thrown out are kept.
    const struct {
        uint32_t saved, loaded;
    } cases[] = {{TBOX_IDLE, TBOX_IDLE}, {TBOX_JUMP_IN, TBOX_IDLE}, {TBOX_TELEPORT, TBOX_IDLE},
                 {TBOX_ARRIVE, TBOX_ARRIVE}, {TBOX_THROWN_OUT, TBOX_THROWN_OUT}, {77, TBOX_IDLE}};
    for (const auto& c : cases) {
        // Clears what the previous case saved, so each load sees its own data.
        xSerialWipeMainBuffer();
        _zEntTeleportBox* b = box("TB_A");
        b->status = TBOX_OPEN;
        b->currPlayerState = c.saved;
        {
            // The inner scope ends the writer before a reader opens the same client.
            xSerial w;
            w.setClient(0x54423031);
            zEntTeleportBox_Save(b, &w);
        }
        b->status = TBOX_CLOSED;
        // Both fields are given values that differ from the expected ones, so a load that wrote
        // nothing would be noticed.
        b->currPlayerState = 99;
        xSerial r;
        r.setClient(0x54423031);
        zEntTeleportBox_Load(b, &r);
        EXPECT_EQ(b->currPlayerState, c.loaded) << c.saved;
        EXPECT_EQ(b->status, uint32_t(TBOX_OPEN)) << c.saved;
    }
}

TEST_F(SceneTransport, TheBusSwitchesTheCharacterOnceItsTimeHasRun) {
    zBusStop* s = reinterpret_cast<zBusStop*>(obj("STOP"));
    ASSERT_NE(s->basset, nullptr);
    // Only the characters with a model may be played: the test gives them one.
    globals.characterModel[0] = playerModel;
    globals.characterModel[1] = fakeModel();
    // One unit from the stop's marker at z = 20.
    playerAt({0, 0, 19});
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);
    EXPECT_EQ(s->currState, BUSSTOP_AT);
    pad.pressed = XPAD_R;
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);
    // The press lasts for one update, so it asks for one bus only.
    pad.pressed = 0;
    EXPECT_EQ(s->currState, BUSSTOP_ARRIVING);
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);  // entering: control off, the bus shown
    EXPECT_TRUE(zBusStop_RideInProgress());
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_BUS_STOP, uint32_t(CONTROL_OWNER_BUS_STOP));
    EXPECT_TRUE(xEntIsVisible(reinterpret_cast<xEnt*>(obj("BUS"))));
    int frames = 0;
    while (s->currState == BUSSTOP_ARRIVING && frames < 20) {
        zBusStop_Update(&s->base, g_xSceneCur, 0.1f);
        ++frames;
    }
    // Five updates of 0.1 s, after the one that entered the state, cover the asset's 0.5 s.
    EXPECT_EQ(frames, 5);  // 0.5 s
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);  // the switch
    EXPECT_EQ(gCurrentPlayer, ePlayer_Orlup);
    EXPECT_EQ(globals.player.model, globals.characterModel[1]);
    EXPECT_EQ(count("SWITCHES"), 1);
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);  // the bus has run: back at the stop
    EXPECT_EQ(s->currState, BUSSTOP_AT);
    zBusStop_Update(&s->base, g_xSceneCur, 0.1f);
    EXPECT_FALSE(zBusStop_RideInProgress());
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_BUS_STOP, 0u);
    // A second bus takes the first character back.
    pad.pressed = XPAD_R;
    // The ten updates repeat the first ride: one for the press, one to enter, five of waiting, one
    // for the switch, one back to the stop and one to end the ride.
    for (int i = 0; i < 10; ++i) {
        zBusStop_Update(&s->base, g_xSceneCur, 0.1f);
        pad.pressed = 0;
    }
    EXPECT_EQ(gCurrentPlayer, ePlayer_Wexley);
    EXPECT_EQ(count("SWITCHES"), 2);
    // TearDown clears only entries 1 and 2, so this one is cleared here.
    globals.characterModel[0] = nullptr;
}

TEST_F(SceneTransport, TheTaxiAsksOnlyTheFirstCharacterAndTeleportsOnce) {
    zTaxi* t = reinterpret_cast<zTaxi*>(obj("TAXI"));
    ASSERT_NE(t->basset, nullptr);
    auto step = [t](int n) {
        for (int i = 0; i < n; ++i) zTaxi_Update(&t->base, g_xSceneCur, 0.1f);
    };
    // Another character gets no question and keeps control.
    gCurrentPlayer = ePlayer_Orlup;
    // 1.2 from the stand is inside the 1.3 at which the question is asked, so only the character
    // can be the reason that none comes.
    playerAt({1.2f, 0, -20});
    step(1);
    EXPECT_EQ(t->currState, TAXI_ASK);
    EXPECT_FLOAT_EQ(t->radius, 2.5f);
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_TAXI, 0u);
    // An answer without a question must do nothing, even over several updates.
    zTaxi_tb_set_answer(1);
    step(3);
    EXPECT_EQ(t->currState, TAXI_ASK);
    // The first character is asked; yes rides, hides and teleports once.
    playerAt({0, 0, 100});
    // Walking off returns the stand to its away state, so the next approach counts as a new one.
    step(1);
    gCurrentPlayer = ePlayer_Wexley;
    playerAt({2.0f, 0, -20});  // outside 1.3: no question
    step(1);
    EXPECT_EQ(t->currState, TAXI_AWAY);
    playerAt({1.0f, 0, -20});
    step(1);
    EXPECT_EQ(globals.controlOffMask & CONTROL_OWNER_TAXI, uint32_t(CONTROL_OWNER_TAXI));
    zTaxi_tb_set_answer(1);
    // 1.2 s is more than the asset's 0.2 s and 0.4 s together, so the ride has reached its
    // teleport. PORTER's link counts it in TELEPORTS.
    step(12);
    EXPECT_EQ(count("TELEPORTS"), 1);
    EXPECT_FALSE(xEntIsVisible(&globals.player));
    // Two more seconds with the player still at the stand must not teleport again.
    step(20);
    EXPECT_EQ(count("TELEPORTS"), 1);
    // The player outlives the scene, so the hiding done by the ride is undone for later tests.
    xEntShow(&globals.player);
}

TEST_F(SceneTransport, EqualBouldersMeetingHeadOnSwapTheirNormalSpeeds) {
    xEntBoulder* a = boulder("ROCK_A");
    xEntBoulder* b = boulder("ROCK_B");
    a->vel = {0, 0, 3};
    b->vel = {0, 0, -1};
    // The contact's depenetration pushes the first back along -z.
    const xVec3 depen = {0, 0, -0.1f};
    xEntBoulder_BoulderCollide(a, b, &depen);
    // Speed and pending instForce are added, so the check covers the speed each boulder will have.
    // With equal masses and a bounce of 1, 3 and -1 become -1 and 3, and their sum stays 2.
    EXPECT_FLOAT_EQ(a->vel.z + a->instForce.z, -1.0f);
    EXPECT_FLOAT_EQ(b->vel.z + b->instForce.z, 3.0f);
}

TEST_F(SceneTransport, ALaunchOfOneSecondAtItsOwnHeightRisesAt4Point9) {
    xBoulderGenerator* g = generator("GEN");
    ASSERT_EQ(g->numBoulders, 2);
    // After the reset every boulder is dead: the pool is walked in turn.
    EXPECT_FALSE(xEntIsVisible(&boulder("ROCK_A")->ent));
    // The parameters are the flight time and then the target point. Over 1 s the x speed is (8 -
    // 5) / 1 = 3. Landing at the starting height needs an upward speed of half of gravity times
    // the time: 0 for ROCK_A and 9.8 / 2 = 4.9 for ROCK_B.
    zEntEvent(&g->base, 371, 1.0f, 8.0f, 1.0f, 60.0f);
    xEntBoulder* b = g->boulderList[0];
    EXPECT_TRUE(xEntIsVisible(&b->ent));
    // Launched from the marker plus the offset (5, 1, 60) to (8, 1, 60): the
    // first boulder has no gravity; the second, of 9.8, rises at 4.9.
    EXPECT_FLOAT_EQ(b->vel.x, 3.0f);
    EXPECT_FLOAT_EQ(b->vel.y, 0.0f);
    // The same launch again takes the next boulder of the pool, ROCK_B.
    zEntEvent(&g->base, 371, 1.0f, 8.0f, 1.0f, 60.0f);
    EXPECT_FLOAT_EQ(g->boulderList[1]->vel.y, 4.9f);
    // A time of 0 or less launches nothing.
    const int32_t next = g->nextBoulder;
    zEntEvent(&g->base, 371, 0.0f, 8.0f, 1.0f, 60.0f);
    EXPECT_EQ(g->nextBoulder, next);
}

TEST_F(SceneTransport, GenerateThrowsAlongTheLaunchVelocityAndAnEmptyPoolDoesNothing) {
    xBoulderGenerator* g = generator("GEN");
    zEntEvent(&g->base, 369);
    xEntBoulder* b = g->boulderList[0];
    EXPECT_FLOAT_EQ(b->vel.x, -3.0f);
    EXPECT_FLOAT_EQ(xModelGetFrame(b->ent.model)->pos.x, 5.0f);
    EXPECT_FLOAT_EQ(xModelGetFrame(b->ent.model)->pos.y, 1.0f);
    EXPECT_FLOAT_EQ(b->angVel, 2.0f);
    xBoulderGenerator* e = generator("EMPTY_GEN");
    ASSERT_EQ(e->numBoulders, 0);
    // An empty pool has no index to give, hence -1. The two events after it have no result to
    // compare; they pass if they return without touching the empty list.
    EXPECT_EQ(GetBoulderForGenerating(e), -1);
    zEntEvent(&e->base, 369);
    zEntEvent(&e->base, 372, 1.0f, 1.0f, 0.0f, 0.0f);
}

TEST_F(SceneTransport, AFullPoolTakesItsOldestBoulder) {
    xBoulderGenerator* g = generator("GEN");
    // The first throw gives boulder 0 the age 1. The second gives boulder 1 the age 1 and raises
    // boulder 0 to 2.
    zEntEvent(&g->base, 369);
    zEntEvent(&g->base, 369);
    // Both alive, ages 1 and 2 in a pool of 2 (h = 1): the older is taken.
    EXPECT_EQ(g->boulderAges[0], 2);
    EXPECT_EQ(g->boulderAges[1], 1);
    EXPECT_EQ(GetBoulderForGenerating(g), 0);
}

TEST_F(SceneTransport, AFrameOfNoTimeLeavesABoulderFinite) {
    xBoulderGenerator* g = generator("GEN");
    zEntEvent(&g->base, 369);
    xEntBoulder* b = g->boulderList[0];
    // A speed worked out by dividing by the frame time would become infinite or NaN at 0 and then
    // spread into the position.
    xEntBoulder_Update(&b->ent, g_xSceneCur, 0.0f);
    EXPECT_TRUE(std::isfinite(b->vel.x) && std::isfinite(b->vel.y) && std::isfinite(b->vel.z));
    EXPECT_TRUE(std::isfinite(xModelGetFrame(b->ent.model)->pos.x));
    // A frame of time falls under its own gravity (none here) and moves it on.
    xEntBoulder_Update(&b->ent, g_xSceneCur, 0.1f);
    // From x = 5 at a speed of -3, 0.1 s moves it by 0.3 to 4.7.
    EXPECT_NEAR(xModelGetFrame(b->ent.model)->pos.x, 5.0f - 0.3f, 1e-4f);
}

TEST_F(SceneTransport, ABowlLaunchedIntoAWallEndsOnItsFirstUpdate) {
    xEnt* ball = globals.bowlBall;
    // The scene has tied the global ball to the BUBBLEBOWL object, which stays hidden until it is
    // launched.
    ASSERT_EQ(ball, &boulder("BUBBLEBOWL")->ent);
    EXPECT_FALSE(xEntIsVisible(ball));
    // These follow the player, so moving the player along z is all it takes to bring the launch up
    // to the wall.
    globals.BubbleBowlLaunchPos = {0, 0.5f, -3};
    globals.BubbleBowlLaunchVel = {0, 0, -10};
    // Launched backwards along -z (the player faces +z), 5 short of the
    // wall: the launch clears it.
    playerAt({0, 0, -75});
    xEntBoulder_BubbleBowl(1.0f);
    EXPECT_TRUE(xEntIsVisible(ball));
    EXPECT_FLOAT_EQ(reinterpret_cast<xEntBoulder*>(ball)->vel.z, -10.0f);
    // One frame at speed 10 covers only about 0.17, so the ball is still short of the wall and
    // stays visible.
    xEntBoulder_Update(ball, g_xSceneCur, 1.0f / 60.0f);
    EXPECT_TRUE(xEntIsVisible(ball));
    // Right against the wall, the ball ends on its first update.
    playerAt({0, 0, -80});
    xEntBoulder_BubbleBowl(1.0f);
    // The launch itself still shows the ball. It is the following update that finds the wall and
    // hides it.
    EXPECT_TRUE(xEntIsVisible(ball));
    xEntBoulder_Update(ball, g_xSceneCur, 1.0f / 60.0f);
    EXPECT_FALSE(xEntIsVisible(ball));
    // The ball belongs to the scene, so the global must not point to it once the scene has been
    // left.
    globals.bowlBall = nullptr;
}

}  // namespace

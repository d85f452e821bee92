// The common NPC: which damage it takes and how often, its configuration
// from the model's named parameters, and its attack windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/util/xString.h"
#include "game/entity/zEnt.h"
#include "game/npc/zNPCMgr.h"
#include "tests/game/npc/npc_fixture.h"

namespace {

using npctest::Npc;

// The player: an entity (a hit's direction is taken from its position).
xEnt playerEnt() {
    // The copy is returned by value, so a test has to keep it in a local before passing
    // &player.base as the sender.
    xEnt e{};
    e.base.id = 0x504C4159;
    e.base.baseType = 3;
    e.base.flags = XBASE_ENTITY;
    return e;
}

// Event 58 sent twice with no NewTime between gives one damage message, because the second falls
// within the lockout of the first. Event 37 is sent during the same lockout and still produces a
// message.
TEST(NPCDamage, TwoPlayerHitsInOneFrameGiveOneMessageAndAKillStillLands) {
    Npc npc(npctest::type("NTR0"), 0x10, {0, 0, 0});
    // With the full mask set, vulnerability cannot be what drops the second hit, so the count of 1
    // comes from the lockout alone.
    npc.vulnerability = 0xFFFFFFFFu;
    xEnt player = playerEnt();
    int32_t handled = 0;
    npc.SysEvent(&player.base, &npc.base, 58, nullptr, nullptr, &handled);
    npc.SysEvent(&player.base, &npc.base, 58, nullptr, nullptr, &handled);
    EXPECT_EQ(npc.damageMessages(), 1);
    npc.SysEvent(nullptr, &npc.base, 37, nullptr, nullptr, &handled);  // "Kill"
    ASSERT_EQ(npc.damageMessages(), 2);
    EXPECT_EQ(npc.got.back().dmgdata.kind, uint32_t(DMGTYP_INSTAKILL));
    // Half a second on, damage is taken again.
    npc.NewTime(nullptr, 0.25f);
    // Only 0.25 s have passed, so this hit is dropped and the count stays 2. The next step brings
    // the total to 0.51 s, just over the half second, and avoids comparing floats exactly at the
    // limit.
    npc.Damage(DMGTYP_UNDECIDED, nullptr, nullptr);
    EXPECT_EQ(npc.damageMessages(), 2);
    npc.NewTime(nullptr, 0.26f);
    npc.Damage(DMGTYP_UNDECIDED, nullptr, nullptr);
    EXPECT_EQ(npc.damageMessages(), 3);
}

// With a single vulnerability bit set, the sender can decide the outcome: DMGTYP_UNDECIDED is
// refused from the player and taken from another object.
TEST(NPCDamage, OnlyTheDamageableBitRefusesThePlayerAndTakesKindsWithoutBits) {
    struct Case {
        uint32_t kind;
        bool fromPlayer;
        bool taken;
    };
    // The last two kinds are refused even though the player did not send them, while the raw kind
    // 17 is taken.
    const Case cases[] = {
        {DMGTYP_ABOVE, true, false}, {DMGTYP_BELOW, true, false}, {DMGTYP_UNDECIDED, true, false},
        {DMGTYP_UNDECIDED, false, true}, {DMGTYP_INSTAKILL, false, true}, {DMGTYP_KILLEVENT, false, true},
        {17, false, true}, {DMGTYP_BOULDER, false, false}, {DMGTYP_HITBYTOSS, false, false},
    };
    xEnt player = playerEnt();
    xBase other{};
    other.id = 0x0BCD;
    other.baseType = 47;
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.fromPlayer ? " from the player" : " from another"));
        // A new NPC per case keeps the lockout started by one accepted hit from swallowing the
        // next case's hit.
        Npc npc(npctest::type("NTR0"), 0x10, {0, 0, 0});
        npc.vulnerability = NPC_VULN_DAMAGEABLE;
        npc.Damage(c.kind, c.fromPlayer ? &player.base : &other, nullptr);
        EXPECT_EQ(npc.damageMessages(), c.taken ? 1 : 0);
    }
}

// Event 58 is sent without parameters, so the damage kind has to be derived from the sender's
// baseType. Type 25 gives DMGTYP_PROJECTILE, for example, and 11 shows the fallback to
// DMGTYP_UNDECIDED.
TEST(NPCDamage, TheHitEventsKindFollowsItsSender) {
    struct Case {
        uint8_t baseType;
        uint32_t kind;
    };
    const Case cases[] = {{25, DMGTYP_PROJECTILE}, {47, DMGTYP_BOULDER}, {48, DMGTYP_CRUISEBUBBLE}, {11, DMGTYP_UNDECIDED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.baseType));
        Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
        npc.vulnerability = 0xFFFFFFFFu;
        xBase from{};
        from.baseType = c.baseType;
        int32_t handled = 0;
        EXPECT_EQ(npc.SysEvent(&from, &npc.base, 58, nullptr, nullptr, &handled), 1);
        ASSERT_EQ(npc.damageMessages(), 1);
        EXPECT_EQ(npc.got.back().dmgdata.kind, c.kind);
        EXPECT_EQ(npc.got.back().dmgdata.who, &from);
    }
}

TEST(NPCEvents, SettingsEventsReachTheNPCsCopyAsMessages) {
    Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
    // Assigned by value, so the events below change this NPC's settings and leave the shared dummy
    // as it was.
    npc.settings = *zNPCSettings_GetDummy();
    int32_t handled = 0;
    npc.SysEvent(nullptr, &npc.base, 41, nullptr, nullptr, &handled);  // "Patrol Off"
    EXPECT_EQ(npc.settings.allowPatrol, 0);
    EXPECT_EQ(handled, 1);
    npc.SysEvent(nullptr, &npc.base, 47, nullptr, nullptr, &handled);  // "Chase Player Off"
    EXPECT_EQ(npc.settings.allowChase, 0);
    ASSERT_EQ(npc.got.size(), 2u);
    EXPECT_EQ(npc.got[0].msgid, NPC_MID_SYSEVENT);
    EXPECT_EQ(npc.got[0].sysevent.event, 41u);
    // An event the base does not know is left unhandled.
    EXPECT_EQ(npc.SysEvent(nullptr, &npc.base, 600, nullptr, nullptr, &handled), 1);
    // The variable still held 1 from the earlier events, so reading 0 proves that the call writes
    // it. The return value is 1 either way and cannot be used to tell whether an event was
    // handled.
    EXPECT_EQ(handled, 0);
}

TEST(NPCEvents, ARespawnWithoutMovePointsClearsThePath) {
    Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
    // Any non-null value will do here. The pointer is only a marker that the respawn must clear,
    // and it does not refer to a real move point.
    npc.pathCurrent = reinterpret_cast<zMovePoint*>(&npc);
    const xVec3 to{1.0f, 2.0f, 3.0f};
    npc.Respawn(&to, nullptr, nullptr);
    EXPECT_EQ(npc.pathPrev, nullptr);
    EXPECT_EQ(npc.pathCurrent, nullptr);
    EXPECT_EQ(npc.pathLead, nullptr);
    EXPECT_FLOAT_EQ(npc.frameMat.pos.z, 3.0f);
    ASSERT_EQ(npc.got.size(), 1u);
    EXPECT_EQ(npc.got[0].msgid, NPC_MID_RESPAWN);
}

// A model parameter list as stored: the name's hash (big-endian), n, and the
// text from byte 5 in 8 + 4n bytes.
std::vector<uint8_t> params(const std::vector<std::pair<std::string, std::string>>& list) {
    // Entries are packed back to back. "0.25" needs 5 bytes with its terminator, so n = 5 / 4 = 1
    // and the entry takes 12 bytes: 4 of hash, 1 of n, 4 of text and 3 zeros. "4" needs 2 bytes,
    // so n = 0 and the entry takes 8.
    std::vector<uint8_t> out;
    for (const auto& [name, value] : list) {
        const uint32_t h = xStrHash(name.c_str());
        const size_t text = value.size() + 1;
        const size_t n = text > 3 ? text / 4 : 0;
        const size_t start = out.size();
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(h >> s));
        out.push_back(uint8_t(n));
        for (char c : value) out.push_back(uint8_t(c));
        // Text of up to 4n + 3 bytes, terminator included, fits the entry, so this resize only
        // grows the buffer and its zero fill supplies the terminator.
        out.resize(start + 8 + 4 * n, 0);
    }
    return out;
}

// The NPC is given pointers into both members, so this object must outlive its use by the NPC, and
// the list must not be resized after configure.
struct Configured {
    NPCConfig config{};
    std::vector<uint8_t> list;
};

void configure(Npc& npc, Configured& c) {
    npc.modelParams = c.list.empty() ? nullptr : reinterpret_cast<const xModelAssetParam*>(c.list.data());
    // The count is the list's size in bytes, not its number of entries.
    npc.modelParamCount = uint32_t(c.list.size());
    npc.config = &c.config;
    npc.model = nullptr;  // no tagged vertices
    // Comes last because the parser takes its input and its destination from the members set
    // above.
    npc.ParseINI();
}

TEST(NPCConfigTest, ParametersAndTheirDefaults) {
    const float pi = 3.14159265f;
    struct Case {
        std::vector<std::pair<std::string, std::string>> given;
        float mass, invMass, turnSpeed, detectRadius, attackFov;
        int32_t hitPoints;
    };
    // A FactorMass of 0.25 comes out as mass 0.5, the lower limit, and the inverse follows the
    // limited value: 1 / 0.5 = 2. Angles are given in degrees and stored in radians, so a
    // TurnSpeed of 180 becomes pi.
    const Case cases[] = {
        {{}, 1.0f, 1.0f, pi / 2, 3.0f, pi / 3, 1},
        {{{"FactorMass", "0.25"}, {"TurnSpeed", "180"}}, 0.5f, 2.0f, pi, 3.0f, pi / 3, 1},
        {{{"FactorMass", "4"}, {"DetectRadius", "6.5"}, {"AttackFOV", "90"}, {"HitPoints", "3"}}, 4.0f, 0.25f, pi / 2,
         6.5f, pi / 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.size());
        Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
        Configured cfg;
        cfg.list = params(c.given);
        configure(npc, cfg);
        EXPECT_FLOAT_EQ(cfg.config.mass, c.mass);
        EXPECT_FLOAT_EQ(cfg.config.invMass, c.invMass);
        EXPECT_NEAR(cfg.config.turnSpeed, c.turnSpeed, 1e-5f);
        EXPECT_FLOAT_EQ(cfg.config.detectRadius, c.detectRadius);
        EXPECT_NEAR(cfg.config.attackFov, c.attackFov, 1e-5f);
        EXPECT_EQ(cfg.config.hitPoints, c.hitPoints);
        // No case supplies a parameter for these three, so they hold their defaults throughout.
        EXPECT_FLOAT_EQ(cfg.config.moveSpeed, 2.0f);
        EXPECT_FLOAT_EQ(cfg.config.shadowCastDist, -1.0f);
        EXPECT_EQ(cfg.config.testCount, 1);
    }
}

TEST(NPCConfigTest, TheDefaultAttackWindowsMatchOnlyTheFirstSet) {
    Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
    Configured cfg;
    configure(npc, cfg);
    // The time 100 still matches set 0, so the upper end of its window is inclusive. Sets 2 and 5
    // match none of these times.
    for (float t : {-1.0f, 0.0f, 50.0f, 100.0f}) {
        EXPECT_EQ(npc.IsAttackFrame(t, 0), 1) << t;
        EXPECT_EQ(npc.IsAttackFrame(t, 2), 0) << t;
        EXPECT_EQ(npc.IsAttackFrame(t, 5), 0) << t;
    }
    EXPECT_EQ(npc.IsAttackFrame(100.5f, 1), 0);
}

TEST(NPCConfigTest, ParameterTypesAndTheEntriesWithoutDefaults) {
    Npc npc(npctest::type("NT01"), 0x10, {0, 0, 0});
    float f = 0;
    xVec3 v{};
    // The default is written through an untyped pointer, so the caller must pass storage of the
    // parameter's own type: an xVec3 for attack frames, a float for a scalar.
    EXPECT_EQ(npc.GetParmDefault(NPC_PARM_ATK_FRAMES01, &v), 1);
    EXPECT_FLOAT_EQ(v.y, 100.0f);
    EXPECT_EQ(npc.GetParmDefault(en_npcparm(45), &v), 1);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    // A return of 0 reports that the parameter has no default, and it also covers the number 200.
    for (int32_t p : {0, 62, 64, 65, 66, 67, 200}) EXPECT_EQ(npc.GetParmDefault(en_npcparm(p), &f), 0) << p;
    // The name table is indexed by the parameter's enum value, so the order of the two must stay
    // in step.
    EXPECT_STREQ(g_strz_params[NPC_PARM_TURNRATE], "TurnSpeed");
    EXPECT_STREQ(g_strz_params[NPC_PARM_FIRSTMVPT], "FirstMovepoint");
    EXPECT_STREQ(g_strz_params[42], "VtxGen05");
}

TEST(NPCSettingsTest, TheDummyAndAMissingAssetGiveTheDefaults) {
    zNPCSettings_MakeDummy();
    const zNPCSettings* d = zNPCSettings_GetDummy();
    EXPECT_EQ(d->id, 0xFEEDCAFEu);
    EXPECT_EQ(d->assetType, 0xBAD0CACAu);
    EXPECT_EQ(d->allowDetect, 1);
    EXPECT_EQ(d->reduceCollide, 0);
    EXPECT_EQ(d->useSplines, 1);
    EXPECT_EQ(d->allowChase, 1);
    EXPECT_FLOAT_EQ(d->spawnTime, 5.0f);
    EXPECT_EQ(d->spawnCount, -1);
    // A lookup that finds no asset returns the shared dummy itself, not null and not a copy, so a
    // write through that pointer would reach its other users.
    EXPECT_EQ(zNPCSettings_Find(0), d);
    EXPECT_EQ(zNPCSettings_Find(0x12345678), d);
}

}  // namespace

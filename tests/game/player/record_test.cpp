// The player record: control owners, the character switch, set-up from the
// asset and what it checks, the model parts with parts missing, the dome
// variant's swap, the minimal update and the velocity blur.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/objects/xLinkAsset.h"
#include "engine/objects/xObjAsset.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "platform/scrfx/iScrFX.h"
#include "tests/game/player/player_fixture.h"

namespace {
using playertest::PlayerTest;

TEST_F(PlayerTest, ControlOffAgainRestartsTheTimer)
{
    zEntPlayerControlOff(CONTROL_OWNER_TALK_BOX);
    globals.controlTimer = 0.2f;
    zEntPlayerControlOff(CONTROL_OWNER_TALK_BOX);
    EXPECT_FLOAT_EQ(globals.controlTimer, 1.0f);
    EXPECT_EQ(globals.controlOffMask, uint32_t(CONTROL_OWNER_TALK_BOX));
}

TEST_F(PlayerTest, TheListenerFollowsTheCameraOwners)
{
    zEntPlayerControlOff(CONTROL_OWNER_EVENT | CONTROL_OWNER_HURT);
    EXPECT_EQ(gSnd.listenerMode, SND_LISTENER_MODE_CAMERA);
    zEntPlayerControlOn(CONTROL_OWNER_HURT);
    EXPECT_EQ(gSnd.listenerMode, SND_LISTENER_MODE_CAMERA);
    zEntPlayerControlOn(CONTROL_OWNER_EVENT);
    EXPECT_EQ(gSnd.listenerMode, SND_LISTENER_MODE_PLAYER);
    EXPECT_EQ(globals.controlOffMask, 0u);
}

struct SwitchCase {
    int32_t wanted;
    int32_t got;
};
class Switch : public PlayerTest, public ::testing::WithParamInterface<SwitchCase> {};

// Only the title character's model is in this scene.
TEST_P(Switch, ACharacterWithoutAModelIsTheTitleCharacter)
{
    place({0, 0, 0});
    gCurrentPlayer = GetParam().wanted;
    frameStep();
    EXPECT_EQ(gCurrentPlayer, GetParam().got);
    EXPECT_EQ(lastgCurrentPlayer, GetParam().got);
    EXPECT_EQ(player()->model, &model);
}

INSTANTIATE_TEST_SUITE_P(Table, Switch,
                         ::testing::Values(SwitchCase{0, 0}, SwitchCase{1, 0}, SwitchCase{2, 0}, SwitchCase{3, 0},
                                           SwitchCase{-1, 0}, SwitchCase{99, 0}));

TEST_F(PlayerTest, SwitchingInstallsTheCharactersModelAndSettings)
{
    xModelInstance second = model;
    xMat4x3 secondMats[3];
    for (xMat4x3& m : secondMats) xMat4x3Identity(&m);
    second.mat = secondMats;
    second.anim = nullptr;
    globals.characterModel[1] = &second;
    place({4, 0, 5});
    gCurrentPlayer = 1;
    zEntPlayer_SwitchCharacter();
    EXPECT_EQ(player()->model, &second);
    EXPECT_EQ(globals.playerSettings, &globals.characterSettings[1]);
    EXPECT_FLOAT_EQ(secondMats[0].pos.x, 4.0f);
    EXPECT_FLOAT_EQ(secondMats[0].pos.z, 5.0f);
    globals.characterModel[1] = nullptr;
    player()->model = &model;
}

TEST_F(PlayerTest, AResetInTheLostChanceKeepsTheCollectibles)
{
    globals.shinyCount = 40;
    globals.health = 1;
    InvReset();
    EXPECT_EQ(globals.shinyCount, 0);
    EXPECT_EQ(globals.health, 3u);
    globals.shinyCount = 40;
    globals.health = 1;
    HealthReset();
    EXPECT_EQ(globals.shinyCount, 40);
    EXPECT_EQ(globals.health, 3u);
}

TEST_F(PlayerTest, InventoryResetFillsTheSockTotalsByLevel)
{
    InvReset();
    EXPECT_EQ(globals.levelSockTotals[0], 8);   // QH
    EXPECT_EQ(globals.levelSockTotals[1], 14);  // VH
    EXPECT_EQ(globals.levelSockTotals[4], 0);   // B1 has none
    EXPECT_EQ(globals.levelSockTotals[11], 5);  // DY
}

// The player asset as the disc holds it: entity header, links, light kit id.
std::vector<uint8_t> playerAsset(uint8_t links, bool withKitId)
{
    std::vector<uint8_t> a(84 + 32 * links + (withKitId ? 4 : 0), 0);
    const uint32_t id = __builtin_bswap32(0x504C5952);
    std::memcpy(a.data(), &id, 4);
    a[4] = 3;
    a[5] = links;
    a[7] = 1;
    if (withKitId) {
        const uint32_t kit = __builtin_bswap32(0x12345678);
        std::memcpy(a.data() + 84 + 32 * links, &kit, 4);
    }
    return a;
}

TEST(PlayerAsset, TheLinksAndTheLightKitIdAreBroughtToHostOrder)
{
    xObjAssetForgetAll();
    std::vector<uint8_t> a = playerAsset(2, true);
    a[84] = 0;
    a[85] = 24;  // the first link's source event, big-endian
    ASSERT_EQ(xObjAssetPrepare(0x504C5952, a.data(), uint32_t(a.size())), 1);
    const xLinkAsset* link = reinterpret_cast<const xLinkAsset*>(a.data() + 84);
    EXPECT_EQ(link->sourceEvent, 24);
    uint32_t kit;
    std::memcpy(&kit, a.data() + 84 + 64, 4);
    EXPECT_EQ(kit, 0x12345678u);
}

// The asset ends right after its links: no id is read past it.
TEST_F(PlayerTest, NoLightKitIdIsReadPastTheAsset)
{
    xObjAssetForgetAll();
    std::vector<uint8_t> raw = playerAsset(1, false);
    ASSERT_EQ(xObjAssetPrepare(0x504C5952, raw.data(), uint32_t(raw.size())), 1);
    // An exactly sized copy, so that a read past it is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[raw.size()]);
    std::memcpy(exact.get(), raw.data(), raw.size());
    player()->model = &model;
    zEntPlayer_Init(player(), exact.get(), uint32_t(raw.size()));
    EXPECT_EQ(player()->lightKit, nullptr);
    EXPECT_EQ(player()->base.linkCount, 1);
}

// An asset naming more links than it holds gives the player none.
TEST_F(PlayerTest, LinksPastTheAssetAreNotFollowed)
{
    std::vector<uint8_t> raw(sizeof(xEntAsset) + sizeof(xLinkAsset));
    xEntAsset a = asset;
    a.base.linkCount = 3;
    std::memcpy(raw.data(), &a, sizeof a);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[raw.size()]);
    std::memcpy(exact.get(), raw.data(), raw.size());
    player()->model = &model;
    zEntPlayer_Init(player(), exact.get(), uint32_t(raw.size()));
    EXPECT_EQ(player()->base.links, nullptr);
    EXPECT_EQ(player()->base.linkCount, 0);
}

TEST_F(PlayerTest, AnAssetShorterThanAnEntityMakesNoPlayer)
{
    std::unique_ptr<uint8_t[]> shortAsset(new uint8_t[40]());
    player()->update = nullptr;
    zEntPlayer_Init(player(), shortAsset.get(), 40);
    EXPECT_EQ(player()->update, nullptr);
}

// The parts the settings name by an index past the model chain are absent:
// drawing, the shadow pass and the pops skip them.
TEST_F(PlayerTest, MissingModelPartsAreSkipped)
{
    for (uint8_t& i : globals.partIndex) i = 0xFF;
    globals.partIndex[0] = 0;  // the body is the model itself
    player()->model = &model;
    zEntPlayer_Init(player(), &asset, sizeof asset);
    ASSERT_EQ(globals.partModel[0], &model);
    for (int k = 1; k < kPlayerPartCount; ++k) EXPECT_EQ(globals.partModel[k], nullptr);
    place({0, 0, 0});
    setState("Idle01");
    globals.spinActive = 1;
    zEntPlayerUpdateModelWX();
    zEntPlayer_ShadowModelEnable();
    zEntPlayer_ShadowModelDisable();
    sHelmetPop = sShoePop = 1;
    zEntPlayerCheckHelmetPop();
    zEntPlayerCheckShoePop();
    zEntPlayerEmitTongueBubbles();
    zEntPlayer_Render(player());
    EXPECT_TRUE(model.flags & kModelRender);
}

// The dome variant: its files replace the normal table's where the states
// match; grids of different sizes swap only their common part.
TEST_F(PlayerTest, TheDomeSwapTakesOnlyTheCommonPartOfTheGrids)
{
    xAnimTable* normal = xAnimTableNew("normal", nullptr, 0);
    xAnimTable* dome = xAnimTableNew("dome", nullptr, 0);
    void* n[3] = {slide(), slide(), slide()};
    void* d[2] = {slide(2.0f), slide(2.0f)};
    xAnimState* ns = xAnimTableNewState(normal, "Walk01", kAnimStateLoop, 0, 1, nullptr, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    xAnimTableAddFileID(normal, xAnimFileNewBilinear(n, "n", 0, nullptr, 3, 1), ns->id, 0, 0);
    xAnimState* ds = xAnimTableNewState(dome, "Walk01", kAnimStateLoop, 0, 1, nullptr, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    xAnimTableAddFileID(dome, xAnimFileNewBilinear(d, "d", 0, nullptr, 2, 1), ds->id, 0, 0);
    // A state of the dome table that its asset did not give a file is left out.
    xAnimState* skipped = xAnimTableNewState(dome, "Run01", kAnimStateLoop, 0x40000000, 1, nullptr, nullptr, 0,
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    xAnimTableAddFileID(dome, xAnimFileNew(slide(2.0f), "s", 0, nullptr), skipped->id, 0, 0);

    EXPECT_EQ(zEntPlayer_DomeSwap(normal, dome), 2u);
    EXPECT_EQ(ns->data->rawData[0], d[0]);
    EXPECT_EQ(ns->data->rawData[1], d[1]);
    EXPECT_EQ(ns->data->rawData[2], n[2]);
    EXPECT_FLOAT_EQ(ns->data->duration, ds->data->duration);
    zEntPlayer_DomeRestore();
    EXPECT_EQ(ns->data->rawData[0], n[0]);
    EXPECT_EQ(ns->data->rawData[1], n[1]);
    EXPECT_FLOAT_EQ(ns->data->duration, 1.0f);
}

TEST_F(PlayerTest, TheDomeSwapKeepsToItsList)
{
    xAnimTable* normal = xAnimTableNew("normal", nullptr, 0);
    xAnimTable* dome = xAnimTableNew("dome", nullptr, 0);
    char name[16];
    for (int i = 0; i < 70; ++i) {
        std::snprintf(name, sizeof name, "S%02d", i);
        xAnimState* a = xAnimTableNewState(normal, strdup(name), 0x10, 0, 1, nullptr, nullptr, 0, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
        xAnimTableAddFileID(normal, xAnimFileNew(slide(), "n", 0, nullptr), a->id, 0, 0);
        xAnimState* b = xAnimTableNewState(dome, a->name, 0x10, 0, 1, nullptr, nullptr, 0, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
        xAnimTableAddFileID(dome, xAnimFileNew(slide(2.0f), "d", 0, nullptr), b->id, 0, 0);
    }
    EXPECT_EQ(zEntPlayer_DomeSwap(normal, dome), 64u);
    zEntPlayer_DomeRestore();
    for (xAnimState* s = normal->stateList; s; s = s->next) EXPECT_FLOAT_EQ(s->data->duration, 1.0f);
}

struct BlurCase {
    float speed;
    float blur;  // 0: off
};
class Blur : public PlayerTest, public ::testing::WithParamInterface<BlurCase> {};

// The platform draws the previous frame with an alpha of the blur x 254.
TEST_P(Blur, GrowsWithTheSpeed)
{
    frame()->vel = {0, 0, GetParam().speed};
    zEntPlayer_UpdateVelocityBlur();
    EXPECT_EQ(sMotionBlurActive != 0, GetParam().blur > 0.0f) << GetParam().speed;
    if (GetParam().blur > 0.0f) {
        EXPECT_NEAR(sMotionBlurAlpha, GetParam().blur * 254.0f, 1.0f) << GetParam().speed;
    }
}

// At 10 the blur starts at 100 / 2400 x 0.5 (0.0208), not at 0.
INSTANTIATE_TEST_SUITE_P(Table, Blur,
                         ::testing::Values(BlurCase{0, 0}, BlurCase{9.99f, 0}, BlurCase{10, 0.5f * 100 / 2400},
                                           BlurCase{40, 0.5f * 1600 / 2400}, BlurCase{60, 0.5f}));

TEST_F(PlayerTest, TheMinimalUpdateNeverSteers)
{
    place({0, 0, 0});
    setState("Run01");
    stick(0, -127);
    for (int i = 0; i < 30; ++i) zEntPlayer_MinimalUpdate(player(), &scene, 1.0f / 60.0f, nullptr);
    EXPECT_NEAR(mats[0].pos.z, 0.0f, 1e-4f);
    EXPECT_NEAR(mats[0].pos.y, 0.0f, 0.05f);
}

TEST_F(PlayerTest, TheMinimalUpdateStillFalls)
{
    place({0, 2, 0});
    setState("JumpLift01");
    xVec3 ride = {1, 1, 1};
    for (int i = 0; i < 90; ++i) zEntPlayer_MinimalUpdate(player(), &scene, 1.0f / 60.0f, &ride);
    EXPECT_NEAR(mats[0].pos.y, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(ride.length(), 0.0f);
}
}  // namespace

namespace {
// The talk states are counted from Talk01 on while the next one is there, at
// most four.
TEST_F(PlayerTest, TalkAnimationsAreCountedInOrderUpToFour)
{
    xAnimTable* five = xAnimTableNew("five", nullptr, 0);
    for (const char* n : {"Idle01", "Talk01", "talk02", "Talk03", "Talk04", "Talk05"})
        xAnimTableNewState(five, n, 0x10, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count_talk_anims(five), 4u);

    xAnimTable* gap = xAnimTableNew("gap", nullptr, 0);
    for (const char* n : {"Talk01", "Talk03", "Talk04"})
        xAnimTableNewState(gap, n, 0x10, 0, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(count_talk_anims(gap), 1u);
    EXPECT_EQ(count_talk_anims(nullptr), 0u);
}

TEST_F(PlayerTest, WithoutAFilterEveryTalkAnimationIsAllowed)
{
    uint8_t allowed[6] = {};
    EXPECT_EQ(load_talk_filter(allowed, nullptr, 0, 3), 3u);
    EXPECT_EQ(allowed[0], 0);
    EXPECT_EQ(allowed[2], 2);
    EXPECT_EQ(load_talk_filter(allowed, nullptr, 0, 0), 1u);
    EXPECT_EQ(allowed[0], 0);
}

// A model parameter list of one "NonRandomTalkAnims" record, as stored.
std::vector<uint8_t> talkParams(const char* text)
{
    const uint32_t len = uint32_t(std::strlen(text)) + 1;
    const uint32_t words = (len + 3) / 4;  // the text from byte 5 ends inside the record
    std::vector<uint8_t> b(8 + 4 * words, 0);
    const uint32_t h = xStrHash("NonRandomTalkAnims");
    b[0] = uint8_t(h >> 24), b[1] = uint8_t(h >> 16), b[2] = uint8_t(h >> 8), b[3] = uint8_t(h);
    b[4] = uint8_t(words);
    std::memcpy(b.data() + 5, text, len);
    return b;
}

struct FilterCase {
    const char* list;
    uint32_t talks;
    std::vector<uint8_t> allowed;
};

class TalkFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(TalkFilter, TheListedNumbersAreLeftOut)
{
    const FilterCase& c = GetParam();
    const std::vector<uint8_t> params = talkParams(c.list);
    uint8_t out[6] = {};
    const uint32_t n = load_talk_filter(out, params.data(), uint32_t(params.size()), c.talks);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.allowed) << c.list;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TalkFilter,
    ::testing::Values(FilterCase{"1, 2, 3, 4", 4, {0}}, FilterCase{"2", 3, {0, 2}}, FilterCase{"3, 1", 4, {1, 3}},
                      // Numbers that name no talk animation leave out nothing.
                      FilterCase{"0, 9, -4, 1e30, nan", 3, {0, 1, 2}}));
}  // namespace

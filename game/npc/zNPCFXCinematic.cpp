/*
 * Runs tables of timed effects alongside a cutscene. The cutscene's asset id selects a table
 * through the hashes of the names in g_cutmap; zNPCFXCutscenePrep resets its entries,
 * zNPCFXCutscene starts, updates and finishes them by the cutscene's clock, and zNPCFXCutsceneDone
 * finishes those still running. The flags in each entry carry its progress between these calls.
 * The shared NCINBeNosey listener passes the renderer's callbacks on to running entries, and is
 * attached only while one of them has such a callback.
 */
#include "game/npc/zNPCFXCinematic.h"

#include <cstring>
#include <string>

#include "engine/util/xString.h"
#include "game/worldobj/zCutsceneMgr.h"

// Null until zNPCFXStartup, which zNPCFXCutscenePrep calls itself if needed; zNPCFXCutscene uses
// it unchecked, so preparation must come first.
NCINBeNosey* g_noz_ncin = nullptr;

namespace {

// Entry shorthand: kind, update, bone function, window, posA, posB, name.
constexpr NCINEntry E(int32_t kind, NCINUpdate upd, NCINAnimated ar, float beg, float end, xVec3 a0, xVec3 a1,
                      xVec3 b0, xVec3 b1, const char* name) {
    return NCINEntry{kind, upd, ar, nullptr, beg, end, {a0, a1}, {b0, b1}, name, {0, 0}, 0, {0, 0, 0, 0, 0, 0, 0}};
}
// The zero kind ends the table. The loops have no other bound, so each table must close with this
// row.
constexpr NCINEntry kEnd = NCINEntry{0, nullptr, nullptr, nullptr, 0, 0, {}, {}, nullptr, {0, 0}, 0, {}};
constexpr xVec3 O = {0, 0, 0};

// The tables hold the rows whose data the levels that use them supply; the
// rows given here are those known so far.
NCINEntry g_VH01_cin_fodder[] = {
    E(8, NCIN_Zapper, nullptr, 15.633f, 15.967f, {21.693f, 2.663f, 74.889f}, {22.186f, 1.863f, 74.348f}, O, O,
      "JELLYLIGHT_01 a"),
    kEnd,
};
NCINEntry g_VH01_cin_hammer[] = {kEnd};
NCINEntry g_VH03_cin_voshvosh[] = {kEnd};
NCINEntry g_QD01_cin_glove[] = {kEnd};
NCINEntry g_ZC01_cin_monsoon[] = {kEnd};
NCINEntry g_YD01_cin_sleepytime[] = {kEnd};
NCINEntry g_WV01_cin_arfarf[] = {kEnd};
NCINEntry g_QD01_cin_chuck[] = {kEnd};
NCINEntry g_VG01_cin_pipsy[] = {kEnd};
NCINEntry g_WY01_cin_slick[] = {kEnd};
NCINEntry g_WY01_cin_wy_open[] = {kEnd};
NCINEntry g_WY01_cin_wy_end[] = {kEnd};
NCINEntry g_B101_b1_open[] = {kEnd};
NCINEntry g_B101_b1_round2[] = {
    E(40, NCIN_LightninBone_Upd, NCIN_LightninBone_AR, 0.0f, 5.0f, {0, 0.7f, 0}, {0.1f, 2.1f, 0}, {5, -2, 5}, {-2.5f, -2, -2.5f},
      "B101ROUND1_SHOCK1"),
    kEnd,
};
NCINEntry g_B101_b1_ending[] = {
    E(45, NCIN_LightninBone_Upd, NCIN_LightninBone_AR, 1.5f, 3.0f, {-0.18f, 0.39f, 0.18f}, {2.1f, 16.1f, 0}, {3, 3, 3},
      {-1.5f, -1.5f, -1.5f}, "ENDING_HELMETBALL"),
    E(20, NCIN_SpatGlow_Upd, NCIN_SpatGlow_AR, 20.5f, 24.333f, O, {5.1f, 0.1f, 0}, {240, 235, 224}, {128, 1, 0},
      "Spatula Glow"),
    kEnd,
};
NCINEntry g_B201_b2_open[] = {kEnd};
NCINEntry g_B201_b2_round2[] = {kEnd};
NCINEntry g_B201_b2_round3[] = {kEnd};
NCINEntry g_B201_b2_ending[] = {kEnd};
NCINEntry g_B302_begin[] = {
    E(54, NCIN_Par_BGRUTT_WXB_FLAMES_1_Upd, NCIN_EntityBonePar_AR, 90.0f, 166.667f, O, {2.1f, -0.9f, 0}, O, O, "5-WXB_FLAMES_1"),
    kEnd,
};
NCINEntry g_B302_end[] = {kEnd};
NCINEntry g_B303_end[] = {kEnd};
NCINEntry g_QH00_prologue[] = {
    E(22, NCIN_FodProd_Upd, NCIN_FodProd_AR, 65.333f, 70.0f, {0.2f, 0, 0.5f}, {2.1f, 5.1f, 0}, O, O, "FODDERPROD a"),
    kEnd,
};
// The demo disc's own cutscene: a bubble slam where the figure lands and
// a trail of bubbles from its root while it turns.
NCINEntry g_DM04_cin_dm04[] = {
    E(2, NCIN_BubSlam, nullptr, 1.2f, 1.3f, {0, 0.2f, -4}, O, O, O, "DM04 SLAM"),
    E(6, NCIN_Generic_Upd, NCIN_BubTrailBone_AR, 0.2f, 1.8f, O, {0.1f, 0.1f, 0}, O, O, "DM04 TRAIL"),
    kEnd,
};

struct CutMap {
    const char* name;
    NCINEntry* table;
    uint32_t hash;
};
// The hash column starts at 0 and is filled by the first zNPCFXCutscenePickTable call; the null
// name ends the map.
CutMap g_cutmap[] = {
    {"cin_fodder", g_VH01_cin_fodder, 0},
    {"cin_hammer", g_VH01_cin_hammer, 0},
    {"cin_voshvosh", g_VH03_cin_voshvosh, 0},
    {"cin_glove", g_QD01_cin_glove, 0},
    {"cin_monsoon", g_ZC01_cin_monsoon, 0},
    {"cin_sleepytime_intro", g_YD01_cin_sleepytime, 0},
    {"cin_arf_intro", g_WV01_cin_arfarf, 0},
    {"cin_chuck", g_QD01_cin_chuck, 0},
    {"cin_pipsy_intro", g_VG01_cin_pipsy, 0},
    {"cin_slick", g_WY01_cin_slick, 0},
    {"wy_skarvel_open", g_WY01_cin_wy_open, 0},
    {"wy_skarvel_end", g_WY01_cin_wy_end, 0},
    {"b1_open", g_B101_b1_open, 0},
    {"b1_round2", g_B101_b1_round2, 0},
    {"b1_ending", g_B101_b1_ending, 0},
    {"b2_open", g_B201_b2_open, 0},
    {"b2_round2", g_B201_b2_round2, 0},
    {"b2_round3", g_B201_b2_round3, 0},
    {"b2_ending", g_B201_b2_ending, 0},
    {"B3_open", g_B302_begin, 0},
    {"B3_transition", g_B302_end, 0},
    {"B3_end_game_win", g_B303_end, 0},
    {"cin_prolog", g_QH00_prologue, 0},
    {"cin_dm04", g_DM04_cin_dm04, 0},
    {nullptr, nullptr, 0},
};
bool sHashed = false;

// Requires Info as well as the cutscene, because the table lookup reads the asset id through it.
xCutscene* cutsceneOf(const zCutsceneMgr* mgr) { return mgr && mgr->csn && mgr->csn->Info ? mgr->csn : nullptr; }

// Tweaks of each entry, offered to a debug menu this game does not have.
void offerTweaks(NCINEntry* e) {
    const std::string base = std::string("CinematicFX|") + (e->nam_entry ? e->nam_entry : "");
    (void)base;
}

}  // namespace

// The null test on the entry covers the time after Done, when the listener has no table.
void NCINBeNosey::CanRenderNow() {
    for (NCINEntry* e = table; e && e->typ_effect; ++e)
        if (e->cb_canrender && (e->flg_entry & NCIN_FLG_RUNNING)) e->cb_canrender(mgr, e);
}

void NCINBeNosey::UpdatedAnimated(RpAtomic* model, RwMatrixTag* bones, unsigned int index, unsigned int number) {
    for (NCINEntry* e = table; e && e->typ_effect; ++e)
        if (e->cb_animated && (e->flg_entry & NCIN_FLG_RUNNING)) e->cb_animated(mgr, e, model, bones, index, number);
}

// Keeps plain pointers to the manager and table, which must stay valid until Done.
void NCINBeNosey::Init(const zCutsceneMgr* m, NCINEntry* t, uint32_t mode) {
    mgr = m;
    table = t;
    flags = mode;
}

void NCINBeNosey::Done() {
    mgr = nullptr;
    table = nullptr;
    flags = 0;
}

void zNPCFXStartup() {
    static NCINBeNosey nosey;
    g_noz_ncin = &nosey;
}

void zNPCFXShutdown() {}

// Returns null both when no cutscene is loaded and when the loaded one has no table, so callers
// treat the two alike.
NCINEntry* zNPCFXCutscenePickTable(const zCutsceneMgr* mgr) {
    if (!sHashed) {
        for (CutMap* r = g_cutmap; r->name; ++r) r->hash = xStrHash(r->name);
        sHashed = true;
    }
    const xCutscene* cs = cutsceneOf(mgr);
    if (!cs) return nullptr;
    for (CutMap* r = g_cutmap; r->name; ++r)
        if (r->hash == cs->Info->AssetID) return r->table;
    return nullptr;
}

int32_t zNPCFXCutscenePrep(const xScene*, float, const zCutsceneMgr* mgr) {
    NCINEntry* table = zNPCFXCutscenePickTable(mgr);
    if (!table) return 0;
    if (!g_noz_ncin) zNPCFXStartup();
    cutsceneOf(mgr)->NoseyClear();
    g_noz_ncin->Init(mgr, table, 3);
    for (NCINEntry* e = table; e->typ_effect; ++e) {
        // The tables are globals that outlive a playing. Plain assignment drops the done and
        // running bits of the last one; without it a replayed cutscene would skip its finished
        // entries.
        e->flg_entry = NCIN_FLG_FIRST | NCIN_FLG_FRESH;
        std::memset(e->run, 0, sizeof(e->run));
        offerTweaks(e);
    }
    return 1;
}

// A table implies a valid cutscene, so cs needs no check. With a window of 0.2 to 1.8, a frame at
// 0.19 skips the entry, one at 0.21 starts it and one at 1.81 finishes it.
void zNPCFXCutscene(const xScene*, float, const zCutsceneMgr* mgr) {
    NCINEntry* table = zNPCFXCutscenePickTable(mgr);
    if (!table) return;
    xCutscene* cs = cutsceneOf(mgr);
    const float t = cs->Time;
    int32_t animated = 0, canRender = 0;
    for (NCINEntry* e = table; e->typ_effect; ++e) {
        if (t < e->tym_beg || (e->flg_entry & NCIN_FLG_DONE)) continue;
        if (t > e->tym_end && (e->flg_entry & NCIN_FLG_RUNNING)) {
            // The callback must set NCIN_FLG_DONE when finishing, as NCIN_Generic_Upd does.
            // Otherwise the next frame finds the entry past its window and not running, and starts
            // it again.
            e->cb_update(mgr, e, 1);
            e->flg_entry &= ~NCIN_FLG_RUNNING;
            continue;
        }
        // Inside its window, or past it without having run: a window that
        // fell between two frames still gets its first update.
        e->flg_entry |= NCIN_FLG_RUNNING;
        e->cb_update(mgr, e, 0);
        // The order of these two lines matters: the first update sees FIRST and FRESH, the second
        // only FRESH, later ones neither. Clearing FIRST before the test would drop FRESH one
        // update early.
        if (!(e->flg_entry & NCIN_FLG_FIRST)) e->flg_entry &= ~NCIN_FLG_FRESH;
        e->flg_entry &= ~NCIN_FLG_FIRST;
        // An update may end its entry early by setting the done flag; it then stops counting
        // toward the listener in this same frame.
        if (e->flg_entry & NCIN_FLG_DONE) e->flg_entry &= ~NCIN_FLG_RUNNING;
        if (e->flg_entry & NCIN_FLG_RUNNING) {
            if (e->cb_animated) ++animated;
            if (e->cb_canrender) ++canRender;
        }
    }
    // Bit 2 asks for the bone callback and bit 1 for the render one, so 3 means both. The mode is
    // rebuilt each frame from the entries still running.
    const uint32_t mode = (animated ? 2u : 0u) + (canRender ? 1u : 0u);
    if (mode) {
        g_noz_ncin->flags = mode;
        cs->NoseySet(g_noz_ncin);
    } else {
        cs->NoseyClear();
    }
}

void zNPCFXCutsceneDone(const xScene*, float, const zCutsceneMgr* mgr) {
    NCINEntry* table = zNPCFXCutscenePickTable(mgr);
    if (!table) return;
    // The listener is detached and emptied before the entries are finished, so their last update
    // comes after the renderer's callbacks have been cut off.
    if (xCutscene* cs = cutsceneOf(mgr)) cs->NoseyClear();
    if (g_noz_ncin) g_noz_ncin->Done();
    for (NCINEntry* e = table; e->typ_effect; ++e) {
        // Entries that never started or are already done get no finishing call, so an effect is
        // not ended twice.
        if (!(e->flg_entry & NCIN_FLG_RUNNING) || (e->flg_entry & NCIN_FLG_DONE)) continue;
        e->cb_update(mgr, e, 1);
        e->flg_entry &= ~NCIN_FLG_RUNNING;
    }
}

// Does nothing until the finishing call, leaving the work inside the window to the bone callback.
void NCIN_Generic_Upd(const zCutsceneMgr*, NCINEntry* e, int32_t finishing) {
    if (finishing) e->flg_entry |= NCIN_FLG_DONE;
}

/*
 * Counts defeats that follow each other within a time window and pays for them when the window
 * runs out. zCombo_Setup has to run first in a scene: it looks up the scene's widget and text
 * boxes and builds the reward table from the globals. zCombo_Add changes only the counter and
 * restarts the window; zCombo_Update then notices the new count, writes the message, runs the
 * window down and spawns the pickups. comboTimer is the state they share: below zero no window is
 * open.
 */
#include "game/shell/zCombo.h"

#include <algorithm>
#include <cstring>

#include "engine/asset/xstransvc.h"
#include "engine/entity/xEnt.h"
#include "engine/util/xString.h"
#include "game/hud/xhud.h"
#include "game/player/zEntPlayer.h"
#include "game/scene/zScene.h"
#include "game/shell/zGlobals.h"
#include "game/text/ztextbox.h"
#include "game/worldobj/zEntPickup.h"

namespace {

constexpr int kRows = 16;
float comboDisplayTime = 2.0f;
constexpr const char* kHideTextNames[5] = {"TEXTBOX_BUNGEE_HELP", "DIALOG_TEXTBOX", "MESSAGE_02_TEXTBOX",
                                           "PROMPT_TEXTBOX", "QUIT_TEXTBOX"};
constexpr uint8_t kTextBoxType = 51, kUIType = 32;

// The combo counter is the index, so the order of the rows matters. Rows 3 and 4 share a message,
// which is why from row 5 on the number in the name is two less than the index. The totals, kinds
// and text pointers are blanks here until zCombo_Setup fills them.
zComboReward comboReward[kRows] = {
    {0, "INTENTIONALLY BLANK TXT", {}, 0, nullptr}, {0, "INTENTIONALLY BLANK TXT", {}, 0, nullptr},
    {0, "COMBO_01_TXT", {}, 0, nullptr},            {0, "COMBO_02_TXT", {}, 0, nullptr},
    {0, "COMBO_02_TXT", {}, 0, nullptr},            {0, "COMBO_03_TXT", {}, 0, nullptr},
    {0, "COMBO_04_TXT", {}, 0, nullptr},            {0, "COMBO_05_TXT", {}, 0, nullptr},
    {0, "COMBO_06_TXT", {}, 0, nullptr},            {0, "COMBO_07_TXT", {}, 0, nullptr},
    {0, "COMBO_08_TXT", {}, 0, nullptr},            {0, "COMBO_09_TXT", {}, 0, nullptr},
    {0, "COMBO_10_TXT", {}, 0, nullptr},            {0, "COMBO_11_TXT", {}, 0, nullptr},
    {0, "COMBO_12_TXT", {}, 0, nullptr},            {0, "COMBO_13_TXT", {}, 0, nullptr},
};

int32_t comboCounter = 0;
int32_t comboLastCounter = 0;
// The first defeat's weight less one, held back until a second defeat makes it a combo.
int32_t comboPending = 0;
// Negative means no open window; zero still counts as open.
float comboTimer = -1.0f;
float comboMaxTime = 1.0f;
xhud::text_widget* comboHUD = nullptr;
ztextbox* sHideText[5] = {};
xEnt* sHideUIF = nullptr;
xVec3 sUnderCamPos = {0.0f, 0.0f, 0.0f};

// The type check guards the callers' reinterpret_cast: an object of the right name but another
// type comes back as null.
xBase* findNamed(const char* name, uint8_t baseType) {
    xBase* b = zSceneFindObject(xStrHash(name));
    return b && b->baseType == baseType ? b : nullptr;
}

// The currency decomposed greedily into the colours' values, at most ten
// pickups: what is left then, or what no colour's value fits, is not given.
void fillCombo(zComboReward& row) {
    const int32_t values[5] = {globals.ShinyValuePurple, globals.ShinyValueBlue, globals.ShinyValueGreen,
                               globals.ShinyValueYellow, globals.ShinyValueRed};
    row.kindCount = 0;
    int32_t remaining = row.rewardTotal;
    while (remaining > 0 && row.kindCount < zComboReward::kMaxKinds) {
        uint32_t kind = 4;
        // The first fit in array order wins, so this is greedy only while the values descend. With
        // values 50, 20, 10, 5 and 1, a total of 87 gives 50, 20, 10, 5, 1, 1: six pickups.
        for (uint32_t k = 0; k < 4; ++k)
            if (values[k] > 0 && values[k] <= remaining) {
                kind = k;
                break;
            }
        // Without this stop, a red value of zero would fill the row up to its limit and never
        // lower the remainder.
        if (values[kind] <= 0) break;
        row.kinds[row.kindCount++] = kind;
        remaining -= values[kind];
    }
}

// A row's message, cut to the widget's buffer and ended.
void copyText(char* out, size_t size, uint32_t textId) {
    out[0] = '\0';
    const char* text = nullptr;
    size_t n = 0;
    if (!ztext_asset_text(textId, text, n)) return;
    // One byte is kept for the terminator, so size must be at least 1.
    n = std::min(n, size - 1);
    size_t i = 0;
    while (i < n && text[i]) ++i;
    std::memcpy(out, text, i);
    out[i] = '\0';
}

// zCombo_Update passes this function's address as an integer, so the compiler cannot check the
// signature there.
void zComboHideMessage(xhud::widget& w, xhud::motive&) { w.hide(); }

// Takes the capped row index, so case 15 also serves every larger combo. Rows below 5 pass without
// a remark.
void comment(int32_t index) {
    switch (index) {
    case 5: zEntPlayer_SNDPlayStreamRandom(0, 1, 82, 83, 0.1f); break;
    case 6:
    case 7: zEntPlayer_SNDPlayStreamRandom(0, 2, 82, 83, 0.1f); break;
    case 8:
    case 9: zEntPlayer_SNDPlayStreamRandom(0, 3, 82, 83, 0.1f); break;
    case 10: zEntPlayer_SNDPlayStreamRandom(0, 4, 82, 83, 0.1f); break;
    case 11:
    case 12:
        zEntPlayer_SNDPlayStreamRandom(0, 5, 82, 83, 0.1f);
        zEntPlayer_SNDPlayStreamRandom(6, 50, 82, 86, 0.1f);
        break;
    case 13:
        zEntPlayer_SNDPlayStreamRandom(0, 10, 87, 88, 0.1f);
        zEntPlayer_SNDPlayStream(11, 100, 87, 0);
        break;
    case 14:
        zEntPlayer_SNDPlayStreamRandom(0, 10, 87, 88, 0.1f);
        zEntPlayer_SNDPlayStream(21, 100, 87, 0);
        break;
    case 15: zEntPlayer_SNDPlayStream(0, 100, 88, 0); break;
    default: break;
    }
}

}  // namespace

void zCombo_Setup() {
    comboCounter = comboLastCounter = comboPending = 0;
    comboTimer = -1.0f;
    comboHUD = nullptr;
    if (xhud::widget* w = xhud::widget::of(zSceneFindObject(xStrHash("HUD_TEXT_COMBOMESSAGE"))))
        if (w->is(xStrHash("hud:text"))) {
            comboHUD = static_cast<xhud::text_widget*>(w);
            comboHUD->enable();
            comboHUD->hide();
        }
    for (int i = 0; i < kRows; ++i) {
        uint32_t size = 0;
        const void* text = xSTFindAsset(xStrHash(comboReward[i].textName), &size);
        // The pointer serves only as a sign that the text exists; zCombo_Update looks the text up
        // again by its name.
        comboReward[i].text = text && size >= 4 ? text : nullptr;
        comboReward[i].rewardTotal = globals.ShinyValueCombo[i];
    }
    comboMaxTime = globals.ComboTimer;
    // Needs the totals copied in the loop above.
    for (zComboReward& row : comboReward) fillCombo(row);
    for (int i = 0; i < 5; ++i)
        sHideText[i] = reinterpret_cast<ztextbox*>(findNamed(kHideTextNames[i], kTextBoxType));
    sHideUIF = reinterpret_cast<xEnt*>(findNamed("MNU4 NPCTALK", kUIType));
}

// The first defeat only opens the window and leaves the counter at zero, so a lone defeat earns no
// combo. Two defeats of weight 3 give 5: the first stores 2 as pending, the second adds 3 and then
// the 2. Two of weight 1 give 1.
void zCombo_Add(int32_t weight) {
    if (comboTimer < 0.0f) {
        comboTimer = comboMaxTime;
        comboPending = weight - 1;
        return;
    }
    comboTimer = comboMaxTime;
    comboCounter += weight;
    if (comboPending) {
        comboCounter += comboPending;
        comboPending = 0;
    }
}

void zCombo_Update(float dt) {
    sUnderCamPos = globals.camera.mat.pos - globals.camera.mat.up * 3.0f;
    const int32_t index = std::min(comboCounter, kRows - 1);
    const zComboReward& row = comboReward[index < 0 ? 0 : index];
    // A row without a reward shows nothing and leaves comboLastCounter behind, so the comparison
    // stays true until a rewarded row is reached or the window closes.
    if (comboCounter != comboLastCounter && row.rewardTotal != 0) {
        if (comboHUD) {
            copyText(comboHUD->text, sizeof comboHUD->text, row.text ? xStrHash(row.textName) : 0);
            comboHUD->show();
        }
        comboLastCounter = comboCounter;
    }
    if (comboHUD) {
        // The message keeps quiet while another box speaks.
        for (ztextbox* box : sHideText)
            if (box && (box->flags & ztextbox::VISIBLE)) {
                comboHUD->text[0] = '\0';
                break;
            }
        if (sHideUIF && xEntIsVisible(sHideUIF)) comboHUD->text[0] = '\0';
    }
    if (comboTimer >= 0.0f) {
        comboTimer -= dt;
        if (comboTimer < 0.0f) {
            // The row was picked at the top of this update, so the reset below cannot change what
            // is paid.
            if (row.rewardTotal > 0) {
                zEntPickup_SpawnNRewards(row.kinds, uint32_t(row.kindCount), &sUnderCamPos);
                comment(index);
                if (comboHUD)
                    comboHUD->add_motive(xhud::motive(nullptr, 0.0f, comboDisplayTime, 0.0f, xhud::delay_motive_update,
                                                      reinterpret_cast<uintptr_t>(&zComboHideMessage)));
            }
            comboTimer = -1.0f;
            comboCounter = 0;
            comboLastCounter = 0;
        }
    }
}

void zCombo_HideImmediately() {
    // The widget, counter and window are left alone. Since zCombo_Update writes the text only when
    // the counter changes, the message stays blank until the combo grows.
    if (comboHUD) comboHUD->text[0] = '\0';
}

const zComboReward& zCombo_Reward(int32_t count) { return comboReward[std::clamp(count, 0, kRows - 1)]; }
int32_t zCombo_Counter() { return comboCounter; }
float zCombo_Timer() { return comboTimer; }

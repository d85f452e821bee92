/*
 * Runs the launcher as a small state machine: the splash loads the images, then one of two
 * selection states waits for a choice. Each DoUpdate samples the pads into latched flags, carries
 * out a requested state change and calls the current state's Update, which may name the next state
 * or start a disc through RunDol. Flags, images and animation values are statics of CStateBase,
 * shared by the controller, the states and the drawing code. The splash has to come first, since
 * the others rely on its images.
 */
#include "launcher/screens/states.h"

#include "launcher/gfx/gfx_nativemap.h"
#include "launcher/input.h"
#include "launcher/screens/disc.h"

CStateBase* CStateBase::m_pCurrentState = nullptr;
CStateBase* CStateBase::m_pNextStatetState = nullptr;
void* CStateBase::m_pScratch = nullptr;
sGCMap* CStateBase::m_pBGMap = nullptr;
sGCMap* CStateBase::m_pDisc1_RGB_Map = nullptr;
sGCMap* CStateBase::m_pDisc1_Grey_Map = nullptr;
sGCMap* CStateBase::m_pDisc2_RGB_Map = nullptr;
sGCMap* CStateBase::m_pDisc2_Grey_Map = nullptr;
sGCMap* CStateBase::m_pAButtonMap = nullptr;
sGCMap* CStateBase::m_pBButtonMap = nullptr;
sGCMap* CStateBase::m_pStickMap = nullptr;
sGCMap* CStateBase::m_pKVRLogo = nullptr;
// 0 means the first disc is fully selected and 1 the second; values between are the slide from one
// to the other.
float CStateBase::m_SelectionSide = 0.0f;
float CStateBase::m_SelectionChangeSpeed = 7.0f;
OSFontHeader* CStateBase::m_FontData = nullptr;
float CStateBase::m_StickPos = 0.0f;
float CStateBase::m_AButtonFlash = 0.0f;
// Pressed holds the level of the last sample. Touched stays set until a state takes it or the
// state changes.
u32 CStateBase::m_ButtonLeft_Pressed = 0, CStateBase::m_ButtonLeft_Touched = 0;
u32 CStateBase::m_ButtonRight_Pressed = 0, CStateBase::m_ButtonRight_Touched = 0;
u32 CStateBase::m_ButtonAction_Pressed = 0, CStateBase::m_ButtonAction_Touched = 0;
u32 CStateBase::m_ButtonBack_Pressed = 0, CStateBase::m_ButtonBack_Touched = 0;

CStateController gStateController;
CStateKVRSplash StateKVRSplash;
CStateDiscASelected StateDiscASelected;
CStateDiscBSelected StateDiscBSelected;

namespace {

// Taking a flag clears it, so one press is acted on once.
int takeFlag(u32& flag) {
    if (!flag) return 0;
    flag = 0;
    return 1;
}

// Only the change from up to down counts: a stick held for 30 frames gives one touch. A release
// does not clear a touch that is still waiting.
void edge(u32& pressed, u32& touched, bool level) {
    if (!pressed && level) touched = 1;
    pressed = level ? 1 : 0;
}

sGCMap* loadImage(const unsigned char* data, unsigned int size, GFX_TGA_KIND kind) {
    return gfxCreateMapFromTGAFile(data, size, kind);
}

}  // namespace

int CStateBase::isButtonActionTouched() { return takeFlag(m_ButtonAction_Touched); }
int CStateBase::isRightTouched() { return takeFlag(m_ButtonRight_Touched); }
int CStateBase::isLeftTouched() { return takeFlag(m_ButtonLeft_Touched); }

// The flash cycle of 4 takes 1 second and the stick cycle of 15 takes 2. A single subtraction is
// enough because mscFrameStep limits dt to 0.16666, a step of at most 0.67 or 1.25.
void CStateBase::UpdateButtons(float dt) {
    m_AButtonFlash += 4.0f * dt;
    if (m_AButtonFlash > 4.0f) m_AButtonFlash -= 4.0f;
    m_StickPos += 7.5f * dt;
    if (m_StickPos > 15.0f) m_StickPos -= 15.0f;
}

void CStateController::DoUpdate(float dt) {
    VControllerUpdate();
    // A state requested during Update starts with the next DoUpdate, so the old one is still drawn
    // once more. Asking for the state already running is dropped without ending or starting it.
    if (m_pNextStatetState) {
        if (m_pNextStatetState != m_pCurrentState) {
            if (m_pCurrentState) m_pCurrentState->EndState();
            m_pNextStatetState->StartState();
            // Touches made in the old state must not act in the new one. The pressed levels are
            // kept, so a stick still held over does not count as a new touch.
            m_ButtonBack_Touched = m_ButtonAction_Touched = m_ButtonRight_Touched = m_ButtonLeft_Touched = 0;
            m_pCurrentState = m_pNextStatetState;
        }
        m_pNextStatetState = nullptr;
    }
    if (m_pCurrentState) m_pCurrentState->Update(dt);
}

void CStateController::DoDraw() {
    if (m_pCurrentState) m_pCurrentState->Draw();
}

void CStateController::VControllerUpdate() {
    bool left = false, right = false, action = false, back = false;
    for (int p = 0; p < kInpPorts; ++p) {
        // Either stick beyond half its travel on any port counts as left or right; exactly 0.5
        // does not.
        const float x = INP_GET_AXE(p, INP_AXE_MAIN, 0), cx = INP_GET_AXE(p, INP_AXE_CSTICK, 0);
        left = left || x < -0.5f || cx < -0.5f || INP_BTN_PRESSED(p, INP_BTN_LEFT);
        right = right || x > 0.5f || cx > 0.5f || INP_BTN_PRESSED(p, INP_BTN_RIGHT);
        // Read on every port: reading clears the controller's touched bit.
        action = INP_BTN_TOUCHED(p, INP_BTN_A) || action;
        back = INP_BTN_TOUCHED(p, INP_BTN_B) || back;
    }
    edge(m_ButtonLeft_Pressed, m_ButtonLeft_Touched, left);
    edge(m_ButtonRight_Pressed, m_ButtonRight_Touched, right);
    edge(m_ButtonAction_Pressed, m_ButtonAction_Touched, action);
    edge(m_ButtonBack_Pressed, m_ButtonBack_Touched, back);
}

CStateKVRSplash::CStateKVRSplash()
    : m_pLogoImage(KVR_SLASH_SCREEN_SLICEtga), m_LogoImageSize(KVR_SLASH_SCREEN_SLICEtga_size) {}

// The first call loads only the logo and returns, the next loads the rest. An image that fails to
// load is tried again on each call while the splash is running.
void CStateKVRSplash::Update(float dt) {
    m_Timer -= dt;
    if (!m_pKVRLogo && !m_LogoFailed) {
        m_pKVRLogo = loadImage(m_pLogoImage, m_LogoImageSize, GFX_TGA_RGB);
        // An image that cannot be used was reported once: the selection
        // follows at once instead of a black screen that tries again.
        if (m_pKVRLogo) return;
        m_LogoFailed = true;
    }
    if (!m_pBGMap) m_pBGMap = loadImage(SCREEN_BACKGROUND_Halftga, SCREEN_BACKGROUND_Halftga_size, GFX_TGA_RGB);
    if (!m_pAButtonMap) m_pAButtonMap = loadImage(KVR_BUTTONS_A_ALPHAtga, KVR_BUTTONS_A_ALPHAtga_size, GFX_TGA_RGBA);
    if (!m_pBButtonMap) m_pBButtonMap = loadImage(KVR_BUTTONS_B_ALPHAtga, KVR_BUTTONS_B_ALPHAtga_size, GFX_TGA_RGBA);
    if (!m_pStickMap)
        m_pStickMap = loadImage(KVR_BUTTONS_STICK_ALPHAtga, KVR_BUTTONS_STICK_ALPHAtga_size, GFX_TGA_RGBA);
    u32 size = 0;
    const u8* cover = getDisc1Cover(GetErrorLanguage(), &size);
    if (!m_pDisc1_RGB_Map) m_pDisc1_RGB_Map = loadImage(cover, size, GFX_TGA_RGB);
    // The same cover is decoded a second time as I8 to give the grey version laid over the
    // coloured one.
    if (!m_pDisc1_Grey_Map) m_pDisc1_Grey_Map = loadImage(cover, size, GFX_TGA_I8);
    cover = getDisc2Cover(GetErrorLanguage(), &size);
    if (!m_pDisc2_RGB_Map) m_pDisc2_RGB_Map = loadImage(cover, size, GFX_TGA_RGB);
    if (!m_pDisc2_Grey_Map) m_pDisc2_Grey_Map = loadImage(cover, size, GFX_TGA_I8);
    if (m_Timer < 0.0f || m_LogoFailed) {
        if (GetRunFromDisc() == DISC_FIRST) {
            // A value outside the 0 to 1 range, which the first Update of the chosen state clamps,
            // so its cover starts fully selected without a slide.
            m_SelectionSide = -1.0f;
            SetNextState(&StateDiscASelected);
        } else {
            m_SelectionSide = 1.0f;
            SetNextState(&StateDiscBSelected);
        }
    }
}

void CStateDiscASelected::Update(float dt) {
    // At speed 7 the full slide takes about 0.14 s, or 9 frames of 0.016666 s.
    m_SelectionSide -= dt * m_SelectionChangeSpeed;
    if (m_SelectionSide < 0.0f) m_SelectionSide = 0.0f;
    // Boots at once when the first disc is the one running, otherwise asks for it. If RunDol
    // returns, the selection simply carries on.
    if (isButtonActionTouched()) RunDol(DISC_FIRST);
    if (isRightTouched()) SetNextState(&StateDiscBSelected);
    UpdateButtons(dt);
}

// Mirror image of the first disc's state: the side runs up to 1, and only a left touch leads away.
// A right touch is not taken here and stays set until the next state change clears it.
void CStateDiscBSelected::Update(float dt) {
    m_SelectionSide += dt * m_SelectionChangeSpeed;
    if (m_SelectionSide > 1.0f) m_SelectionSide = 1.0f;
    if (isButtonActionTouched()) RunDol(DISC_SECOND);
    if (isLeftTouched()) SetNextState(&StateDiscASelected);
    UpdateButtons(dt);
}

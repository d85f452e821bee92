#pragma once
// The screen states: the publisher splash and the two selection states, the
// state switcher with its virtual controller, and the screens' drawing.
#include "launcher/gfx/gfx_types.h"
#include "sdk/os/os_font.h"

class CStateBase {
public:
    virtual ~CStateBase() = default;
    virtual void StartState() = 0;
    virtual void EndState() = 0;
    virtual void Update(float dt) { UpdateButtons(dt); }
    virtual void Draw() = 0;

    static CStateBase* m_pCurrentState;
    static CStateBase* m_pNextStatetState;
    static void* m_pScratch;
    static sGCMap* m_pBGMap;
    static sGCMap* m_pDisc1_RGB_Map;
    static sGCMap* m_pDisc1_Grey_Map;
    static sGCMap* m_pDisc2_RGB_Map;
    static sGCMap* m_pDisc2_Grey_Map;
    static sGCMap* m_pAButtonMap;
    static sGCMap* m_pBButtonMap;
    static sGCMap* m_pStickMap;
    static sGCMap* m_pKVRLogo;
    static float m_SelectionSide;
    static float m_SelectionChangeSpeed;
    static OSFontHeader* m_FontData;
    static float m_StickPos;
    static float m_AButtonFlash;
    static u32 m_ButtonLeft_Pressed, m_ButtonLeft_Touched;
    static u32 m_ButtonRight_Pressed, m_ButtonRight_Touched;
    static u32 m_ButtonAction_Pressed, m_ButtonAction_Touched;
    static u32 m_ButtonBack_Pressed, m_ButtonBack_Touched;

    static void SetNextState(CStateBase* state) { m_pNextStatetState = state; }
    static int isButtonActionTouched();
    static int isRightTouched();
    static int isLeftTouched();
    static void UpdateButtons(float dt);

    static void DrawSelectionScreen();
    static void DrawBackground();
    static void DrawAButton();
    static void DrawStick();
    // Text in the ROM font with its top-left corner at (x, y); returns the width.
    static int DrawString(int x, int y, const char* text, bool centre);
    static int GetStringWidth(const char* text);
    // The pipeline state ROM-font text draws with.
    static void SetFontPipeline();

    // Quad corners and transparencies the drawing uses (tests read them).
    static int AButtonFlashTransparency(float phase);
    static int StickFrame(float pos);
    static void CoverCorners(int cover, float t, float out[4][2]);
    static int GreyCoverTransparency(float t);
};

class CStateController : public CStateBase {
public:
    void StartState() override {}
    void EndState() override {}
    void Update(float) override {}
    void Draw() override {}
    void DoUpdate(float dt);
    void DoDraw();
    void VControllerUpdate();
};

class CStateKVRSplash : public CStateBase {
public:
    float m_Timer = 0.0f;
    // The splash image (the embedded one unless a check hands another) and
    // whether it could not be used, in which case the splash is skipped.
    const unsigned char* m_pLogoImage;
    unsigned int m_LogoImageSize;
    bool m_LogoFailed = false;
    CStateKVRSplash();
    void StartState() override { m_Timer = 3.3f; }
    void EndState() override {}
    void Update(float dt) override;
    void Draw() override;
};

class CStateDiscASelected : public CStateBase {
public:
    void StartState() override {}
    void EndState() override {}
    void Update(float dt) override;
    void Draw() override { DrawSelectionScreen(); }
};

class CStateDiscBSelected : public CStateBase {
public:
    void StartState() override {}
    void EndState() override {}
    void Update(float dt) override;
    void Draw() override { DrawSelectionScreen(); }
};

extern CStateController gStateController;
extern CStateKVRSplash StateKVRSplash;
extern CStateDiscASelected StateDiscASelected;
extern CStateDiscBSelected StateDiscBSelected;

// The embedded images (TGA files), generated at build time.
extern "C" {
extern const unsigned char KVR_SLASH_SCREEN_SLICEtga[], SCREEN_BACKGROUND_Halftga[], KVR_BUTTONS_A_ALPHAtga[],
    KVR_BUTTONS_B_ALPHAtga[], KVR_BUTTONS_STICK_ALPHAtga[], DISC1_COVERtga[], DISC2_COVERtga[], LAUNCHER_ROM_FONT[];
extern const unsigned int KVR_SLASH_SCREEN_SLICEtga_size, SCREEN_BACKGROUND_Halftga_size, KVR_BUTTONS_A_ALPHAtga_size,
    KVR_BUTTONS_B_ALPHAtga_size, KVR_BUTTONS_STICK_ALPHAtga_size, DISC1_COVERtga_size, DISC2_COVERtga_size,
    LAUNCHER_ROM_FONT_size;
}

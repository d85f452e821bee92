#pragma once
// Controller state stack (samples from the sampling callback), the per-frame
// controller records and the input context base class.
#include "sdk/os/os_types.h"

inline constexpr u8 INP2_BUTTONPRESSED = 0x01;
inline constexpr u8 INP2_BUTTONTOUCHED = 0x02;
inline constexpr u8 INP2_BUTTONRELEASED = 0x04;

inline constexpr int kInpPorts = 4;
inline constexpr int kInpSampleButtons = 24;
inline constexpr int kInpButtons = 18;
inline constexpr int kInpStackSlots = 64;

// Controller record button numbers.
enum {
    INP_BTN_START = 0,
    INP_BTN_L = 3,
    INP_BTN_R = 5,
    INP_BTN_B = 6,
    INP_BTN_X = 7,
    INP_BTN_A = 8,
    INP_BTN_Y = 9,
    INP_BTN_Z = 10,
    INP_BTN_START2 = 11,
    INP_BTN_UP = 12,
    INP_BTN_DOWN = 13,
    INP_BTN_LEFT = 14,
    INP_BTN_RIGHT = 15,
};

struct CInp2ControllerState {
    s64 m_Time;
    u8 m_Buttons[kInpSampleButtons];
    float m_StickX, m_StickY, m_CStickX, m_CStickY;
    float m_TriggerL, m_TriggerR;
};

enum INP_AXE_TYPE { INP_AXE_MAIN = 0, INP_AXE_CSTICK = 1 };
enum INP_RUMBLE_MOTOR { INP_RUMBLE_BIG = 0, INP_RUMBLE_SMALL = 1 };

struct sINPCONTROLER {
    u32 m_Word;
    u8 m_Buttons[kInpButtons];
    float m_Axes[2][3];  // [group][x, y, magnitude]
    u8 m_AxisActive[4];  // main x, main y, C x, C y
};

extern sINPCONTROLER inpControlers[kInpPorts];

class cINPCONTEXT;

class CInp2ControllerStateStack {
public:
    CInp2ControllerState m_Slots[kInpStackSlots][kInpPorts];
    int m_Write = 0, m_Read = 0, m_Snapshot = 0;
    cINPCONTEXT* m_pContext = nullptr;

    static CInp2ControllerStateStack* m_gpCurrent;

    CInp2ControllerStateStack();
    void Reset();
    void EndWrite();
    // True when the slot at the write position may be filled and closed.
    bool CanWrite() const { return (m_Write + 1) % kInpStackSlots != m_Read; }
    int UpdateControllers(int updateType, cINPCONTEXT* context);
    static void Convert(sINPCONTROLER* out, const CInp2ControllerState* in);
};

class cINPCONTEXT {
public:
    CInp2ControllerStateStack m_Stack;
    sINPCONTROLER m_Saved[kInpPorts];

    static cINPCONTEXT* pCurrent;

    cINPCONTEXT();
    virtual ~cINPCONTEXT() = default;
    virtual int Initialize(long, long) = 0;
    virtual int Release() = 0;
    virtual int CountControlers() = 0;
    virtual int SetRumble(int port, INP_RUMBLE_MOTOR motor, float strength) = 0;

    int BeginFrameUpdate();
    int EndFrameUpdate();
    int ResetControllerStates();
    static int SetControlerState(int updateType, const sINPCONTROLER* state, int port);
};

float INP_GET_AXE(int port, INP_AXE_TYPE group, int index);
int INP_BTN_PRESSED(int port, int button);
// Reads and clears the touched bit.
int INP_BTN_TOUCHED(int port, int button);

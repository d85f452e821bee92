/*
 * Turns a ring of timed controller samples into one record per port for each frame, with pressed,
 * touched and released bits. A frame calls BeginFrameUpdate, then UpdateControllers, then
 * EndFrameUpdate: the first fixes which samples belong to the frame, the second folds them into
 * inpControlers, the third frees their slots. The INP_ functions read those shared records.
 */
#include "launcher/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sample byte to controller button.
constexpr int kSampleToButton[kInpButtons] = {0, 1, 3, 5, 2, 4, 8, 7, 10, 6, 9, 11, 12, 13, 14, 15, 16, 17};

// The old pressed bit must be read before the last line replaces it. Touched and released bits are
// added, not cleared: 0x00 pressed becomes 0x03, and letting go then gives 0x06.
void applyEdge(u8& target, bool on) {
    if (on && !(target & INP2_BUTTONPRESSED)) target |= INP2_BUTTONTOUCHED;
    if (!on && (target & INP2_BUTTONPRESSED)) target |= INP2_BUTTONRELEASED;
    target = u8((target & ~INP2_BUTTONPRESSED) | (on ? INP2_BUTTONPRESSED : 0));
}

}  // namespace

sINPCONTROLER inpControlers[kInpPorts];
CInp2ControllerStateStack* CInp2ControllerStateStack::m_gpCurrent = nullptr;
cINPCONTEXT* cINPCONTEXT::pCurrent = nullptr;

CInp2ControllerStateStack::CInp2ControllerStateStack() { Reset(); }

void CInp2ControllerStateStack::Reset() {
    m_Write = m_Read = m_Snapshot = 0;
    std::memset(m_Slots, 0, sizeof m_Slots);
}

void CInp2ControllerStateStack::EndWrite() {
    // Edges are taken against the slot before, wrapping from 0 to 63. CanWrite must have been
    // true, or the advance below would make a full ring look empty.
    const int prev = (m_Write + kInpStackSlots - 1) % kInpStackSlots;
    for (int c = 0; c < kInpPorts; ++c) {
        u8* now = m_Slots[m_Write][c].m_Buttons;
        const u8* before = m_Slots[prev][c].m_Buttons;
        for (int b = 0; b < kInpSampleButtons; ++b) {
            const bool on = now[b] & INP2_BUTTONPRESSED, was = before[b] & INP2_BUTTONPRESSED;
            if (on && !was) now[b] |= INP2_BUTTONTOUCHED;
            if (!on && was) now[b] |= INP2_BUTTONRELEASED;
        }
    }
    m_Write = (m_Write + 1) % kInpStackSlots;
}

void CInp2ControllerStateStack::Convert(sINPCONTROLER* out, const CInp2ControllerState* in) {
    std::memset(out, 0, sizeof *out);
    for (int b = 0; b < kInpButtons; ++b)
        if (in->m_Buttons[b] & INP2_BUTTONPRESSED) out->m_Buttons[kSampleToButton[b]] = 1;
    out->m_Axes[0][0] = in->m_StickX;
    out->m_Axes[0][1] = in->m_StickY;
    out->m_Axes[1][0] = in->m_CStickX;
    out->m_Axes[1][1] = in->m_CStickY;
}

int CInp2ControllerStateStack::UpdateControllers(int updateType, cINPCONTEXT* context) {
    if (context) m_pContext = context;
    if (!m_pContext) return 0;
    // Going back to the records saved at the start of the frame makes a repeated update in one
    // frame compute its edges from the same base.
    m_pContext->ResetControllerStates();
    // Adding the slot count keeps the difference positive across the wrap: read 62 and snapshot 3
    // give 5 samples, in slots 62, 63, 0, 1 and 2.
    const int n = (m_Snapshot - m_Read + kInpStackSlots) % kInpStackSlots;
    sINPCONTROLER folded;
    std::memset(&folded, 0, sizeof folded);
    for (int k = 0; k < n; ++k) {
        sINPCONTROLER one;
        Convert(&one, &m_Slots[(m_Read + k) % kInpStackSlots][0]);
        // Buttons are ORed so that a tap shorter than a frame still counts, while the axes keep
        // the newest sample.
        for (int b = 0; b < kInpButtons; ++b)
            if (b != 16) folded.m_Buttons[b] |= one.m_Buttons[b];
        std::memcpy(folded.m_Axes, one.m_Axes, sizeof folded.m_Axes);
    }
    // With no new sample the last one consumed is used again, so held buttons stay held. CanWrite
    // leaves that slot unwritten until the read position moves.
    if (n == 0) Convert(&folded, &m_Slots[(m_Read + kInpStackSlots - 1) % kInpStackSlots][0]);
    cINPCONTEXT::SetControlerState(updateType, &folded, 0);
    return 1;
}

cINPCONTEXT::cINPCONTEXT() {
    pCurrent = nullptr;
    std::memset(inpControlers, 0, sizeof inpControlers);
    std::memset(m_Saved, 0, sizeof m_Saved);
}

int cINPCONTEXT::BeginFrameUpdate() {
    std::memcpy(m_Saved, inpControlers, sizeof m_Saved);
    // Samples that arrive after this point wait for the next frame.
    m_Stack.m_Snapshot = m_Stack.m_Write;
    return 1;
}

int cINPCONTEXT::EndFrameUpdate() {
    m_Stack.m_Read = m_Stack.m_Snapshot;
    return 1;
}

int cINPCONTEXT::ResetControllerStates() {
    std::memcpy(inpControlers, m_Saved, sizeof m_Saved);
    return 1;
}

int cINPCONTEXT::SetControlerState(int, const sINPCONTROLER* state, int port) {
    if (port < 0 || port >= kInpPorts) return 1;
    sINPCONTROLER& rec = inpControlers[port];
    const sINPCONTROLER src = state ? *state : rec;
    for (int b = 0; b < kInpButtons; ++b) applyEdge(rec.m_Buttons[b], src.m_Buttons[b] != 0);
    for (int g = 0; g < 2; ++g) {
        for (int a = 0; a < 2; ++a) {
            applyEdge(rec.m_AxisActive[g * 2 + a], src.m_Axes[g][a] != 0.0f);
            rec.m_Axes[g][a] = src.m_Axes[g][a];
        }
        const float x = rec.m_Axes[g][0], y = rec.m_Axes[g][1];
        // The two axes can each reach 1, so the magnitude is capped: (1, 1) gives 1, not 1.41.
        rec.m_Axes[g][2] = std::sqrt(std::min(1.0f, x * x + y * y));
    }
    return 1;
}

float INP_GET_AXE(int port, INP_AXE_TYPE group, int index) {
    if (port < 0 || port >= kInpPorts || index < 0 || index > 2) return 0.0f;
    return inpControlers[port].m_Axes[group == INP_AXE_CSTICK ? 1 : 0][index];
}

int INP_BTN_PRESSED(int port, int button) {
    if (port < 0 || port >= kInpPorts || button < 0 || button >= kInpButtons) return 0;
    return inpControlers[port].m_Buttons[button] & INP2_BUTTONPRESSED;
}

int INP_BTN_TOUCHED(int port, int button) {
    if (port < 0 || port >= kInpPorts || button < 0 || button >= kInpButtons) return 0;
    u8& b = inpControlers[port].m_Buttons[button];
    const int touched = (b & INP2_BUTTONTOUCHED) ? 1 : 0;
    b &= u8(~INP2_BUTTONTOUCHED);
    return touched;
}

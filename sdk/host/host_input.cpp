#include "sdk/host/host_input.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/host_options.h"
#include "sdk/host/sdl/sdl_window.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"

namespace {

struct ScriptLine {
    long frame;
    std::vector<std::string> words;
    int number;  // line number in the file, for messages
};

struct InputState {
    HostPadInput pads[PAD_MAX_CONTROLLERS];
    bool resetButton = false;
    std::vector<ScriptLine> script;
    size_t next = 0;
    long frame = 0;
    bool started = false;
};

InputState& state() {
    static InputState s = [] {
        InputState init;
        init.pads[0].connected = true;
        return init;
    }();
    return s;
}

bool parsePort(const std::string& w, int* port) {
    if (w.size() != 1 || w[0] < '0' || w[0] > '3') return false;
    *port = w[0] - '0';
    return true;
}

bool parseInt(const std::string& w, long lo, long hi, long* out) {
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Checks a line's shape so that a bad script is refused when it is loaded.
bool validLine(const std::vector<std::string>& w) {
    if (w.empty()) return false;
    const std::string& cmd = w[0];
    int port = 0;
    long v = 0;
    if (cmd == "pad") {
        if (w.size() < 3 || w.size() > 9 || !parsePort(w[1], &port)) return false;
        if (w[2] != "-") {
            std::stringstream names(w[2]);
            std::string name;
            while (std::getline(names, name, '+'))
                if (HostInputButtonBit(name) == 0) return false;
        }
        for (size_t i = 3; i < w.size(); ++i) {
            const bool trigger = i >= 7;
            if (!parseInt(w[i], trigger ? 0 : -128, trigger ? 255 : 127, &v)) return false;
        }
        return w.size() != 4 && w.size() != 6 && w.size() != 8;
    }
    if (cmd == "plug" || cmd == "unplug") return w.size() == 2 && parsePort(w[1], &port);
    if (cmd == "reset") return w.size() == 2 && (w[1] == "press" || w[1] == "release");
    if (cmd == "drive") {
        if (w.size() == 3) return w[1] == "insert";
        return w.size() == 2 && (w[1] == "open" || w[1] == "close" || w[1] == "eject" || w[1] == "retry" ||
                                 w[1] == "fatal" || w[1] == "ready");
    }
    return false;
}

void apply(const ScriptLine& line) {
    InputState& s = state();
    const std::vector<std::string>& w = line.words;
    int port = 0;
    if (w[0] == "pad") {
        parsePort(w[1], &port);
        HostPadInput& pad = s.pads[port];
        pad.connected = true;
        pad.buttons = 0;
        if (w[2] != "-") {
            std::stringstream names(w[2]);
            std::string name;
            while (std::getline(names, name, '+')) pad.buttons |= HostInputButtonBit(name);
        }
        long v[6] = {0, 0, 0, 0, 0, 0};
        for (size_t i = 3; i < w.size(); ++i) parseInt(w[i], -128, 255, &v[i - 3]);
        pad.stickX = static_cast<s8>(v[0]);
        pad.stickY = static_cast<s8>(v[1]);
        pad.substickX = static_cast<s8>(v[2]);
        pad.substickY = static_cast<s8>(v[3]);
        pad.triggerLeft = static_cast<u8>(v[4]);
        pad.triggerRight = static_cast<u8>(v[5]);
    } else if (w[0] == "plug" || w[0] == "unplug") {
        parsePort(w[1], &port);
        s.pads[port].connected = w[0] == "plug";
        if (w[0] == "unplug") s.pads[port] = HostPadInput{};
    } else if (w[0] == "reset") {
        s.resetButton = w[1] == "press";
    } else if (w[0] == "drive") {
        DVDHostDriveAction(w[1], w.size() > 2 ? w[2] : std::string());
    }
}

// Window keys (scancodes in the window library's numbering) for port 0 and
// the drive: arrows d-pad, Space A, K B, L X, I Y, Z Z, Q L, E R, Return
// START; F1 opens or closes the cover, F2 inserts the other disc of the set,
// F3 a wrong disc, F4 takes the disc out; F5 is the reset button.
void windowKey(int scancode, bool down) {
    static const struct {
        int scancode;
        u16 bit;
    } kKeys[] = {{79, PAD_BUTTON_RIGHT}, {80, PAD_BUTTON_LEFT}, {81, PAD_BUTTON_DOWN}, {82, PAD_BUTTON_UP},
                 {44, PAD_BUTTON_A},     {14, PAD_BUTTON_B},    {15, PAD_BUTTON_X},    {12, PAD_BUTTON_Y},
                 {29, PAD_TRIGGER_Z},    {20, PAD_TRIGGER_L},   {8, PAD_TRIGGER_R},    {40, PAD_BUTTON_START}};
    HostPadInput& pad = state().pads[0];
    for (const auto& k : kKeys)
        if (k.scancode == scancode) {
            pad.connected = true;
            pad.buttons = down ? u16(pad.buttons | k.bit) : u16(pad.buttons & ~k.bit);
            return;
        }
    if (scancode == 62) {
        state().resetButton = down;
        return;
    }
    if (!down) return;
    switch (scancode) {
    case 58: DVDHostDriveAction(DVDHostCoverOpen() ? "close" : "open", ""); break;
    case 59: DVDHostDriveAction("insert", "other"); break;
    case 60: DVDHostDriveAction("insert", "wrong"); break;
    case 61: DVDHostDriveAction("eject", ""); break;
    default: break;
    }
}

// Game controllers of the window library, one per port.
void windowPadButton(int index, int button, bool down) {
    static const u16 kButtons[15] = {PAD_BUTTON_A, PAD_BUTTON_B,    PAD_BUTTON_X,     PAD_BUTTON_Y,    0,
                                     0,            PAD_BUTTON_START, 0,               0,               PAD_TRIGGER_L,
                                     PAD_TRIGGER_R, PAD_BUTTON_UP,  PAD_BUTTON_DOWN,  PAD_BUTTON_LEFT, PAD_BUTTON_RIGHT};
    if (index < 0 || index >= PAD_MAX_CONTROLLERS || button < 0 || button >= 15 || !kButtons[button]) return;
    HostPadInput& pad = state().pads[index];
    pad.connected = true;
    pad.buttons = down ? u16(pad.buttons | kButtons[button]) : u16(pad.buttons & ~kButtons[button]);
}

void windowPadAxis(int index, int axis, int value) {
    if (index < 0 || index >= PAD_MAX_CONTROLLERS) return;
    HostPadInput& pad = state().pads[index];
    pad.connected = true;
    const s8 stick = s8(std::max(-127, std::min(127, value / 256)));
    const u8 trigger = u8(std::max(0, std::min(255, value / 128)));
    switch (axis) {
    case 0: pad.stickX = stick; break;
    case 1: pad.stickY = s8(-stick); break;
    case 2: pad.substickX = stick; break;
    case 3: pad.substickY = s8(-stick); break;
    case 4: pad.triggerLeft = trigger; break;
    case 5: pad.triggerRight = trigger; break;
    default: break;
    }
}

void startOnce() {
    InputState& s = state();
    if (s.started) return;
    s.started = true;
    hostSdlSetInputHooks(windowKey, windowPadButton, windowPadAxis);
    if (const char* base = std::getenv(kHostInputFrameEnv)) {
        long v = 0;
        if (parseInt(base, 0, 1L << 40, &v)) s.frame = v;
    }
    const std::string& path = HostGetOptions().input;
    if (path.empty() || !s.script.empty()) return;
    std::ifstream in(path);
    if (!in) {
        OSReport("input: cannot open script %s\n", path.c_str());
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string err;
    if (!HostInputLoadScript(text.str(), &err)) OSReport("input: %s: %s\n", path.c_str(), err.c_str());
    // Lines already behind us (before a reset) are not replayed.
    while (s.next < s.script.size() && s.script[s.next].frame < s.frame) ++s.next;
}

}  // namespace

const HostPadInput& HostInputGetPad(int port) {
    static const HostPadInput none;
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return none;
    return state().pads[port];
}

void HostInputSetPad(int port, const HostPadInput& pad) {
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return;
    state().pads[port] = pad;
}

bool HostInputResetButton() { return state().resetButton; }
void HostInputSetResetButton(bool down) { state().resetButton = down; }

u16 HostInputButtonBit(const std::string& name) {
    static const struct {
        const char* name;
        u16 bit;
    } kNames[] = {{"A", PAD_BUTTON_A},         {"B", PAD_BUTTON_B},       {"X", PAD_BUTTON_X},
                  {"Y", PAD_BUTTON_Y},         {"Z", PAD_TRIGGER_Z},      {"L", PAD_TRIGGER_L},
                  {"R", PAD_TRIGGER_R},        {"START", PAD_BUTTON_START}, {"UP", PAD_BUTTON_UP},
                  {"DOWN", PAD_BUTTON_DOWN},   {"LEFT", PAD_BUTTON_LEFT}, {"RIGHT", PAD_BUTTON_RIGHT}};
    for (const auto& n : kNames)
        if (name == n.name) return n.bit;
    return 0;
}

bool HostInputLoadScript(const std::string& text, std::string* err) {
    InputState& s = state();
    s.script.clear();
    s.next = 0;
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    long lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        ScriptLine sl{0, {}, number};
        long frame = 0;
        std::string w;
        while (words >> w) sl.words.push_back(w);
        if (!parseInt(first, 0, 1L << 40, &frame) || !validLine(sl.words) || frame < lastFrame) {
            if (err) *err = "bad line " + std::to_string(number) + ": " + line;
            return false;
        }
        sl.frame = lastFrame = frame;
        s.script.push_back(std::move(sl));
    }
    return true;
}

void HostInputFrame() {
    startOnce();
    InputState& s = state();
    while (s.next < s.script.size() && s.script[s.next].frame <= s.frame) apply(s.script[s.next++]);
    ++s.frame;
}

long HostInputCurrentFrame() {
    startOnce();
    return state().frame;
}

void HostInputReset() {
    InputState& s = state();
    s = InputState{};
    s.pads[0].connected = true;
    s.started = true;
}

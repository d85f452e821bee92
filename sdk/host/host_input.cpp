/*
 * Holds the state of the controller ports and the reset button, and feeds it from two directions.
 * A text script is loaded once and applied frame by frame through HostInputFrame, with some lines
 * timed from marks the program gives; window events for keys and game controllers are stored per
 * source and merged into a port by composePort. Both write the same port records that
 * HostInputGetPad hands out, so the last writer wins. Drive commands from either side go to
 * DVDHostDriveAction. Nothing here locks, so calls must not overlap between threads.
 */
#include "sdk/host/host_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "sdk/dvd/dvd_drive.h"
#include "sdk/host/host_file.h"
#include "sdk/host/host_options.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"

namespace {

struct ScriptLine {
    long frame;  // absolute, or frames after its block's mark
    std::vector<std::string> words;
    int number;  // line number in the file, for messages
};

// The lines that follow a mark ("@DM02+40 ..."): they wait for the program to
// give that mark (HostInputMark) for the occurrence-th time, then run at
// their offsets from the frame it was given in.
struct MarkBlock {
    std::string mark;
    int occurrence = 1;
    std::vector<ScriptLine> lines;
    long base = -1;  // frame the mark was given in; -1 while waiting
    size_t next = 0;
};

// The script keeps two cursors of progress: next points at the first absolute line not yet
// applied, and each block has its own. The frame is the number that the coming HostInputFrame call
// will apply, and marksGiven counts how often each mark was given.
struct InputState {
    HostPadInput pads[PAD_MAX_CONTROLLERS];
    bool resetButton = false;
    std::vector<ScriptLine> script;
    size_t next = 0;
    std::vector<MarkBlock> blocks;
    std::map<std::string, int> marksGiven;
    long frame = 0;
    bool started = false;
};

InputState& state() {
    static InputState s = [] {
        InputState init;
        // Port 0 starts plugged in, so a program finds a pad before any script or window event
        // arrives.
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
    // The empty test is needed because strtol returns 0 with nothing left over for an empty word.
    // An overflowing number is clamped by strtol to the limit of long, which lies outside the
    // ranges used here, so it is refused too.
    if (w.empty() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Checks a line's shape so that a bad script is refused when it is loaded.
// "@NAME+N" or "@NAME:K+N": a mark of 1 to 16 letters, digits or '_', its
// occurrence K (1 when left out) and the offset N in frames.
bool parseMarkPrefix(const std::string& w, std::string* mark, int* occurrence, long* offset) {
    // The shortest prefix is four characters, such as "@A+0".
    if (w.size() < 4 || w[0] != '@') return false;
    const size_t plus = w.find('+');
    if (plus == std::string::npos) return false;
    // For "@DM02:2+40" this takes "DM02:2"; the part after the colon gives occurrence 2, the name
    // shrinks to "DM02", and the offset is 40.
    std::string name = w.substr(1, plus - 1);
    long k = 1;
    if (const size_t colon = name.find(':'); colon != std::string::npos) {
        if (!parseInt(name.substr(colon + 1), 1, 1000000, &k)) return false;
        name.resize(colon);
    }
    if (name.empty() || name.size() > 16) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    const std::string n = w.substr(plus + 1);
    // The first character must be a digit because strtol would also take a sign, letting "@A++5"
    // through.
    if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])) || !parseInt(n, 0, 1L << 40, offset))
        return false;
    *mark = name;
    *occurrence = int(k);
    return true;
}

// Accepts or refuses the words after the frame. It must stay in step with apply(), which indexes
// words and ignores parse results on the strength of this check.
bool validLine(const std::vector<std::string>& w) {
    if (w.empty()) return false;
    const std::string& cmd = w[0];
    int port = 0;
    long v = 0;
    if (cmd == "pad") {
        // The form is: pad, port, buttons joined by '+' or a lone '-', then up to six numbers for
        // main stick, C-stick and triggers.
        if (w.size() < 3 || w.size() > 9 || !parsePort(w[1], &port)) return false;
        if (w[2] != "-") {
            std::stringstream names(w[2]);
            std::string name;
            while (std::getline(names, name, '+'))
                if (HostInputButtonBit(name) == 0) return false;
        }
        for (size_t i = 3; i < w.size(); ++i) {
            // Words 3 to 6 are the stick axes, signed; words 7 and 8 are the triggers, 0 to 255.
            const bool trigger = i >= 7;
            if (!parseInt(w[i], trigger ? 0 : -128, trigger ? 255 : 127, &v)) return false;
        }
        // The numbers come in pairs, so a total of 4, 6 or 8 words means half a pair is absent.
        return w.size() != 4 && w.size() != 6 && w.size() != 8;
    }
    if (cmd == "plug" || cmd == "unplug") return w.size() == 2 && parsePort(w[1], &port);
    if (cmd == "reset") return w.size() == 2 && (w[1] == "press" || w[1] == "release");
    if (cmd == "drive") {
        // Only insert takes an argument; which disc it names is not checked here but left to the
        // drive.
        if (w.size() == 3) return w[1] == "insert";
        return w.size() == 2 && (w[1] == "open" || w[1] == "close" || w[1] == "eject" || w[1] == "retry" ||
                                 w[1] == "fatal" || w[1] == "ready");
    }
    return false;
}

// Carries out one line that validLine has accepted; an unchecked line could index past its words.
void apply(const ScriptLine& line) {
    InputState& s = state();
    const std::vector<std::string>& w = line.words;
    int port = 0;
    if (w[0] == "pad") {
        parsePort(w[1], &port);
        HostPadInput& pad = s.pads[port];
        // A pad line sets the whole pad: buttons not named are released and numbers left out
        // become 0, so "pad 0 A" also centres the sticks.
        pad.connected = true;
        pad.buttons = 0;
        if (w[2] != "-") {
            std::stringstream names(w[2]);
            std::string name;
            while (std::getline(names, name, '+')) pad.buttons |= HostInputButtonBit(name);
        }
        long v[6] = {0, 0, 0, 0, 0, 0};
        // One wide range serves sticks and triggers alike, since the exact range of each was
        // checked at loading. Unlike window input, the trigger values do not set the L and R
        // buttons; a script names those itself.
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
        // Clears everything held, so a pad plugged in again later does not come back with old
        // buttons pressed.
        if (w[0] == "unplug") s.pads[port] = HostPadInput{};
    } else if (w[0] == "reset") {
        s.resetButton = w[1] == "press";
    } else if (w[0] == "drive") {
        DVDHostDriveAction(w[1], w.size() > 2 ? w[2] : std::string());
    }
}

// ---- window input ----

enum class KeyAction { Button, MainStick, CStick, HalfTilt, TriggerL, TriggerR, Cover, OtherDisc, WrongDisc, Eject, Reset };

struct KeyBinding {
    int scancode;     // the window library's numbering (USB usage codes)
    const char* key;  // as a US keyboard labels it
    KeyAction action;
    int a, b;         // button bit; stick direction x, y; trigger value
    const char* what;
};

constexpr int kTriggerHalf = 128;
// A main stick at 40 already counts as fully tilted (the platform layer
// clamps there), so the keys' full tilt is past that and their half tilt is
// half of it: a stick byte of 64, which walks rather than runs.
constexpr int kStickFull = 127;
constexpr int kStickHalf = 20;

// The default layout: the whole pad on port 0, and the drive and reset button.
const KeyBinding kKeys[] = {
    {26, "W", KeyAction::MainStick, 0, 1, "main stick up"},
    {4, "A", KeyAction::MainStick, -1, 0, "main stick left"},
    {22, "S", KeyAction::MainStick, 0, -1, "main stick down"},
    {7, "D", KeyAction::MainStick, 1, 0, "main stick right"},
    {225, "Left Shift", KeyAction::HalfTilt, 0, 0, "held: main stick tilted half way"},
    {12, "I", KeyAction::CStick, 0, 1, "C-stick up"},
    {13, "J", KeyAction::CStick, -1, 0, "C-stick left"},
    {14, "K", KeyAction::CStick, 0, -1, "C-stick down"},
    {15, "L", KeyAction::CStick, 1, 0, "C-stick right"},
    {82, "Up", KeyAction::Button, PAD_BUTTON_UP, 0, "D-pad up"},
    {81, "Down", KeyAction::Button, PAD_BUTTON_DOWN, 0, "D-pad down"},
    {80, "Left", KeyAction::Button, PAD_BUTTON_LEFT, 0, "D-pad left"},
    {79, "Right", KeyAction::Button, PAD_BUTTON_RIGHT, 0, "D-pad right"},
    {44, "Space", KeyAction::Button, PAD_BUTTON_A, 0, "A"},
    {9, "F", KeyAction::Button, PAD_BUTTON_B, 0, "B"},
    {21, "R", KeyAction::Button, PAD_BUTTON_X, 0, "X"},
    {23, "T", KeyAction::Button, PAD_BUTTON_Y, 0, "Y"},
    {6, "C", KeyAction::Button, PAD_TRIGGER_Z, 0, "Z"},
    {40, "Return", KeyAction::Button, PAD_BUTTON_START, 0, "Start"},
    {20, "Q", KeyAction::TriggerL, 255, 0, "L trigger pressed fully (analog 255 and the digital L click)"},
    {30, "1", KeyAction::TriggerL, kTriggerHalf, 0, "L trigger half way (analog 128, no click)"},
    {8, "E", KeyAction::TriggerR, 255, 0, "R trigger pressed fully (analog 255 and the digital R click)"},
    {32, "3", KeyAction::TriggerR, kTriggerHalf, 0, "R trigger half way (analog 128, no click)"},
    {58, "F1", KeyAction::Cover, 0, 0, "open or close the drive's cover"},
    {59, "F2", KeyAction::OtherDisc, 0, 0, "insert the other disc of the set"},
    {60, "F3", KeyAction::WrongDisc, 0, 0, "insert a wrong disc"},
    {61, "F4", KeyAction::Eject, 0, 0, "take the disc out"},
    {62, "F5", KeyAction::Reset, 0, 0, "the reset button (held)"},
};

// Size of the held-key table; each scancode in kKeys must stay below it, as readKeyboard indexes
// without a check.
constexpr int kScancodes = 512;

// Each source keeps its own record so that a port can be rebuilt from scratch at any event.
// Releasing a key then cannot drop a button that the controller on the same port still holds.
struct WindowInput {
    bool held[kScancodes] = {};
    HostPadInput keyboard;                        // port 0's keys
    HostPadInput controller[PAD_MAX_CONTROLLERS];  // each port's game controller
    bool present[PAD_MAX_CONTROLLERS] = {};
};

WindowInput& window() {
    static WindowInput w;
    return w;
}

// Keeps both directions symmetric and stops a value of 128 from wrapping to -128 in the signed
// byte.
s8 clampStick(int v) { return s8(std::max(-127, std::min(127, v))); }

// Digital L and R follow the analog triggers.
u16 withTriggerClicks(u16 buttons, u8 left, u8 right) {
    // Both bits are cleared first so that only the analog values decide them, whatever the sources
    // had set.
    buttons = u16(buttons & ~(PAD_TRIGGER_L | PAD_TRIGGER_R));
    if (left >= kHostTriggerClick) buttons |= PAD_TRIGGER_L;
    if (right >= kHostTriggerClick) buttons |= PAD_TRIGGER_R;
    return buttons;
}

// What the held keys say of the pad.
void readKeyboard() {
    // Builds the record anew from all held keys instead of changing it per event, so the order of
    // presses and releases does not matter.
    WindowInput& w = window();
    HostPadInput k;
    k.connected = true;
    int mx = 0, my = 0, cx = 0, cy = 0, tl = 0, tr = 0;
    bool half = false;
    for (const KeyBinding& b : kKeys) {
        if (!w.held[b.scancode]) continue;
        switch (b.action) {
        case KeyAction::Button: k.buttons |= u16(b.a); break;
        // Directions add up, so opposite keys cancel: W and S together give 1 - 1 = 0.
        case KeyAction::MainStick: mx += b.a, my += b.b; break;
        case KeyAction::CStick: cx += b.a, cy += b.b; break;
        case KeyAction::HalfTilt: half = true; break;
        // The stronger key wins, so holding Q and 1 together gives 255, not 128.
        case KeyAction::TriggerL: tl = std::max(tl, b.a); break;
        case KeyAction::TriggerR: tr = std::max(tr, b.a); break;
        default: break;
        }
    }
    // The half-tilt key affects only the main stick and also acts on direction keys already held,
    // since the tilt is applied after the whole table is read.
    const int tilt = half ? kStickHalf : kStickFull;
    k.stickX = clampStick(mx * tilt), k.stickY = clampStick(my * tilt);
    k.substickX = clampStick(cx * 127), k.substickY = clampStick(cy * 127);
    k.triggerLeft = u8(tl), k.triggerRight = u8(tr);
    k.buttons = withTriggerClicks(k.buttons, k.triggerLeft, k.triggerRight);
    w.keyboard = k;
}

// Port state from the window's sources: port 0 has the keyboard and may
// have a controller as well; the other ports have a controller or nothing.
void composePort(int port) {
    WindowInput& w = window();
    const HostPadInput& c = w.controller[port];
    HostPadInput out = port == 0 ? w.keyboard : HostPadInput{};
    if (port == 0) out.connected = true;
    if (w.present[port]) {
        out.connected = true;
        out.buttons |= c.buttons;
        // Chosen per axis: the controller's value wins unless it is 0, and then the keyboard's
        // shows through. With keyboard X at 127 and controller X at -30 the result is -30.
        auto pick = [](s8 a, s8 b) { return b != 0 ? b : a; };
        out.stickX = pick(out.stickX, c.stickX), out.stickY = pick(out.stickY, c.stickY);
        out.substickX = pick(out.substickX, c.substickX), out.substickY = pick(out.substickY, c.substickY);
        out.triggerLeft = std::max(out.triggerLeft, c.triggerLeft);
        out.triggerRight = std::max(out.triggerRight, c.triggerRight);
        // Worked out again because the merged trigger may pass the click point where the
        // keyboard's alone did not.
        out.buttons = withTriggerClicks(out.buttons, out.triggerLeft, out.triggerRight);
    }
    // Replaces the whole port record, including what a script line or HostInputSetPad put there.
    state().pads[port] = out;
}

bool validPort(int port) { return port >= 0 && port < PAD_MAX_CONTROLLERS; }

void startOnce() {
    InputState& s = state();
    if (s.started) return;
    // Set before the work, so a script that cannot be read is reported once and not tried again on
    // each frame.
    s.started = true;
    // A restarted program continues the frame numbers of the one before it, so the script's
    // absolute frames keep their meaning.
    if (const char* base = std::getenv(kHostInputFrameEnv)) {
        long v = 0;
        if (parseInt(base, 0, 1L << 40, &v)) s.frame = v;
    }
    const std::string& path = HostGetOptions().input;
    // Absolute lines loaded directly through HostInputLoadScript take precedence over the script
    // named in the options.
    if (path.empty() || !s.script.empty()) return;
    std::string text, err;
    if (!HostReadRegularText(path, kHostInputScriptMaxBytes, &text, &err)) {
        OSReport("input: cannot read script %s: %s\n", path.c_str(), err.c_str());
        return;
    }
    if (!HostInputLoadScript(text, &err)) OSReport("input: %s: %s\n", path.c_str(), err.c_str());
    // Lines already behind us (before a reset) are not replayed.
    while (s.next < s.script.size() && s.script[s.next].frame < s.frame) ++s.next;
}

}  // namespace

// Returns a reference to the live record, so a caller holding it sees later changes; copy it to
// keep one moment's state. A port out of range yields a shared default record.
const HostPadInput& HostInputGetPad(int port) {
    static const HostPadInput none;
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return none;
    return state().pads[port];
}

// Writes only the merged state. The window's own records do not learn of it, so the next window
// event on this port overwrites the value.
void HostInputSetPad(int port, const HostPadInput& pad) {
    if (port < 0 || port >= PAD_MAX_CONTROLLERS) return;
    state().pads[port] = pad;
}

bool HostInputResetButton() { return state().resetButton; }
void HostInputSetResetButton(bool down) { state().resetButton = down; }

// Matches upper-case names exactly and returns 0 for an unknown one, which validLine takes as a
// bad line; no entry may therefore have a bit of 0.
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

// Replaces the previous script and forgets the marks counted so far, but leaves the frame number
// and the pads as they are.
bool HostInputLoadScript(const std::string& text, std::string* err) {
    InputState& s = state();
    s.script.clear();
    s.next = 0;
    s.blocks.clear();
    s.marksGiven.clear();
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    long lastFrame = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Cuts the comment off before the words are split; a line left without words is skipped
        // but still counted for messages.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::stringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        ScriptLine sl{0, {}, number};
        long frame = 0;
        std::string w;
        while (words >> w) sl.words.push_back(w);
        std::string mark;
        int occurrence = 1;
        const bool relative = !first.empty() && first[0] == '@';
        // The words are checked first, and the frame or mark prefix is parsed only when they pass.
        bool ok = validLine(sl.words) &&
                  (relative ? parseMarkPrefix(first, &mark, &occurrence, &frame) : parseInt(first, 0, 1L << 40, &frame));
        // Points into s.blocks, which push_back may move, so it is looked up afresh for each line
        // and not kept.
        MarkBlock* block = nullptr;
        if (ok && relative) {
            for (MarkBlock& b : s.blocks)
                if (b.mark == mark && b.occurrence == occurrence) block = &b;
            if (!block) {
                s.blocks.push_back(MarkBlock{mark, occurrence, {}, -1, 0});
                block = &s.blocks.back();
            }
            // Offsets must not go down within a block, because its lines run in order from a
            // cursor. After "@DM02+40" a line "@DM02+10" is refused, while a second +40 is
            // allowed.
            ok = block->lines.empty() || frame >= block->lines.back().frame;
        } else if (ok) {
            // Absolute lines follow the same rule among themselves; mark lines between them do not
            // affect lastFrame.
            ok = frame >= lastFrame;
        }
        if (!ok) {
            if (err) *err = "bad line " + std::to_string(number) + ": " + line;
            return false;
        }
        sl.frame = frame;
        if (block) {
            block->lines.push_back(std::move(sl));
        } else {
            lastFrame = frame;
            s.script.push_back(std::move(sl));
        }
    }
    return true;
}

void HostInputMark(const std::string& mark) {
    // The script must be loaded before the count is raised, since loading clears the counts and a
    // mark given before the first frame would be lost.
    startOnce();
    InputState& s = state();
    // Each occurrence starts only its own blocks: the second "DM02" sets off "@DM02:2+..." lines
    // and leaves those for the first alone.
    const int n = ++s.marksGiven[mark];
    for (MarkBlock& b : s.blocks)
        if (b.base < 0 && b.mark == mark && b.occurrence == n) b.base = s.frame;
}

// Call once per frame. Absolute lines run first, then the started blocks in the order they first
// appear in the script, so on the same frame a block's line overrides an absolute one.
void HostInputFrame() {
    startOnce();
    InputState& s = state();
    while (s.next < s.script.size() && s.script[s.next].frame <= s.frame) apply(s.script[s.next++]);
    for (MarkBlock& b : s.blocks)
        while (b.base >= 0 && b.next < b.lines.size() && b.base + b.lines[b.next].frame <= s.frame)
            apply(b.lines[b.next++]);
    // Raised after the lines have run, so a mark given between calls gets the number of the coming
    // frame. If frame 100 has just run, the base is 101 and an offset of 40 runs at frame 141.
    ++s.frame;
}

long HostInputCurrentFrame() {
    startOnce();
    return state().frame;
}

void HostInputKey(int scancode, bool down) {
    if (scancode < 0 || scancode >= kScancodes) return;
    WindowInput& w = window();
    // Remembers the previous state so that key repeat, which reports down again, does not toggle
    // the cover or change the disc a second time.
    const bool was = w.held[scancode];
    w.held[scancode] = down;
    // A scancode is expected to have one binding, as each case returns after the first match. An
    // unbound key is only recorded as held.
    for (const KeyBinding& b : kKeys) {
        if (b.scancode != scancode) continue;
        switch (b.action) {
        case KeyAction::Reset: state().resetButton = down; return;
        case KeyAction::Cover:
            if (down && !was) DVDHostDriveAction(DVDHostCoverOpen() ? "close" : "open", "");
            return;
        case KeyAction::OtherDisc:
            if (down && !was) DVDHostDriveAction("insert", "other");
            return;
        case KeyAction::WrongDisc:
            if (down && !was) DVDHostDriveAction("insert", "wrong");
            return;
        case KeyAction::Eject:
            if (down && !was) DVDHostDriveAction("eject", "");
            return;
        default:
            // The held table is already up to date here, so the pad can be rebuilt from it; this
            // path also serves the half-tilt key.
            readKeyboard();
            composePort(0);
            return;
        }
    }
}

std::string HostInputKeyboardHelp() {
    std::string h = "keys in the window (port 0, US layout positions):\n";
    // Built from the same table that drives the input, so a new binding shows up here without
    // further work.
    for (const KeyBinding& b : kKeys) {
        std::string line = std::string("  ") + b.key;
        // Pads the key label to a 16-character column; a longer label would be cut.
        line.resize(16, ' ');
        h += line + b.what + "\n";
    }
    h += "game controllers take ports 0 to 3 in the order they are plugged in: face buttons A B X Y,\n"
         "Start, D-pad, both sticks, analog triggers (clicking L or R at " + std::to_string(kHostTriggerClick) +
         " of 255), Z on the right shoulder\n";
    return h;
}

int HostInputControllerAdded() {
    WindowInput& w = window();
    // Takes the lowest port without a controller, so one freed by an unplugged controller is used
    // again first. With every port taken the result is -1, which the other controller calls
    // ignore.
    for (int port = 0; port < PAD_MAX_CONTROLLERS; ++port)
        if (!w.present[port]) {
            w.present[port] = true;
            w.controller[port] = HostPadInput{};
            w.controller[port].connected = true;
            composePort(port);
            return port;
        }
    return -1;
}

// Rebuilding the port releases whatever the controller held. Port 0 stays connected because the
// keyboard still feeds it.
void HostInputControllerRemoved(int port) {
    if (!validPort(port)) return;
    WindowInput& w = window();
    w.present[port] = false;
    w.controller[port] = HostPadInput{};
    composePort(port);
}

void HostInputControllerButton(int port, int button, bool down) {
    // Indexed by the caller's button number; 0 marks a button with no use here, so number 10 gives
    // Z and 9 is ignored. L and R are absent because they follow the analog triggers.
    static const u16 kButtons[kHostPadButtonCount] = {
        PAD_BUTTON_A, PAD_BUTTON_B, PAD_BUTTON_X, PAD_BUTTON_Y, 0, 0, PAD_BUTTON_START, 0, 0,
        0, PAD_TRIGGER_Z, PAD_BUTTON_UP, PAD_BUTTON_DOWN, PAD_BUTTON_LEFT, PAD_BUTTON_RIGHT};
    if (!validPort(port) || !window().present[port] || button < 0 || button >= kHostPadButtonCount) return;
    const u16 bit = kButtons[button];
    if (!bit) return;
    HostPadInput& c = window().controller[port];
    c.buttons = down ? u16(c.buttons | bit) : u16(c.buttons & ~bit);
    composePort(port);
}

void HostInputControllerAxis(int port, int axis, int value) {
    if (!validPort(port) || !window().present[port]) return;
    HostPadInput& c = window().controller[port];
    // Bounds the value so that the negation and the multiplication by 255 below stay well inside
    // an int.
    value = std::max(-32768, std::min(32767, value));
    // Scales to the stick byte: 16384 gives 64, and -32768 gives -128, which is clamped to -127.
    const s8 stick = clampStick(value / 256);
    // Only the positive half counts for a trigger: 32767 gives 255, 16384 gives 127, and a
    // negative value gives 0.
    const u8 trigger = u8(std::max(0, value) * 255 / 32767);
    switch (axis) {
    case kHostAxisLeftX: c.stickX = stick; break;
    // The vertical axis is turned round, since the incoming value grows downwards and the pad's
    // grows upwards; a full -32768 becomes 128 and is clamped to 127.
    case kHostAxisLeftY: c.stickY = clampStick(-value / 256); break;
    case kHostAxisRightX: c.substickX = stick; break;
    case kHostAxisRightY: c.substickY = clampStick(-value / 256); break;
    case kHostAxisTriggerLeft: c.triggerLeft = trigger; break;
    case kHostAxisTriggerRight: c.triggerRight = trigger; break;
    default: return;
    }
    composePort(port);
}

// Returns to a bare state at frame 0 with port 0 plugged in.
void HostInputReset() {
    InputState& s = state();
    window() = WindowInput{};
    s = InputState{};
    s.pads[0].connected = true;
    // Marks the start as done, so neither the script from the options nor the carried frame number
    // is read afterwards.
    s.started = true;
}

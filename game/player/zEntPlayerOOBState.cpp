#include "game/player/zEntPlayerOOBState.h"
#include "engine/serial/xserializer.h"

namespace oob_state {
// No rescue runs yet: the scene draws the player itself.
int render() { return 0; }
void fx_render() {}
}  // namespace oob_state

bool oob_state::IsPlayerInControl() { return true; }
// No rescue runs yet, so the player is always inside the level.
float oob_state::oob_timer() { return -1.0f; }

void oob_state::load_settings(xIniFile&) {}

// The rescue is not built yet: it never owns the player's frame.
void oob_state::init() {}
void oob_state::reset() {}
bool oob_state::update(xScene*, float) { return false; }
void oob_state::force_start() {}
namespace {
// The tutorial levels' shown flags; no tutorial shows yet, so none is set.
uint8_t sShown[6];
}  // namespace

void oob_state::write_persistent(xSerial& s) {
    for (uint8_t shown : sShown) s.Write_b1(shown ? 1 : 0);
}

void oob_state::read_persistent(xSerial& s) {
    for (uint8_t& shown : sShown) {
        int32_t bit = 0;
        s.Read_b1(&bit);
        shown = bit ? 1 : 0;
    }
}

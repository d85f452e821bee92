#include "game/text/ztextbox.h"

#include "engine/serial/xserializer.h"
#include "game/hud/xhud.h"

void ztalkbox::init() {}
void ztalkbox::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }
void ztalkbox::update_all(xScene&, float) {}
void ztalkbox::render_all() {}
void ztalkbox::reset_all() {}
// No conversation plays yet, so none is on screen.
ztalkbox* ztalkbox::get_active() { return nullptr; }
// Conversations are not run yet: none starts.
int32_t ztalkbox::start_talk(uint32_t, callback*, xNPC*) { return 0; }

void ztaskbox::init() {}
void ztaskbox::load(xBase& data, xDynAsset& asset, size_t) { xDynLoadBase(data, asset); }

void ztaskbox::read(xSerial& s) {
    uint8_t v = 0;
    s.Read(&v);
    state = v;
}

void ztaskbox::write(xSerial& s) { s.Write(state); }

void ztalkbox::load_settings(xIniFile&) {}

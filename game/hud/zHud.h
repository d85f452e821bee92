#pragma once
// The game HUD: health, the shiny currency, the main collectible, the second
// character's socks and the level's special items on named HUD widgets of the
// scene. A widget flies in with a shake when its number changes and leaves
// four seconds after its meter settles; everything shows while paused.

namespace zhud {
void init();
void setup();
void update(float dt);
void render();
void show();
void hide();
void destroy();
}  // namespace zhud

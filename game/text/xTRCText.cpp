// The disc-error layer's screen text (the memory-card space messages and the
// controller message), drawn with the game's fonts and markup.
#include "engine/debug/xDebug.h"
#include "engine/game_services.h"
#include "game/font/xFont.h"
#include "game/text/xTextBox.h"

namespace {

constexpr iColor_tag kYellow = {255, 230, 0, 255};
constexpr uint32_t kFontId = 1;
constexpr float kMargin = 0.1f;

// Built on the first call and then reused, so font and screen bounds are not needed before
// something is drawn.
xtextbox& messageBox() {
    static xtextbox tb = xtextbox::create(
        xfont::create(kFontId, NSCREENX(19.0f), NSCREENY(22.0f), 0.0f, kYellow, screen_bounds), screen_bounds,
        XTB_YJUSTIFY_CENTER, 0.0f, 0.0f, 0.0f, 0.0f);
    return tb;
}

}  // namespace

void xTRCDrawScreenText(const char* text, bool drawText, uint8_t backdropAlpha) {
    xtextbox& tb = messageBox();
    if (drawText) {
        // Starts from the full screen on every call, so the margins do not add up. A width of 1
        // becomes 1 - 2 * 0.1 = 0.8.
        tb.bounds = screen_bounds;
        tb.bounds.assign(tb.bounds.x + kMargin, tb.bounds.y + kMargin, tb.bounds.w - 2 * kMargin,
                         tb.bounds.h - 2 * kMargin);
        tb.set_text(text ? text : "");
        tb.render(false);
        return;
    }
    // Without text the whole screen is filled with black at backdropAlpha, which the text branch
    // ignores.
    tb.bounds = screen_bounds;
    tb.set_text("");
    render_fill_rect(tb.bounds, iColor_tag{0, 0, 0, backdropAlpha});
}

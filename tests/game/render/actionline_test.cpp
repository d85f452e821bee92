/*
 * Places one line in a slot by hand, draws it, ages it past its life and draws again, checking the
 * pixel under it both times.
 */
#include <gtest/gtest.h>

#include "game/render/zActionLine.h"
#include "tests/support/render_fixture.h"

namespace {

using renderfixture::chan;

TEST(ActionLine, LinesAgeAndDrawWhileActive) {
    zActionLineInit();
    EXPECT_EQ(sActionLineRaster, nullptr);  // no "ACTIONLINES" texture loaded
    for (auto* slot : sActionLine) EXPECT_EQ(slot, nullptr);
    _tagActionLine line = {0x1, {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, 0.5f};
    sActionLine[3] = &line;
    renderfixture::View v;
    v.begin();
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
    zActionLineRender();
    v.end();
    EXPECT_EQ(chan(v.pixel(32, 32), 0), 128);  // white at alpha 128 over black
    // The life of 0.5 survives the first 0.3 and is used up by the second, which clears the active
    // bit.
    zActionLineUpdate(0.3f);
    EXPECT_EQ(line.flags & 0x1, 1u);
    zActionLineUpdate(0.3f);
    EXPECT_EQ(line.flags & 0x1, 0u);
    v.begin();
    zActionLineRender();
    v.end();
    EXPECT_EQ(v.pixel(32, 32) & 0xFFFFFF, 0u);
    // The line is a local, so the global slot must let go of it before the test returns.
    sActionLine[3] = nullptr;
}

}  // namespace

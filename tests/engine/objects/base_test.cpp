/*
 * Checks how an xBase takes its values from an asset header, what a reset keeps, and how the
 * enabled bit passes through a save stream. Each test starts with xBaseInit, alters the flags,
 * then looks at what the reset or the load brings back.
 */
#include "engine/objects/xBase.h"
#include "engine/serial/xserializer.h"

#include <gtest/gtest.h>

namespace {

TEST(Base, InitCopiesHeaderAndValidates) {
    xBaseAsset a{0x1234, 17, 3, XBASE_ENABLED | XBASE_PERSISTENT};
    xBase b{};
    b.eventHandler = reinterpret_cast<xBaseEventCB>(1);
    xBaseInit(&b, &a);
    EXPECT_EQ(b.id, 0x1234u);
    EXPECT_EQ(b.baseType, 17);
    EXPECT_EQ(b.linkCount, 3);
    EXPECT_EQ(b.links, nullptr);
    EXPECT_TRUE(xBaseIsValid(&b));
    EXPECT_TRUE(xBaseIsEnabled(&b));
    EXPECT_EQ(b.eventHandler, reinterpret_cast<xBaseEventCB>(1));  // left to the type
}

TEST(Base, ResetKeepsShadowBitAndRestoresEnabled) {
    xBaseAsset a{1, 11, 0, XBASE_ENABLED};
    xBase b{};
    xBaseInit(&b, &a);
    b.flags |= XBASE_RECSHADOW | XBASE_CULLED;
    xBaseDisable(&b);
    xBaseReset(&b, &a);
    EXPECT_TRUE(xBaseIsEnabled(&b));
    EXPECT_TRUE(b.flags & XBASE_RECSHADOW);
    EXPECT_FALSE(b.flags & XBASE_CULLED);
    EXPECT_TRUE(xBaseIsValid(&b));
}

TEST(Base, SaveAndLoadTheEnabledBit) {
    const st_SERIAL_PERCID_SIZE none[] = {{0, 0}};
    // Earlier tests may have left startups open, so shutdown repeats until it reports none left.
    while (xSerialShutdown() > 0) {
    }
    xSerialStartup(4, none);
    xBaseAsset a{1, 11, 0, XBASE_ENABLED};
    xBase b{};
    xBaseInit(&b, &a);

    xSerial w;
    // Writer and reader must name the same client for the load to find the saved bit.
    w.setClient(0x42415345);
    xBaseSave(&b, &w);
    xBaseDisable(&b);
    xSerial r;
    r.setClient(0x42415345);
    xBaseLoad(&b, &r);
    EXPECT_TRUE(xBaseIsEnabled(&b));

    // An exhausted stream reads 0 and so disables.
    int32_t skip = 0;
    for (int i = 0; i < 3200; ++i) r.Read_b1(&skip);
    xBaseLoad(&b, &r);
    EXPECT_FALSE(xBaseIsEnabled(&b));
    xSerialShutdown();
}

}  // namespace

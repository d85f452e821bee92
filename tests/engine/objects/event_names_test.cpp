/*
 * Checks that event numbers map to their names, blank rows included, and that a number past the
 * table, such as 0xFFFF, gives an empty string.
 */
#include "engine/objects/xEvent.h"

#include <gtest/gtest.h>

namespace {

TEST(EventNames, TableRowsAndBound) {
    struct Case {
        uint32_t number;
        const char* name;
    } cases[] = {
        {0, "Unknown"},     {1, "Enable"},        {207, ""},  {261, "Unlock F001"}, {288, "      FADE OUT"},
        {503, "Fast Visible"}, {540, "Restore Options"}, {541, ""}, {0xFFFF, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(zEventName(c.number), c.name) << c.number;
    for (uint32_t i = 0; i < eEventCount; ++i) EXPECT_NE(sEventTable[i], nullptr) << i;
}

}  // namespace

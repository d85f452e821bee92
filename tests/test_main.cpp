// The main of every test program. Death tests start the program afresh for
// the dying statement instead of forking a copy of this one, which may hold
// threads (disc reads, rasterizer workers) and their locks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Checks how far one physics step moves an entity under speed limits, gravity, drag and friction.
 * Each table row makes its own world, gives the entity equal current and previous velocities, runs
 * xEntApplyPhysics once and compares the change in the frame's position. An effect needs both the
 * entity's flag and the scene's matching bit, which in these rows is 1 for gravity, 2 for drag and
 * 4 for friction.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/entity/entity_fixture.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

struct FallCase {
    const char* name;
    xVec3 vel;  // this and last frame's velocity
    uint8_t pflags;
    uint16_t sceneFlags;
    xVec3 moved;  // expected displacement in one frame
};

// The displacement of one physics step: the average of this and last
// frame's velocity, a falling entity held to 0.63 * 30 units per second on
// each axis.
class FallingSpeed : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallingSpeed, OneFrame)
{
    const FallCase& c = GetParam();
    EntityWorld w;
    TestEnt& t = w.make(1, 11, XENT_COLLTYPE_NONE, {0, 10, 0}, 0.5f);
    t.ent.pflags = c.pflags;
    t.frame.vel = c.vel;
    // Equal velocities make the average simple: 6 with drag 0.5 becomes 5.95, the average with 6
    // is 5.975, and one frame moves it about 0.0996.
    t.frame.oldvel = c.vel;
    w.scene.physicsFlags = c.sceneFlags;
    w.scene.drag = 0.5f;
    w.scene.damping = 0.25f;
    xVec3 before = t.frame.mat.pos;
    xEntApplyPhysics(&t.ent, &w.scene, kDt);
    xVec3 d = t.frame.mat.pos - before;
    EXPECT_NEAR(d.x, c.moved.x, 1e-5f) << c.name;
    EXPECT_NEAR(d.y, c.moved.y, 1e-5f) << c.name;
    EXPECT_NEAR(d.z, c.moved.z, 1e-5f) << c.name;
}

// The limit is already a distance per frame. A sideways speed of 120 would give 2 units, but is
// held to 0.315 because the entity falls.
const float kLimit = 0.63f * 30.0f / 60.0f;  // 0.315
INSTANTIATE_TEST_SUITE_P(
    Table, FallingSpeed,
    ::testing::Values(FallCase{"falls at most 0.315", {0, -100, 0}, XENT_PHYS_PHYSICS, 0, {0, -kLimit, 0}},
                      FallCase{"rises the full 1.67", {0, 100, 0}, XENT_PHYS_PHYSICS, 0, {0, 100 * kDt, 0}},
                      FallCase{"sideways while falling: 0.315 too", {120, -100, 0}, XENT_PHYS_PHYSICS, 0,
                               {kLimit, -kLimit, 0}},
                      FallCase{"slow fall unlimited", {0, -6, 0}, XENT_PHYS_PHYSICS, 0, {0, -0.1f, 0}},
                      FallCase{"gravity ignored while the scene has it off", {0, 0, 0},
                               XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY, 0, {0, 0, 0}},
                      // vel.y becomes -50/60; the average with last frame's 0 falls half of it.
                      FallCase{"gravity", {0, 0, 0}, XENT_PHYS_PHYSICS | XENT_PHYS_GRAVITY, 1,
                               {0, -50 * kDt * 0.5f * kDt, 0}},
                      FallCase{"drag", {6, 0, 0}, XENT_PHYS_DRAG, 2, {(6 * (1 - 0.5f * kDt) + 6) * 0.5f * kDt, 0, 0}},
                      FallCase{"friction", {6, 0, 0}, XENT_PHYS_FRICTION, 4,
                               {(6 * (1 - 0.25f * kDt) + 6) * 0.5f * kDt, 0, 0}},
                      FallCase{"drag off in the scene", {6, 0, 0}, XENT_PHYS_DRAG, 4, {0.1f, 0, 0}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores here, so row names must still
        // differ after the replacement.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace

/*
 * Draws a lit sphere through a two-key morph sequence at its start, middle and end, and compares
 * checksums of the three frames. The targets are made from the loaded model's own vertices, and
 * set-up must link the sequence to the model and target block before the first draw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "morph_fixture.h"
#include "tests/platform/model/model_fixture.h"

namespace {

using namespace morphtest;

// Golden frame: a lit ball half-way between a squashed and a stretched
// target (with normals), drawn through the sequence at the middle of its key.
TEST(MorphRender, HalfWayBetweenTargets)
{
    Assets assets;
    rwshapes::ShapeOptions o;
    o.segments = 10;
    o.color = {90, 200, 120, 255};
    // No recording callback here: recordDraw only notes the vertices and would leave the picture
    // empty.
    Model ball(rwshapes::makeSphere(o), false);
    morphtool::Target squash, stretch;
    const RpMorphTarget& mt = ball.geometry()->morphTargets[0];
    for (RwInt32 i = 0; i < ball.geometry()->numVertices; ++i)
    {
        const RwV3d v = mt.verts[i], n = mt.normals[i];
        squash.positions.push_back({v.x * 1.6f, v.y * 0.5f, v.z * 1.6f});
        stretch.positions.push_back({v.x * 0.6f, v.y * 1.8f, v.z * 0.6f});
        // Both targets keep the ball's own normals, so only the outline changes between frames,
        // not the normals used for lighting.
        squash.normals.push_back(n);
        stretch.normals.push_back(n);
    }
    std::vector<uint8_t> block = morphtool::WriteTargetBlock({squash, stretch});
    assets.add("ball", ball.atomic, Assets::kModel);
    assets.add("ball.mph", block.data(), uint32_t(block.size()));
    morphtool::SeqKey k0, k1;
    k0.time = 0, k0.targets[0] = 0, k0.targets[1] = 1, k0.start[0] = 1, k0.end[1] = 1;
    k1.time = 2, k1.targets[0] = 1, k1.start[0] = k1.end[0] = 1;
    std::vector<uint8_t> seq = morphtool::WriteSequence({{"ball", "ball.mph"}}, {k0, k1});
    setup(seq);

    modeltest::Camera cam(96);
    RwMatrix mat = modeltest::at(0, 0, 3.0f);
    uint32_t sums[3];
    const float times[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        cam.begin();
        // At time 1 the weights are equal, so x and z are scaled by (1.6 + 0.6) / 2 = 1.1 and y by
        // (0.5 + 1.8) / 2 = 1.15.
        xMorphRender(file(seq), &mat, times[i]);
        cam.end();
        sums[i] = cam.checksum();
        if (const char* dir = std::getenv("MODEL_TEST_DUMP"))
            cam.dump((std::string(dir) + "/morph" + std::to_string(i) + ".png").c_str());
    }
    EXPECT_NE(sums[0], sums[1]);
    EXPECT_NE(sums[1], sums[2]);
    EXPECT_EQ(sums[1], 1124031716u);
}

} // namespace

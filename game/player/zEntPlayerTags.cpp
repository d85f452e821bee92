// Fixed points on the characters' models (hands, elbows, feet, knees, the
// wand's tips, the mouth), bound once per scene to the nearest vertex and
// evaluated in the current pose by effects and melee tests.
#include "game/player/zEntPlayerInternal.h"
#include "platform/model/iModel.h"
#include "sdk/rw/rw_types.h"

namespace {
// Turns body points into positions in two stages. zEntPlayer_SetupTags clears the table and binds
// each listed point to its model, so globals.characterModel and globals.partModel must be filled
// before it runs. zEntPlayer_TagPos then evaluates a bound point with the model's current matrix.
// A point that a character does not list, or whose model was absent at setup, stays unbound, and
// the query returns false for it.
enum : uint32_t { kOnModel = 0xFF };  // the character's whole model
// Parts of the title character (indices of its part table).
enum : uint32_t { kArmL = 1, kArmR = 2, kWand = 5, kShoeL = 8, kShoeR = 9 };

struct TagDef {
    uint32_t tag;
    uint32_t part;
    float x, y, z;
};

const TagDef kWexleyTags[] = {
    {kTagWandA, kWand, -0.604f, 0.46f, 0.63f},        {kTagWandB, kWand, -0.563f, 0.427f, 0.294f},
    {kTagLeftFoot, kShoeL, 0.119f, 0.043f, -0.032f},   {kTagRightFoot, kShoeR, -0.119f, 0.043f, -0.032f},
    {kTagLeftKnee, kShoeL, 0.119f, 0.161f, 0.024f},    {kTagRightKnee, kShoeR, -0.118f, 0.161f, 0.024f},
    {kTagLeftHand, kArmL, 0.55f, 0.496f, 0.02f},       {kTagRightHand, kArmR, -0.55f, 0.496f, -0.011f},
    {kTagRightElbow, kArmR, -0.442f, 0.458f, -0.007f}, {kTagLeftElbow, kArmL, 0.43f, 0.458f, -0.004f},
    {kTagBreath, kOnModel, -0.014f, 0.546f, 0.168f},
};
const TagDef kOrlupTags[] = {
    {kTagMelee, kOnModel, 0.0f, 0.475f, 0.252f},       {kTagLeftFoot, kOnModel, 0.187f, 0.0f, -0.068f},
    {kTagRightFoot, kOnModel, -0.187f, 0.0f, -0.068f}, {kTagLeftKnee, kOnModel, 0.19f, 0.099f, -0.138f},
    {kTagRightKnee, kOnModel, -0.19f, 0.099f, -0.138f}, {kTagRightHand, kOnModel, -0.632f, 0.711f, -0.235f},
    {kTagLeftHand, kOnModel, 0.684f, 0.694f, -0.215f},  {kTagRightElbow, kOnModel, -0.475f, 0.733f, -0.269f},
    {kTagLeftElbow, kOnModel, 0.475f, 0.733f, -0.269f},
};
const TagDef kKessraTags[] = {
    {kTagLeftFoot, kOnModel, 0.159f, 0.0f, 0.045f},    {kTagRightFoot, kOnModel, -0.012f, 0.0f, 0.258f},
    {kTagLeftKnee, kOnModel, 0.129f, 0.287f, 0.089f},  {kTagRightKnee, kOnModel, -0.071f, -0.071f, 0.089f},
    {kTagRightHand, kOnModel, -0.642f, 0.747f, 0.006f}, {kTagLeftHand, kOnModel, 0.641f, 0.747f, 0.006f},
    {kTagRightElbow, kOnModel, -0.37f, 0.661f, 0.086f}, {kTagLeftElbow, kOnModel, 0.37f, 0.661f, 0.086f},
};

struct Tag {
    xModelTag tag;
    xModelInstance* model;  // null: not set up
};
// Indexed by character, then by tag value, so the tags in the tables above must be below
// kTagCount; setup does not check them.
Tag sTags[3][kTagCount];

xModelInstance* modelFor(int32_t character, uint32_t part)
{
    if (part == kOnModel) return globals.characterModel[character];
    // partModel has no character index, so a part entry suits only the character whose parts it
    // holds; the tables here use parts for the title character alone.
    return part < uint32_t(kPlayerPartCount) ? globals.partModel[part] : nullptr;
}

void setup(int32_t character, const TagDef* defs, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        Tag& t = sTags[character][defs[i].tag];
        xModelInstance* m = modelFor(character, defs[i].part);
        // The entry keeps its null model, which zEntPlayer_TagPos reads as not set up.
        if (!m || !m->data) continue;
        iModelTagSetup(&t.tag, m->data, defs[i].x, defs[i].y, defs[i].z);
        t.model = m;
    }
}
}  // namespace

void zEntPlayer_SetupTags()
{
    // Clearing first drops the model pointers of an earlier setup; otherwise a point skipped this
    // time would still refer to an old model.
    for (auto& row : sTags)
        for (Tag& t : row) t = {};
    setup(ePlayer_Wexley, kWexleyTags, sizeof kWexleyTags / sizeof kWexleyTags[0]);
    setup(ePlayer_Orlup, kOrlupTags, sizeof kOrlupTags / sizeof kOrlupTags[0]);
    setup(ePlayer_Kessra, kKessraTags, sizeof kKessraTags / sizeof kKessraTags[0]);
}

bool zEntPlayer_TagPos(int32_t character, uint32_t tag, xVec3* out)
{
    if (character < 0 || character > 2 || tag >= kTagCount || !out) return false;
    const Tag& t = sTags[character][tag];
    // The matrix is tested only here, as setup looks at the data alone. On failure out is left
    // untouched.
    if (!t.model || !t.model->data || !t.model->mat) return false;
    iModelTagEval(t.model->data, &t.tag, reinterpret_cast<RwMatrixTag*>(t.model->mat), out);
    return true;
}

#pragma once
// The base of every NPC goal: an engine goal that can ask its NPC which
// animation belongs to it at a moment (the goal spot) and start it when it
// is entered or resumed, and that takes NPC messages and collision reviews.
#include <cstdint>

#include "engine/behave/xGoal.h"

class zNPCCommon;
struct NPCMsg;

// The moments for which a goal asks its NPC for an animation.
enum en_NPC_GOAL_SPOT : int32_t {
    NPC_GSPOT_START = 32,     // on enter; the start of a loop
    NPC_GSPOT_RESUME = 33,    // on resume; the loop itself
    NPC_GSPOT_FINISH = 34,    // the end of a loop
    NPC_GSPOT_STARTALT = 35,
    NPC_GSPOT_ALTA = 36,
    NPC_GSPOT_ALTB = 37,
    NPC_GSPOT_PATROLPAUSE = 38,  // arriving at a move point
};

// autoFlags
enum : uint32_t {
    NPC_GAUTO_ON_ENTER = 0x2,
    NPC_GAUTO_ON_RESUME = 0x4,
    NPC_GAUTO_TRACK = 0x8,
};
// subclassWord: the NPC's collision review asks the goal's CollReview.
inline constexpr uint32_t NPC_GWORD_COLLREVIEW = 0x1;

// infoFlags
enum : uint16_t {
    NPC_GINFO_NOT_STARTED = 0x8,
    NPC_GINFO_LOOPCOUNT = 0x10,
    NPC_GINFO_ANIMS = 0x20,
};

class zNPCGoalCommon : public xGoal {
public:
    explicit zNPCGoalCommon(int32_t goalId) : xGoal(goalId) { autoFlags = ~uint32_t(NPC_GAUTO_TRACK); }

    void Clear() override;
    int32_t Enter(float dt, void* ctxt) override;
    int32_t Resume(float dt, void* ctxt) override;
    int32_t PreCalc(float dt, void* ctxt) override;
    // Whether the goal took the message (0 in the base).
    virtual int32_t NPCMessage(NPCMsg*) { return 0; }
    virtual int32_t CollReview(void*) { return 0; }

    // Starts the animation the NPC picks for this goal at the spot.
    uint32_t DoAutoAnim(en_NPC_GOAL_SPOT spot, int32_t forced);
    uint32_t DoExplicitAnim(uint32_t animId, int32_t forced);
    // The NPC whose brain holds the goal (null before it has one).
    zNPCCommon* NPC() const;
    // Clears the automatic animations of enter and resume.
    void NoAutoAnim() { autoFlags &= ~uint32_t(NPC_GAUTO_ON_ENTER | NPC_GAUTO_ON_RESUME); }
    bool WantsCollReview() const { return subclassWord & NPC_GWORD_COLLREVIEW; }

    uint32_t autoFlags = 0;
    uint32_t subclassWord = 0;
    uint32_t animPlayed = 0;
    uint16_t infoFlags = 0;
    uint16_t userFlag = 0;
};

// The goal as a common NPC goal when it is one (every goal the game's
// creators make is), else null.
zNPCGoalCommon* zNPCGoalCommon_Cast(xGoal* goal);

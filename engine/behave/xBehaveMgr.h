#pragma once
// The behaviour manager: the goal factory and the pool of psyches handed out
// to the NPCs of a scene.
#include <cstdint>

#include "engine/behave/xFactory.h"
#include "engine/behave/xPsyche.h"
#include "engine/util/xOrdArray.h"

struct xBase;

class xBehaveMgr : public ZyvMemData {
public:
    static constexpr int32_t kGoalRows = 250;
    static constexpr int32_t kPsyches = 250;

    void Startup(int32_t goalRows, int32_t psyches);
    void Shutdown();
    // Registers the engine's own goals.
    void RegBuiltIn();
    // A wiped psyche for the owner, or null once every psyche of the pool is
    // handed out (the caller then goes without a brain).
    xPsyche* Subscribe(xBase* owner, int32_t unused);
    void UnSubscribe(xPsyche* psyche);
    void ScenePrepare() {}
    void SceneFinish();
    void SceneReset();

    xFactory* GetFactory() const { return goalFactory; }
    int32_t Subscribed() const { return psyList.cnt; }

private:
    xFactory* goalFactory = nullptr;
    xPsyche* psyches = nullptr;
    int32_t psycheCount = 0;
    st_XORDEREDARRAY psyList{};
};

// Reference counted: the first start-up makes the manager, the last shut-down
// ends it.
void xBehaveMgr_Startup();
void xBehaveMgr_Shutdown();
xBehaveMgr* xBehaveMgr_GetSelf();
xFactory* xBehaveMgr_GoalFactory();
void xBehaveMgr_ScenePrepare();
void xBehaveMgr_SceneFinish();
void xBehaveMgr_SceneReset();

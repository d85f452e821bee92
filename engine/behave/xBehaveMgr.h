#pragma once
// The behaviour manager of the NPCs' goals.

void xBehaveMgr_Startup();

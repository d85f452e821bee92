// Watching the card the last save went to.
#include "platform/memcard/iSGInternal.h"

using namespace isg_detail;

int32_t iSGAutoSave_Monitor(st_ISGSESSION* s, int32_t) {
    // The detach callback clears the active slot when the watched card goes.
    st_ISG_MEMCARD_DATA* mc = activeCard(s);
    if (mc && !mc->damaged && iSGCheckMemoryCard(s, mc->chan) == 1) return 1;
    return 0;
}

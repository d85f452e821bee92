#include "platform/cutscene/iCutscene.h"

// No cutscene is playing yet, so there is never a block to give.
const void* iCSSoundGetData(xSndVoiceInfo*, uint32_t* size) {
    if (size) *size = 0;
    return nullptr;
}

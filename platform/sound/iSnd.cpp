#include "platform/sound/iSnd.h"

void iSndSuspend() {}

void iSndResume() {}

void iSndDIEDIEDIE() {}

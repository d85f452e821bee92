#include "platform/fmv/iFMV.h"

void iFMV::Suspend() {}

void iFMV::Resume() {}

#include "platform/file/iFile.h"

void iFileInit() {}

void iFileExit() {}

#pragma once
// Engine names of the file layer's calls.

#include "platform/file/iFile.h"

typedef tag_xFile xFile;

void xFileSetUserData(tag_xFile* file, void* userData);
int32_t xFileReadAsyncStatus(int32_t handle, int32_t* bytesDone);

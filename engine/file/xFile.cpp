/*
 * Stores a file's user data and forwards read-status queries to the platform.
 */
#include "engine/file/xFile.h"

void xFileSetUserData(tag_xFile* file, void* userData) { file->user_data = userData; }

int32_t xFileReadAsyncStatus(int32_t handle, int32_t* bytesDone) { return iFileReadAsyncStatus(handle, bytesDone); }

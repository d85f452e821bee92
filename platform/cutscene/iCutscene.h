#pragma once
// The cutscene player's platform side: the stream's reads through the
// background disc queue, its load steps, and the audio feed for the sound
// streams.
#include <cstdint>

#include "platform/file/iFile.h"

struct xCutscene;
struct xSndVoiceInfo;

// The next block of the voice's audio channel in main memory, or null.
const void* iCSSoundGetData(xSndVoiceInfo* voice, uint32_t* size);

// 1 when the package file opened.
int32_t iCSFileOpen(xCutscene* cs, const char* path);
// Fills dest with 0xDEADBEEF, marks a read pending and queues it; the
// completion moves the position on and clears the mark.
void iCSFileAsyncRead(xCutscene* cs, void* dest, uint32_t size);
// Moves the position on without reading.
void iCSFileAsyncSkip(xCutscene* cs, uint32_t size);
// Asks again for a read the full disc queue refused; the read stays
// pending until it is in.
void iCSFileRetryRead(xCutscene* cs);
// Cancels every read and closes the file.
void iCSFileClose(xCutscene* cs);
void iCSAsyncReadCB(tag_xFile* file);
// Starts the cutscene's audio channels (silent until played).
void iCSSoundSetup(xCutscene* cs);
// One step of loading; 1 once the cutscene is ready.
int32_t iCSLoadStep(xCutscene* cs);

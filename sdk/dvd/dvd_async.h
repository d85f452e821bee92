#pragma once
// Background disc reads and disc entry numbers.
//
// A read is carried out by a host worker thread; its completion callback runs
// on the game thread, and only inside DVDDeliverCompletions (called from the
// platform's service and wait loops), never in the middle of game code. Each
// delivery waits for the reads issued before it and delivers them in issue
// order; reads issued by those callbacks wait for the next delivery. Runs are
// therefore repeatable.
#include "sdk/dvd/dvd.h"

// Entry number of a disc file (-1 when it does not exist), and opening by it.
s32 DVDConvertPathToEntrynum(const char* path);
BOOL DVDFastOpen(s32 entrynum, DVDFileInfo* fileInfo);

// Queues a read of length bytes at offset into addr; the callback gets the
// byte count (bytes past the end of the file read as zeros, as in DVDRead; 0
// for a read that starts at or past the end) or a negative result. FALSE when the request is refused outright.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio);

// Cancels reads not yet delivered: each ends before these return, its block
// in DVD_STATE_CANCELED and its callback called with DVD_RESULT_CANCELED. A
// transfer already under way is waited for, so no read touches its buffer or
// its file record once these return. The callback (when given) is called once
// with 0 before returning.
BOOL DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback);
BOOL DVDCancelAllAsync(DVDCBCallback callback);

// DVD_STATE_BUSY while a read of the block is not delivered, else its last state.
s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block);

// --- host side -------------------------------------------------------------
// DVDConvertPathToEntrynum and then DVDFastOpen of its entry, with the path
// resolved once: returns the entry number (-1 when the path names nothing;
// fileInfo is not touched then) and sets *opened to what the open gave.
s32 DVDHostOpenPath(const char* path, DVDFileInfo* fileInfo, BOOL* opened);
// Runs the completion callbacks of every read issued before this call.
void DVDDeliverCompletions();
// Number of reads not yet delivered.
int DVDPendingReads();
// A read as DVDReadAsyncPrio gives it, from a caller whose memory goes on for
// `ahead` bytes past addr + length and who will ask for the bytes that
// follow in the file next, in order: the drive may move as many of those as
// lie inside the file in the same transfer. *aheadDone gets how many it moved
// when the read is delivered, before its callback (0 when it fails or is
// cancelled).
BOOL DVDHostReadAsyncAhead(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio,
                           s32 ahead, u32* aheadDone);
// A read of bytes an earlier read moved ahead to addr already: queued,
// delivered, failed or cancelled as DVDReadAsyncPrio would be, with the same
// result, but the file's bytes are not moved again.
BOOL DVDHostReadAsyncHeld(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio);
// Makes the next count reads complete with result instead of reading (tests:
// a drive failure, -1 a fatal drive error). count 0 clears it.
void DVDHostInjectReadResult(s32 result, int count);

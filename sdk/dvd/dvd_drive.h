#pragma once
// The disc drive: which disc is in it, its cover, its status and the disc
// change. On the host a disc is a folder holding an identity file; the discs
// of a set are folders side by side, and the drive can hold one of them, a
// foreign disc or none. Script lines, window keys and tests move the cover
// and the discs (DVDHostDriveAction).
#include <string>

#include "sdk/dvd/dvd.h"

// Drive states (also the states of a command block).
inline constexpr s32 DVD_STATE_WAITING = 2;
inline constexpr s32 DVD_STATE_COVER_CLOSED = 3;
inline constexpr s32 DVD_STATE_NO_DISK = 4;
inline constexpr s32 DVD_STATE_COVER_OPEN = 5;
inline constexpr s32 DVD_STATE_WRONG_DISK = 6;
inline constexpr s32 DVD_STATE_MOTOR_STOPPED = 7;
inline constexpr s32 DVD_STATE_PAUSING = 8;
inline constexpr s32 DVD_STATE_IGNORED = 9;
inline constexpr s32 DVD_STATE_RETRY = 11;

// A disc's identity, as the first 32 bytes of its identity file hold it.
struct DVDDiskID {
    char gameName[4];
    char company[2];
    u8 diskNumber;
    u8 gameVersion;
    u8 streaming;
    u8 streamingBufSize;
    u8 padding[22];
};
static_assert(sizeof(DVDDiskID) == 32);

// Name of the identity file in a disc folder.
inline constexpr const char* kDVDDiskIDFile = "discid.bin";

// Identity of the disc the drive last read (the start disc, or the new one
// once a disc change has completed).
DVDDiskID* DVDGetCurrentDiskID();
// One of the states above, 0 when ready, DVD_STATE_BUSY while a read is
// queued or running or the drive is checking a disc, DVD_STATE_FATAL_ERROR.
// Ready as long as no disc folder was ever chosen (a program without a disc).
s32 DVDGetDriveStatus();
// Asks for the disc with that identity. FALSE when refused (a change already
// under way, a fatal drive, null arguments). The block stays DVD_STATE_BUSY
// until a disc with that identity is in and the cover closed; then it ends
// (DVD_STATE_END), the disc folder becomes the new disc and the callback runs.
// TRUE when the drive has identified the disc in it as the disc it last
// accepted: the cover is closed, the check after closing it has finished and
// neither a foreign disc nor none is in the tray.
BOOL DVDCheckDisk();
BOOL DVDChangeDiskAsync(DVDCommandBlock* block, DVDDiskID* id, DVDCBCallback callback);
BOOL DVDGenerateDiskID(DVDDiskID* id, const char* game, const char* company, u8 diskNumber, u8 version);
void DVDSetAutoFatalMessaging(BOOL enable);

// --- host side -------------------------------------------------------------
// open, close, eject, insert <disc>, retry, ready, fatal (see host_input.h).
// Two more show how a drive may behave (tests): lag (the drive reports ready
// while a read or a disc change is still under way and finishes it one poll
// later) and loose (a disc change takes any disc of the same set).
void DVDHostDriveAction(const std::string& verb, const std::string& arg);
// Does that action when the drive status has been asked `polls` more times
// (tests: what the player does while a screen waits).
void DVDHostDriveActionAfterPolls(int polls, const std::string& verb, const std::string& arg);
// Reads a folder's identity file; false when it is missing or short.
bool DVDHostReadDiskID(const std::string& folder, DVDDiskID* id);
// The disc folder beside the given one whose identity is that of the same
// game set with another disc number ("" when there is none).
std::string DVDHostFindOtherDisc(const std::string& folder);
// Forgets the drive's state; it starts again from the disc folder in use.
void DVDHostDriveReset();
bool DVDHostCoverOpen();

#pragma once
// Disc identity, disc change, boot of Game.dol, the drive screens, the
// licence notice and the table of the launcher's texts.
#include <vector>

#include "sdk/dvd/dvd.h"
#include "sdk/os/os_types.h"

enum tDISC { DISC_FIRST = 5, DISC_SECOND = 10 };

struct sDISCINFO {
    char m_Game[4];
    char m_Zero1;
    char m_Maker[2];
    char m_Zero2;
    u8 m_DiscNumber;
    u8 m_Version;
};

extern tDISC gThisDisc;
extern sDISCINFO Disc1Info, Disc2Info;
extern u8 DiskErrorLanguage;
extern u32 ErrorFirstFrame;

tDISC SetRunFromDisc();
tDISC GetRunFromDisc();
// Boots the selected game; returns 0 when it cannot (and the caller goes on).
int RunDol(tDISC disc);
void SetErrorLanguage();
u8 GetErrorLanguage();
// The lines of a message, ending with an empty line.
const char* const* getMultiDiscMessage(u8 language, tDISC disc, int type);
const u8* getDisc1Cover(u8 language, u32* size);
const u8* getDisc2Cover(u8 language, u32* size);
// The licence notice at start-up: our own plain wording, for `frames` frames.
void DisplayLicenceScreen(int frames);
int DisplayErrorMessage(long);
// Reads through the drive screens; the bytes read, 0 when the read failed
// (or when a drive problem came up before the screens can be shown).
s32 DVDReadWithErrorChecking(DVDFileInfo* fileInfo, void* buffer, s32 length, s32 offset, s32 prio);
// Message type of a drive or command-block status (0: none).
int DriveStatusToMessage(s32 status);
// Set once the heap, input, graphics and font are up: from then on a drive
// problem shows its screen instead of failing the read.
void SetDriveScreensReady(bool ready);

inline constexpr int kLicenceFrames = 180;

// Message types of the drive screens shown so far, in order (tests).
const std::vector<int>& DriveScreenHistory();

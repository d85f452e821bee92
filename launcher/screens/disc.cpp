/*
 * Tracks which of the two discs is running, boots Game.dol from it or asks for the other disc, and
 * holds the player on a message while the drive has a problem. RunDol chooses between boot and
 * change; success ends in a console reset, failure returns 0 and the selection goes on. Reads poll
 * the drive and call DisplayErrorMessage until the problem is gone. SetRunFromDisc must come
 * before RunDol, because the change builds the wanted disc ID from the records filled there.
 */
#include "launcher/screens/disc.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/qlvr.h"
#include "launcher/screens/states.h"
#include "sdk/dvd/dvd_async.h"
#include "sdk/dvd/dvd_drive.h"
#include "sdk/os/os.h"
#include "sdk/os/os_font.h"
#include "sdk/os/os_reset.h"
#include "sdk/vi/vi.h"

tDISC gThisDisc = DISC_FIRST;
sDISCINFO Disc1Info, Disc2Info;
u8 DiskErrorLanguage = 0;
u32 ErrorFirstFrame = 1;

namespace {

bool sScreensReady = false;
std::vector<int> sScreenHistory;

struct ReadState {
    bool done;
    s32 result;
};
// Shared by all reads, so only one DVDReadWithErrorChecking may be under way: a second would reset
// the first one's result.
ReadState sRead;

void readDone(s32 result, DVDFileInfo*) {
    sRead.done = true;
    sRead.result = result;
}

// The file record may live on the caller's stack: once this returns no read
// of it is left to write into it.
void cancelAndWait(DVDFileInfo* fi) {
    // Status 1 is busy and 2 is waiting; any other value means the drive is finished with the
    // block.
    DVDCancelAsync(&fi->cb, nullptr);
    for (s32 st = DVDGetCommandBlockStatus(&fi->cb); st == 1 || st == 2; st = DVDGetCommandBlockStatus(&fi->cb))
        CheckForReset();
}

cGFXCONTEXT_CONSOLE* gfx() { return static_cast<cGFXCONTEXT_CONSOLE*>(pGfxContext); }

// The cleared record leaves a zero byte after the four game letters and after the two maker
// letters, so both read as C strings.
void fillInfo(sDISCINFO& info, const DVDDiskID& id, u8 number) {
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.m_Game, id.gameName, 4);
    std::memcpy(info.m_Maker, id.company, 2);
    info.m_DiscNumber = number;
    info.m_Version = id.gameVersion;
}

// The black setting reaches the video hardware only with the flush and the next retrace, so the
// wait makes sure the picture is dark before a reset follows.
void goBlack() {
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
}

// One frame of a modal screen: the given lines centred over the background.
void drawModalFrame(const char* const* lines) {
    cGFXCONTEXT_CONSOLE* g = gfx();
    g->BeginGfxTask();
    CStateBase::DrawBackground();
    PADControlMotor(gInpPad.CurrentChan, PAD_MOTOR_STOP_HARD);
    CStateBase::SetFontPipeline();
    // Counts lines up to the empty one, ten at most; a longer list draws no text. Three lines
    // start at int(0.33 * (480 - 96)) = 126 and follow at 158 and 190.
    int n = 0;
    while (n < 10 && lines[n][0] != '\0') ++n;
    if (n < 10 || lines[n][0] == '\0')
        for (int i = 0; i < n; ++i)
            CStateBase::DrawString(0, int(0.33f * float(480 - 32 * n)) + 32 * i, lines[i], true);
    g->EndGfxTask();
    g->BlitAndFlip();
}

// A modal screen opened from a state's Update runs inside LauncherFrame's begin and end of input.
// Ending first and then beginning again keeps those calls paired when the outer frame resumes.
void modalInput() {
    cINPCONTEXT* in = cINPCONTEXT::pCurrent;
    if (!in) return;
    in->EndFrameUpdate();
    in->BeginFrameUpdate();
    in->m_Stack.UpdateControllers(0, in);
    cINPCONTEXT_CONSOLE::CheckPADS();
}

constexpr s32 kMaxBootImage = 24 << 20;

// Reads Game.dol and checks the whole program image: one the boot would
// refuse must leave the player on the selection screen.
bool bootFileLooksRight(DVDFileInfo* fi) {
    // Disc reads need a buffer aligned to 32 bytes. The header is checked first so that a wrong
    // file is refused before the whole image is allocated and read.
    alignas(32) static u8 header[32];
    std::memset(header, 0, sizeof header);
    const s32 got = DVDReadWithErrorChecking(fi, header, 32, 0, 2);
    if (got != 32) {
        OSReport("launcher: Game.dol could not be read (%d bytes)\n", int(got));
        return false;
    }
    if (!OSParseBootHeader(header, 32, DVDGetLength(fi), nullptr)) {
        OSReport("launcher: Game.dol is not a program image\n");
        return false;
    }
    const s32 length = s32(DVDGetLength(fi));
    // Must come before the allocation below, which takes its size from the file.
    if (length > kMaxBootImage) {
        OSReport("launcher: Game.dol is larger than the console's memory\n");
        return false;
    }
    std::vector<u8> image(size_t(length) + 31);
    // Moves up to the next 32-byte boundary: an address 16 past one gets 16 added, an aligned one
    // gets 0. The 31 spare bytes cover the largest shift.
    u8* at = image.data() + ((32 - reinterpret_cast<uintptr_t>(image.data()) % 32) % 32);
    if (DVDReadWithErrorChecking(fi, at, length, 0, 2) != length) {
        OSReport("launcher: Game.dol could not be read\n");
        return false;
    }
    std::string why;
    if (!OSCheckBootImage(at, size_t(length), &why)) {
        OSReport("launcher: Game.dol is not a program image (%s)\n", why.c_str());
        return false;
    }
    return true;
}

int bootThisDisc() {
    DVDFileInfo fi{};
    if (!DVDOpen("Game.dol", &fi)) {
        OSReport("launcher: no Game.dol on the disc\n");
        return 0;
    }
    if (!bootFileLooksRight(&fi)) {
        DVDClose(&fi);
        return 0;
    }
    const u32 position = fi.startAddr;
    goBlack();
    // The disc position of Game.dol has to be handed over before the restart that boots it. The
    // lines after the reset run only if it returns.
    OSSetBootDol(position);
    OSResetSystem(OS_RESET_RESTART, 0, FALSE);
    DVDClose(&fi);
    return 0;
}

int changeDisc() {
    const sDISCINFO& other = gThisDisc == DISC_FIRST ? Disc2Info : Disc1Info;
    DVDDiskID id{};
    const char game[5] = {other.m_Game[0], other.m_Game[1], other.m_Game[2], other.m_Game[3], 0};
    const char maker[3] = {other.m_Maker[0], other.m_Maker[1], 0};
    DVDGenerateDiskID(&id, game, maker, other.m_DiscNumber, other.m_Version);
    const tDISC previous = gThisDisc;
    // Switched before the change is done because the drive screens choose their text by gThisDisc:
    // coming from disc 1 they must ask for disc 2. Each failure path below puts the old value
    // back.
    gThisDisc = previous == DISC_FIRST ? DISC_SECOND : DISC_FIRST;
    // Static because the drive goes on using the block after the call that queues it has returned.
    static DVDCommandBlock block;
    std::memset(&block, 0, sizeof block);
    if (!DVDChangeDiskAsync(&block, &id, nullptr)) {
        OSReport("launcher: disc change refused\n");
        gThisDisc = previous;
        return 0;
    }
    for (;;) {
        CheckForReset();
        const s32 drive = DVDGetDriveStatus();
        const int type = DriveStatusToMessage(drive);
        if (type != 0) {
            DisplayErrorMessage(0);
            continue;
        }
        const s32 state = DVDGetCommandBlockStatus(&block);
        // Both must hold: the command has ended and the drive is idle. A fatal or cancelled
        // command gives up instead.
        if (drive == 0 && state == DVD_STATE_END) break;
        if (state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_CANCELED) {
            gThisDisc = previous;
            return 0;
        }
    }
    // The change is done only when the disc asked for is the one in the drive.
    if (DVDGetCurrentDiskID()->diskNumber != other.m_DiscNumber) {
        OSReport("launcher: the disc in the drive is not the one asked for\n");
        gThisDisc = previous;
        return 0;
    }
    goBlack();
    // Reset code 1 is what LauncherStartUp tests for after the reset, so that it boots the new
    // disc without showing the selection.
    OSResetSystem(OS_RESET_HOTRESET, 1, FALSE);
    gThisDisc = previous;
    return 0;
}

}  // namespace

void SetDriveScreensReady(bool ready) { sScreensReady = ready; }

// Both records copy the codes and version of the disc in the drive and differ only in the disc
// number, 0 or 1. A number other than 1 counts as the first disc.
tDISC SetRunFromDisc() {
    const DVDDiskID* id = DVDGetCurrentDiskID();
    fillInfo(Disc1Info, *id, 0);
    fillInfo(Disc2Info, *id, 1);
    gThisDisc = id->diskNumber == 1 ? DISC_SECOND : DISC_FIRST;
    return gThisDisc;
}

tDISC GetRunFromDisc() { return gThisDisc; }

int RunDol(tDISC disc) { return disc == gThisDisc ? bootThisDisc() : changeDisc(); }

void SetErrorLanguage() { DiskErrorLanguage = OSGetLanguage(); }
u8 GetErrorLanguage() { return DiskErrorLanguage; }

const u8* getDisc1Cover(u8, u32* size) {
    if (size) *size = DISC1_COVERtga_size;
    return DISC1_COVERtga;
}

const u8* getDisc2Cover(u8, u32* size) {
    if (size) *size = DISC2_COVERtga_size;
    return DISC2_COVERtga;
}

const std::vector<int>& DriveScreenHistory() { return sScreenHistory; }

int DisplayErrorMessage(long) {
    cGFXCONTEXT_CONSOLE* g = gfx();
    const int type = DriveStatusToMessage(DVDGetDriveStatus());
    // Repeats in a row are stored once, so a caller that polls in a loop does not fill the list.
    if (sScreenHistory.empty() || sScreenHistory.back() != type) sScreenHistory.push_back(type);
    // Without graphics there is nothing to show; the caller's own loop polls the drive again.
    if (!g || !g->m_pSys) return 0;
    u64 previous = mscGetTickMicro();
    while (DriveStatusToMessage(DVDGetDriveStatus()) != 0) {
        const u64 now = mscGetTickMicro();
        CStateBase::UpdateButtons(mscFrameStep(previous, now));
        previous = now;
        drawModalFrame(getMultiDiscMessage(DiskErrorLanguage, gThisDisc, type));
        modalInput();
        // Type 5 is the fatal error, the one screen during which this loop does not poll for a
        // reset.
        if (type != 5) CheckForReset();
    }
    // SetFontPipeline left the depth test at GX_ALWAYS; it is put back before normal drawing goes
    // on.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    VIFlush();
    // The copy also clears the embedded frame buffer, so nothing of the message is left in the
    // next picture.
    if (g->m_pSys->m_pXfb[2]) GXCopyDisp(g->m_pSys->m_pXfb[2], GX_TRUE);
    GXFlush();
    return 0;
}

// Zero frames or missing graphics show nothing. The default of 180 frames lasts 3 seconds at 60
// Hz.
void DisplayLicenceScreen(int frames) {
    static const char* const kNotice[] = {"Dieses Startprogramm ist ein eigenes Werk.",
                                          "Bilder und Schrift wurden eigens erstellt.", "", ""};
    cGFXCONTEXT_CONSOLE* g = gfx();
    for (int f = 0; f < frames && g && g->m_pSys; ++f) {
        CheckForReset();
        g->BeginGfxTask();
        CStateBase::SetFontPipeline();
        for (int i = 0; i < 2; ++i) CStateBase::DrawString(0, 200 + 32 * i, kNotice[i], true);
        g->EndGfxTask();
        g->BlitAndFlip();
        ErrorFirstFrame = 0;
        modalInput();
    }
}

// Issues the read once and then polls until it ends, showing drive screens in between. With a null
// record nothing is read: it waits for the drive and returns the length when the drive is idle, 0
// otherwise.
s32 DVDReadWithErrorChecking(DVDFileInfo* fi, void* buffer, s32 length, s32 offset, s32) {
    sRead = ReadState{false, 0};
    bool issued = false;
    for (;;) {
        CheckForReset();
        if (!issued && fi) {
            cancelAndWait(fi);
            // Cleared again after the cancel, since the callback of an earlier read may have
            // marked the record as done.
            sRead = ReadState{false, 0};
            if (!DVDReadAsyncPrio(fi, buffer, length, offset, readDone, 2)) {
                OSReport("launcher: disc read refused\n");
                return 0;
            }
            issued = true;
        }
        const s32 drive = DVDGetDriveStatus();
        // A read that has ended is over, even when it ended in failure while
        // the drive shows ready: no screen could bring it back.
        if (fi && sRead.done) return sRead.result > 0 ? sRead.result : 0;
        // The drive's own problem takes precedence; the block's status is consulted only when the
        // drive has no message.
        const s32 block = fi ? DVDGetCommandBlockStatus(&fi->cb) : drive;
        const int type = DriveStatusToMessage(drive) ? DriveStatusToMessage(drive) : DriveStatusToMessage(block);
        if (type != 0) {
            // Before the screens exist a drive problem means the read cannot be done now.
            if (!sScreensReady) {
                if (fi) cancelAndWait(fi);
                return 0;
            }
            DisplayErrorMessage(0);
            continue;
        }
        if (!fi) return drive == 0 ? length : 0;
        if (block == DVD_STATE_CANCELED) return 0;
    }
}

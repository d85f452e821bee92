#include "sdk/dvd/dvd_drive.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sdk/dvd/dvd_async.h"
#include "sdk/os/os.h"

namespace {

enum class Tray { Empty, Folder, Foreign };

// Polls a drive spends checking a disc after its cover closes (or before
// reporting an opened cover when it had a problem to report).
constexpr int kCheckPolls = 2;

struct DriveState {
    bool started = false;
    bool coverOpen = false;
    Tray tray = Tray::Folder;
    std::string folder;       // disc in the tray when Tray::Folder
    DVDDiskID trayId{};       // its identity
    DVDDiskID currentId{};    // the disc the drive last accepted
    int busyPolls = 0;
    bool retry = false;
    bool fatal = false;
    bool autoFatal = false;
    bool fatalReported = false;
    // Disc change under way.
    DVDCommandBlock* change = nullptr;
    DVDDiskID wanted{};
    DVDCBCallback changeCallback = nullptr;
    bool changeOpened = false;
    // A lagging drive reports ready while its commands are still running and
    // finishes them one poll later.
    bool lag = false;
    bool lagDue = false;
    // A loose drive takes any disc of the set for a change.
    bool loose = false;
    struct Queued {
        int polls;
        std::string verb, arg;
    };
    std::vector<Queued> queued;
};

DriveState sDrive;

bool sameDisc(const DVDDiskID& a, const DVDDiskID& b) {
    return std::memcmp(a.gameName, b.gameName, 4) == 0 && std::memcmp(a.company, b.company, 2) == 0 &&
           a.diskNumber == b.diskNumber && a.gameVersion == b.gameVersion;
}

bool sameSet(const DVDDiskID& a, const DVDDiskID& b) {
    return std::memcmp(a.gameName, b.gameName, 4) == 0 && std::memcmp(a.company, b.company, 2) == 0 &&
           a.gameVersion == b.gameVersion;
}

DriveState& drive() {
    // Without a disc folder (one that does not exist was reported when it was
    // chosen) the drive holds no disc.
    if (!sDrive.started && DVDGetRootDir().empty()) sDrive.tray = Tray::Empty;
    if (!sDrive.started && !DVDGetRootDir().empty()) {
        sDrive.started = true;
        sDrive.folder = DVDGetRootDir();
        sDrive.tray = Tray::Folder;
        if (!DVDHostReadDiskID(sDrive.folder, &sDrive.trayId)) sDrive.trayId = DVDDiskID{};
        sDrive.currentId = sDrive.trayId;
    }
    return sDrive;
}

bool trayMatches(const DVDDiskID& id) {
    if (sDrive.tray != Tray::Folder) return false;
    return sDrive.loose ? sameSet(sDrive.trayId, id) : sameDisc(sDrive.trayId, id);
}

// Runs the queued actions whose poll has come, in the order they were queued.
void runQueued() {
    std::vector<DriveState::Queued> due;
    auto& q = sDrive.queued;
    for (auto it = q.begin(); it != q.end();) {
        if (--it->polls <= 0) {
            due.push_back(*it);
            it = q.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& a : due) DVDHostDriveAction(a.verb, a.arg);
}

// One poll of a lagging drive: true when it reports ready and does nothing more.
bool lagging() {
    if (!sDrive.lag) return false;
    sDrive.lagDue = !sDrive.lagDue;
    return sDrive.lagDue;
}

void finishChange() {
    DriveState& d = sDrive;
    DVDCommandBlock* block = d.change;
    DVDCBCallback cb = d.changeCallback;
    d.change = nullptr;
    d.changeCallback = nullptr;
    d.currentId = d.trayId;
    DVDSetRootDir(d.folder.c_str());
    block->state = DVD_STATE_END;
    if (cb) cb(DVD_RESULT_GOOD, block);
}

}  // namespace

DVDDiskID* DVDGetCurrentDiskID() { return &drive().currentId; }

s32 DVDGetDriveStatus() {
    // A program that never started the disc layer (a host tool) has no drive
    // to wait for.
    if (!DVDHostDiscChosen()) return 0;
    DriveState& d = drive();
    if (!d.queued.empty()) runQueued();
    if (d.fatal) {
        if (d.autoFatal && !d.fatalReported) {
            d.fatalReported = true;
            OSReport("disc drive: fatal error; switch the console off\n");
        }
        return DVD_STATE_FATAL_ERROR;
    }
    if (d.busyPolls > 0) {
        --d.busyPolls;
        return DVD_STATE_BUSY;
    }
    if (d.coverOpen) return DVD_STATE_COVER_OPEN;
    if (d.retry) return DVD_STATE_RETRY;
    if (d.change) {
        if (!d.changeOpened) return DVD_STATE_MOTOR_STOPPED;
        if (d.tray == Tray::Empty) return DVD_STATE_NO_DISK;
        if (!trayMatches(d.wanted)) return DVD_STATE_WRONG_DISK;
        if (lagging()) return 0;
        finishChange();
        return 0;
    }
    if (d.tray == Tray::Empty) return DVD_STATE_NO_DISK;
    if (d.tray == Tray::Foreign || !sameDisc(d.trayId, d.currentId)) return DVD_STATE_WRONG_DISK;
    // Busy while reads are queued or running; this poll hands the finished
    // ones to their callbacks, so polling always moves on.
    if (DVDPendingReads() > 0) {
        if (lagging()) return 0;
        DVDDeliverCompletions();
        return d.lag ? 0 : DVD_STATE_BUSY;
    }
    return 0;
}

BOOL DVDCheckDisk() {
    if (!DVDHostDiscChosen()) return TRUE;
    const DriveState& d = drive();
    if (d.fatal || d.coverOpen || d.busyPolls > 0 || d.tray != Tray::Folder) return FALSE;
    return sameDisc(d.trayId, d.currentId) ? TRUE : FALSE;
}

BOOL DVDChangeDiskAsync(DVDCommandBlock* block, DVDDiskID* id, DVDCBCallback callback) {
    DriveState& d = drive();
    if (!block || !id || d.change || d.fatal) return FALSE;
    d.change = block;
    d.wanted = *id;
    d.changeCallback = callback;
    d.changeOpened = d.coverOpen;
    block->state = DVD_STATE_BUSY;
    return TRUE;
}

BOOL DVDGenerateDiskID(DVDDiskID* id, const char* game, const char* company, u8 diskNumber, u8 version) {
    if (!id) return FALSE;
    *id = DVDDiskID{};
    if (game) std::memcpy(id->gameName, game, strnlen(game, 4));
    if (company) std::memcpy(id->company, company, strnlen(company, 2));
    id->diskNumber = diskNumber;
    id->gameVersion = version;
    return TRUE;
}

void DVDSetAutoFatalMessaging(BOOL enable) { drive().autoFatal = enable != FALSE; }

bool DVDHostReadDiskID(const std::string& folder, DVDDiskID* id) {
    std::ifstream in(std::filesystem::path(folder) / kDVDDiskIDFile, std::ios::binary);
    DVDDiskID read{};
    if (!in.read(reinterpret_cast<char*>(&read), sizeof read)) return false;
    *id = read;
    return true;
}

std::string DVDHostFindOtherDisc(const std::string& folder) {
    DVDDiskID mine{};
    if (folder.empty() || !DVDHostReadDiskID(folder, &mine)) return {};
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::weakly_canonical(folder, ec);
    const std::filesystem::path parent = self.parent_path();
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        if (!entry.is_directory(ec) || entry.path() == self) continue;
        DVDDiskID other{};
        if (!DVDHostReadDiskID(entry.path().string(), &other)) continue;
        if (sameSet(mine, other) && other.diskNumber != mine.diskNumber) {
            // Lowest name wins, so the choice does not depend on listing order.
            if (found.empty() || entry.path().string() < found) found = entry.path().string();
        }
    }
    return found;
}

void DVDHostDriveAction(const std::string& verb, const std::string& arg) {
    DriveState& d = drive();
    const bool hadProblem = !d.coverOpen && (d.tray != Tray::Folder || d.retry ||
                                             (!d.change && !sameDisc(d.trayId, d.currentId)) ||
                                             (d.change && d.changeOpened));
    if (verb == "open") {
        if (!d.coverOpen) {
            d.coverOpen = true;
            // A drive that was reporting a problem re-checks before it reports
            // the open cover, so the new state is seen as a new problem.
            d.busyPolls = hadProblem ? kCheckPolls : 0;
            if (d.change) d.changeOpened = true;
        }
    } else if (verb == "close") {
        if (d.coverOpen) {
            d.coverOpen = false;
            d.busyPolls = kCheckPolls;
        }
    } else if (verb == "eject") {
        d.tray = Tray::Empty;
        d.folder.clear();
        d.trayId = DVDDiskID{};
    } else if (verb == "insert") {
        if (arg == "wrong") {
            d.tray = Tray::Foreign;
            d.folder.clear();
            DVDGenerateDiskID(&d.trayId, "XXXX", "00", 0, 0);
        } else {
            std::string folder;
            if (arg == "other") {
                folder = DVDHostFindOtherDisc(d.tray == Tray::Folder ? d.folder : DVDGetRootDir());
            } else if (!arg.empty() && arg.find('/') == std::string::npos && arg != "." && arg != "..") {
                std::error_code ec;
                folder = (std::filesystem::weakly_canonical(DVDGetRootDir(), ec).parent_path() / arg).string();
                if (!std::filesystem::is_directory(folder, ec)) folder.clear();
            }
            if (folder.empty()) {
                OSReport("disc drive: no disc \"%s\" to insert\n", arg.c_str());
                return;
            }
            d.tray = Tray::Folder;
            d.folder = folder;
            if (!DVDHostReadDiskID(folder, &d.trayId)) d.trayId = DVDDiskID{};
        }
        if (!d.coverOpen) d.busyPolls = kCheckPolls;
        if (d.change) d.changeOpened = true;
    } else if (verb == "retry") {
        d.retry = true;
    } else if (verb == "ready") {
        d.retry = false;
    } else if (verb == "fatal") {
        d.fatal = true;
    } else if (verb == "lag") {
        d.lag = true;
        d.lagDue = false;
    } else if (verb == "loose") {
        d.loose = true;
    } else {
        OSReport("disc drive: unknown action \"%s\"\n", verb.c_str());
    }
}

void DVDHostDriveReset() { sDrive = DriveState{}; }

void DVDHostDriveActionAfterPolls(int polls, const std::string& verb, const std::string& arg) {
    drive().queued.push_back({polls, verb, arg});
}

bool DVDHostCoverOpen() { return drive().coverOpen; }

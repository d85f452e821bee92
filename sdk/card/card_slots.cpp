// Card slots: what each holds, mounting, checks, free space and formatting.
#include "sdk/card/card.h"
#include "sdk/card/card_host.h"
#include "sdk/card/card_internal.h"
#include "sdk/host/host_data_dir.h"
#include "sdk/host/host_options.h"
#include "sdk/host/host_quit.h"
#include "sdk/os/os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace card_detail {

// Closing the descriptor releases the lock, so the one held so far is let go before the other is
// taken over. Without the self test, a self-move would close the descriptor it should keep.
ImageLock& ImageLock::operator=(ImageLock&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

ImageLock::~ImageLock() {
    if (fd_ >= 0) ::close(fd_);
}

// Built on first use, so the state is ready whatever order the program's globals start in.
Library& lib() {
    static Library l;
    return l;
}

bool validChan(int32_t chan) { return chan >= 0 && chan < CARD_SLOTS; }

// The hook runs before the slot is read, so the same call already sees a card it pulls or inserts.
// The busy count drops by one for each call on a valid channel: after CARDHostSetBusy(0, 2), two
// calls answer busy and the third goes through. A bad channel answers false and is left to the
// caller to report.
bool enter(int32_t chan, const char* call) {
    Library& l = lib();
    if (l.hook) l.hook(chan, call);
    if (!validChan(chan)) return false;
    Slot& s = l.slots[chan];
    if (s.busyCalls > 0) {
        --s.busyCalls;
        return true;
    }
    return false;
}

// True means there is nothing left to write, which includes an unchanged card and one held in
// memory.
bool commit(Slot& slot) {
    Card& c = slot.card;
    if (!c.dirty) return true;
    c.dirty = false;
    if (c.path.empty()) return true;
    std::string why;
    if (cardImageSaveFile(c.path, c.image, why)) return true;
    OSReport("card image %s: %s\n", c.path.c_str(), why.c_str());
    return false;
}

uint32_t now() {
    Library& l = lib();
    if (l.clock) return l.clock();
    OSTime ticks = OSGetTime();  // counts from 2000-01-01, as file times do
    // A clock not past its starting point gives 0, since casting a negative count would yield a
    // huge time.
    return ticks > 0 ? uint32_t(ticks / OS_TIMER_CLOCK) : 0;
}

// Writes result on failure only, so callers set it to CARD_READY beforehand. The order of the
// tests picks the answer when several apply: failing before broken, broken before a foreign
// encoding. CARDGetEncoding depends on the encoding being tested last.
Card* usableCard(int32_t chan, int32_t& result) {
    if (!validChan(chan)) {
        result = CARD_BAD_ARGUMENT;
        return nullptr;
    }
    Slot& s = lib().slots[chan];
    if (s.kind == SlotKind::Device) {
        result = CARD_WRONG_DEVICE;
        return nullptr;
    }
    if (s.kind == SlotKind::Empty || !s.mounted) {
        result = CARD_NO_CARD;
        return nullptr;
    }
    Card& c = s.card;
    if (c.image.failing) result = CARD_IO_ERROR;
    else if (c.broken || !c.image.formatted) result = CARD_BROKEN;
    else if (c.image.encoding != 0) result = CARD_ENCODING;
    else return &c;
    return nullptr;
}

}  // namespace card_detail

using namespace card_detail;

namespace {

// Drops a running transfer without calling its callback. Bytes already moved stay in the file's
// data, and with no transfer running the slot's result is left alone.
void abortTransfer(Slot& s, int32_t result) {
    if (!s.xfer.active) return;
    s.xfer = Transfer{};
    s.result = result;
}

// A slot's readiness for calls that need a card but not a mount.
int32_t presence(const Slot& s) {
    if (s.kind == SlotKind::Empty) return CARD_NO_CARD;
    if (s.kind == SlotKind::Device) return CARD_WRONG_DEVICE;
    return CARD_READY;
}

// The image is replaced by a rename at every write, so the lock lives on a
// companion file beside it that stays put.
enum class LockResult { Held, InUse, Failed };
// O_NONBLOCK keeps open from hanging on a pipe of that name, and LOCK_NB turns a taken lock into
// an answer instead of a wait. Such a lock belongs to the open file, not the process, so naming
// one image for both slots counts as in use too.
LockResult lockImage(const std::string& path, ImageLock& lock) {
    const std::string name = path + ".lock";
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? LockResult::InUse : LockResult::Failed;
    }
    lock = ImageLock(fd);
    return LockResult::Held;
}

// Keeps the image a format is about to overwrite when it may hold files:
// FILE.bak, else FILE.bak2, FILE.bak3 ... so no earlier copy is replaced.
void backUpBeforeFormat(const Card& c) {
    if (c.path.empty() || ::access(c.path.c_str(), F_OK) != 0) return;
    // A broken card lists no files here although its image may still hold some, so it counts as
    // holding them.
    bool heldFiles = c.broken;
    for (const auto& f : c.image.files) heldFiles = heldFiles || f.has_value();
    if (!heldFiles) return;
    std::error_code ec;
    // With FILE.bak present, the second round tries FILE.bak2. A copy that fails ends the search,
    // and the format goes ahead after the report below.
    for (int n = 1; n < 1000; ++n) {
        const std::string copy = c.path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        if (std::filesystem::exists(copy, ec)) continue;
        if (std::filesystem::copy_file(c.path, copy, ec)) {
            OSReport("card image %s: kept as %s before the format\n", c.path.c_str(), copy.c_str());
            return;
        }
        break;
    }
    OSReport("card image %s: no backup copy could be made before the format\n", c.path.c_str());
}

// Removing the old card first saves it, keeps it as the pulled one and fires its detach callback
// before the new card appears. The slot ends up unmounted, so the program must mount again.
void place(int chan, Card card) {
    CARDHostRemove(chan);
    lib().configured = true;
    Slot& s = lib().slots[chan];
    s.kind = SlotKind::Card;
    s.card = std::move(card);
    s.result = CARD_READY;
    s.xferred = 0;
}

}  // namespace

// ---- host controls ----

void CARDHostReset() {
    Library& l = lib();
    l.hook = nullptr;
    for (int i = 0; i < CARD_SLOTS; ++i) {
        // Replacing the slot drops its card and lock, so pending changes are saved first. Detach
        // callbacks do not run.
        commit(l.slots[i]);
        l.slots[i] = Slot{};
    }
    l.clock = nullptr;
    // Empty slots count as a choice, so a later CARDInit does not fill them from the options.
    l.configured = true;
    std::memcpy(l.gameCode, "XZVN", 4);
    std::memcpy(l.makerCode, "ZQ", 2);
}

// Locks before looking at the file, so a program that honours the lock cannot change it between
// the check and the load. True does not promise a card: an image in use elsewhere leaves the slot
// empty and still answers true.
bool CARDHostInsertFile(int chan, const std::string& path, const std::string& state) {
    if (!validChan(chan) || path.empty()) return false;
    Card c;
    c.path = path;
    std::error_code ec;
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular) {
        // Saving renames a new image over the name: never over a folder or a
        // device (nor is a lock file made beside one).
        OSReport("card image %s is not a file\n", path.c_str());
        return false;
    }
    switch (lockImage(path, c.lock)) {
    case LockResult::Held: break;
    case LockResult::InUse:
        // Another program has this card: this one neither reads nor writes it.
        OSReport("card image %s: in use by another program; the slot holds no card\n", path.c_str());
        CARDHostRemove(chan);
        lib().configured = true;
        return true;
    // Going on without a lock keeps a card usable where the lock file cannot be made, such as in a
    // read-only folder.
    case LockResult::Failed:
        OSReport("card image %s: cannot be locked (%s)\n", path.c_str(), std::strerror(errno));
        break;
    }
    if (::access(path.c_str(), F_OK) != 0) {
        // An unknown state is refused before the slot is touched, and the lock is released as c
        // goes out of scope.
        if (!cardImageForState(state, c.image)) return false;
    } else {
        std::string why;
        if (!cardImageLoadFile(path, c.image, why)) {
            OSReport("card image %s: %s; the card reads as broken\n", path.c_str(), why.c_str());
            // The broken card gets the default 64 blocks of 8192 bytes, the geometry a later
            // format keeps.
            c.image = CardImage{};
            c.broken = true;
        }
        for (int n : c.image.damagedFiles)
            OSReport("card image %s: file \"%s\" is damaged; the other files are kept\n", path.c_str(),
                     c.image.files[n]->stat.fileName);
    }
    place(chan, std::move(c));
    return true;
}

// Works on a copy, so what the program changes does not reach the caller's image.
void CARDHostInsertImage(int chan, const CardImage& image) {
    if (!validChan(chan)) return;
    Card c;
    c.image = image;
    place(chan, std::move(c));
}

void CARDHostInsertDevice(int chan) {
    if (!validChan(chan)) return;
    CARDHostRemove(chan);
    lib().configured = true;
    lib().slots[chan].kind = SlotKind::Device;
}

// The card is saved while its lock is still held and unlocked only after that. Taking out a device
// leaves the last pulled card as it was.
void CARDHostRemove(int chan) {
    if (!validChan(chan)) return;
    Slot& s = lib().slots[chan];
    if (s.kind == SlotKind::Empty) return;
    abortTransfer(s, CARD_NO_CARD);
    if (s.kind == SlotKind::Card) {
        commit(s);
        s.pulled = std::move(s.card);
        s.pulled.lock = ImageLock{};  // out of the slot, the card is free for others
        s.hasPulled = true;
        s.card = Card{};
    }
    s.kind = SlotKind::Empty;
    s.result = CARD_NO_CARD;
    // Picked up before the fields are cleared and called after, so the callback sees an empty,
    // unmounted slot and may insert another card itself.
    CARDCallback detach = s.mounted ? s.detach : nullptr;
    s.mounted = false;
    s.detach = nullptr;
    if (detach) detach(chan, CARD_NO_CARD);
}

bool CARDHostReinsert(int chan) {
    if (!validChan(chan)) return false;
    Slot& s = lib().slots[chan];
    if (!s.hasPulled) return false;
    // Moved out first, because place removes the present card and that overwrites pulled.
    Card c = std::move(s.pulled);
    s.hasPulled = false;
    // Another program may have used the card meanwhile: read it again.
    if (!c.path.empty() && ::access(c.path.c_str(), F_OK) == 0) return CARDHostInsertFile(chan, c.path);
    // From here on the content comes from memory: the card had no image file, or the file is gone.
    if (!c.path.empty() && lockImage(c.path, c.lock) == LockResult::InUse) {
        OSReport("card image %s: in use by another program; the slot holds no card\n", c.path.c_str());
        return true;
    }
    place(chan, std::move(c));
    return true;
}

// Points at the slot's own storage, so what it shows changes with later calls.
const CardImage* CARDHostImage(int chan) {
    if (!validChan(chan)) return nullptr;
    Slot& s = lib().slots[chan];
    if (s.kind == SlotKind::Card) return &s.card.image;
    return s.hasPulled ? &s.pulled.image : nullptr;
}

// Replaces the count instead of adding to it.
void CARDHostSetBusy(int chan, int calls) {
    if (validChan(chan)) lib().slots[chan].busyCalls = calls;
}

void CARDHostSetCallHook(std::function<void(int, const char*)> hook) { lib().hook = std::move(hook); }

void CARDHostSetOwner(const char gameCode[4], const char makerCode[2]) {
    std::memcpy(lib().gameCode, gameCode, 4);
    std::memcpy(lib().makerCode, makerCode, 2);
}

void CARDHostSetClock(std::function<uint32_t()> clock) { lib().clock = std::move(clock); }

bool cardImageForState(const std::string& state, CardImage& out) {
    CardImage img;
    if (state == "card") {
    } else if (state == "unformatted") {
        img.formatted = false;
    } else if (state == "damaged") {
        img.failing = true;
    } else if (state == "foreign") {
        img.encoding = 1;
    } else if (state == "bigsector") {
        // These 32 sectors hold the same 524288 bytes as the default 64 of 8192.
        img.sectorSize = 16384;
        img.blockCount = 32;
    } else if (state == "full") {
        CardImageFile f;
        std::snprintf(f.stat.fileName, CARD_NAME_MAX, "%s", "other-program-data");
        std::memcpy(f.stat.gameCode, "QQQQ", 4);
        std::memcpy(f.stat.makerCode, "00", 2);
        f.stat.iconOffset = CARD_NO_OFFSET;
        f.stat.commentOffset = CARD_NO_OFFSET;
        // One file takes all 64 blocks, 524288 bytes, so blocksFree is 0.
        f.data.assign(size_t(img.blockCount) * img.sectorSize, 0);
        f.stat.length = uint32_t(f.data.size());
        img.files[0] = std::move(f);
    } else {
        return false;
    }
    out = std::move(img);
    return true;
}

bool CARDHostConfigure(int chan, const std::string& choice, std::string& why) {
    if (!validChan(chan)) {
        why = "no such card slot";
        return false;
    }
    if (choice == "none") {
        CARDHostRemove(chan);
        lib().configured = true;
        return true;
    }
    if (choice == "device") {
        CARDHostInsertDevice(chan);
        return true;
    }
    std::string state = "card", path = choice;
    size_t colon = choice.find(':');
    CardImage probe;
    // The part before the first colon counts as a state only if it names one: full:a.img gives
    // state full and file a.img, while x:a.img is taken whole as a path. The probe image serves
    // just this test.
    if (colon != std::string::npos && cardImageForState(choice.substr(0, colon), probe)) {
        state = choice.substr(0, colon);
        path = choice.substr(colon + 1);
    }
    if (path.empty()) {
        why = "no card image file given";
        return false;
    }
    if (!CARDHostInsertFile(chan, path, state)) {
        why = "cannot use card image " + path;
        return false;
    }
    return true;
}

// ---- card calls ----

namespace {

// A card write under way (a transfer the caller still polls) finishes
// before the program's clean end.
bool transferUnderWay() {
    for (const Slot& s : lib().slots)
        if (s.xfer.active) return true;
    return false;
}

void configureFromOptions() {
    const HostOptions& o = HostGetOptions();
    const std::string* choices[CARD_SLOTS] = {&o.cardA, &o.cardB};
    for (int chan = 0; chan < CARD_SLOTS; ++chan) {
        // Slot A defaults to the image in the user's data folder; slot B is
        // empty unless a card is named.
        std::string choice = !choices[chan]->empty() ? *choices[chan] : chan == 0 ? HostDefaultCardImage() : "";
        std::string why;
        if (!choice.empty() && !CARDHostConfigure(chan, choice, why))
            OSReport("card slot %c: %s\n", 'A' + chan, why.c_str());
    }
}

}  // namespace

void CARDInit() {
    HostAddQuitGuard(transferUnderWay);
    // Slots chosen by a test win over the options, and a second CARDInit does not insert the cards
    // again. Cards and mounts stay as they are.
    if (!lib().configured) configureFromOptions();
    lib().configured = true;
    for (Slot& s : lib().slots) {
        s.busyCalls = 0;
        s.result = CARD_READY;
    }
}

int32_t CARDProbeEx(int32_t chan, int32_t* memSize, int32_t* sectorSize) {
    if (enter(chan, "CARDProbeEx")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    if (r != CARD_READY) return r;
    const CardImage& img = s.card.image;
    // The size is in megabits, rounded down: the default 64 blocks give 69 * 8192 * 8 = 4521984
    // bits, and dividing by 1048576 leaves 4.
    if (memSize) memSize[0] = int32_t(uint64_t(img.blockCount + 5) * img.sectorSize * 8 / (1024 * 1024));
    if (sectorSize) sectorSize[0] = int32_t(img.sectorSize);
    return CARD_READY;
}

// The slot is marked mounted before the card's state is judged, so a broken, unformatted or
// foreign card answers with an error yet stays mounted. CARDFormat needs that, as it refuses an
// unmounted slot. The work area is tested for null and not used otherwise.
int32_t CARDMount(int32_t chan, void* workArea, CARDCallback detachCallback) {
    if (enter(chan, "CARDMount")) return CARD_BUSY;
    if (!validChan(chan) || !workArea) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    if (r != CARD_READY) return r;
    s.mounted = true;
    s.detach = detachCallback;
    const Card& c = s.card;
    if (c.image.failing) return CARD_READY;  // the directory reads; file access fails later
    if (c.broken || !c.image.formatted) return CARD_BROKEN;
    if (c.image.encoding != 0) return CARD_ENCODING;
    return CARD_READY;
}

// The cleanup runs even with no card present, and presence's code is returned after it. Sectors
// already moved by a stopped write are saved by the commit.
int32_t CARDUnmount(int32_t chan) {
    if (enter(chan, "CARDUnmount")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    abortTransfer(s, CARD_NO_CARD);
    bool written = commit(s);
    s.mounted = false;
    s.detach = nullptr;
    if (r != CARD_READY) return r;
    return written ? CARD_READY : CARD_IO_ERROR;
}

// Answers from the card's state alone; the byte count is zero because nothing is transferred.
int32_t CARDCheckEx(int32_t chan, int32_t* xferBytes) {
    if (enter(chan, "CARDCheckEx")) return CARD_BUSY;
    if (xferBytes) *xferBytes = 0;
    int32_t r = CARD_READY;
    usableCard(chan, r);
    return r;
}

int32_t CARDGetEncoding(int32_t chan, uint16_t* encoding) {
    if (enter(chan, "CARDGetEncoding")) return CARD_BUSY;
    int32_t r = CARD_READY;
    // CARD_ENCODING passes because a foreign card's encoding can be read too. usableCard gives
    // that code only after the channel, mount and format tests, so the slot access below is valid.
    if (!usableCard(chan, r) && r != CARD_ENCODING) return r;
    if (encoding) *encoding = lib().slots[chan].card.image.encoding;
    return CARD_READY;
}

// Needs a mount but not a usable card, so an unformatted one still tells its sector size.
int32_t CARDGetSectorSize(int32_t chan, uint32_t* size) {
    if (enter(chan, "CARDGetSectorSize")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    if (r != CARD_READY) return r;
    if (!s.mounted) return CARD_NO_CARD;
    if (size) *size = s.card.image.sectorSize;
    return CARD_READY;
}

int32_t CARDFreeBlocks(int32_t chan, int32_t* bytesFree, int32_t* filesFree) {
    if (enter(chan, "CARDFreeBlocks")) return CARD_BUSY;
    int32_t r = CARD_READY;
    Card* c = usableCard(chan, r);
    if (!c) return r;
    // The largest geometry allowed, 4096 * 65536 = 268435456 bytes, fits the signed result.
    if (bytesFree) *bytesFree = int32_t(c->image.blocksFree() * c->image.sectorSize);
    if (filesFree) *filesFree = c->image.filesFree();
    return CARD_READY;
}

// Tests the mount itself instead of asking usableCard, which would turn away the unformatted,
// broken and foreign cards a format can put right.
int32_t CARDFormat(int32_t chan) {
    if (enter(chan, "CARDFormat")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    if (r != CARD_READY) return r;
    if (!s.mounted) return CARD_NO_CARD;
    if (s.card.image.failing) return CARD_IO_ERROR;
    // Ended first because the format removes the file the transfer refers to.
    abortTransfer(s, CARD_READY);
    return formatNow(s);
}

// Records the request and leaves the old content in place. CARD_READY means accepted; the slot's
// result stays busy until polling has brought stepFormat to its end.
int32_t CARDFormatAsync(int32_t chan, CARDCallback callback) {
    if (enter(chan, "CARDFormatAsync")) return CARD_BUSY;
    if (!validChan(chan)) return CARD_BAD_ARGUMENT;
    Slot& s = lib().slots[chan];
    int32_t r = presence(s);
    if (r != CARD_READY) return r;
    if (!s.mounted) return CARD_NO_CARD;
    if (s.card.image.failing) return CARD_IO_ERROR;
    abortTransfer(s, CARD_READY);
    s.formatting = true;
    s.formatDone = 0;
    s.formatCallback = callback;
    s.result = CARD_BUSY;
    return CARD_READY;
}

namespace card_detail {

// Keeps the sector size and block count and takes defaults for the rest, so the card comes out
// formatted, empty and with encoding 0. The backup must come first, as it consults the old file
// list and copies the image that commit then replaces.
int32_t formatNow(Slot& s) {
    backUpBeforeFormat(s.card);
    CardImage fresh;
    fresh.sectorSize = s.card.image.sectorSize;
    fresh.blockCount = s.card.image.blockCount;
    s.card.image = fresh;
    s.card.broken = false;
    s.card.dirty = true;
    return commit(s) ? CARD_READY : CARD_IO_ERROR;
}

// The steps before the last only count progress; the card changes all at once in formatNow, so
// pulling it earlier leaves its files whole.
void stepFormat(int32_t chan, Slot& s) {
    const int32_t unit = int32_t(s.card.image.sectorSize ? s.card.image.sectorSize : 8192);
    s.formatDone += unit;
    s.xferred += unit;
    if (s.formatDone < int32_t(CARD_WORK_AREA_SIZE)) return;
    s.formatting = false;
    s.result = formatNow(s);
    // Taken and cleared before the call, so a callback that starts another format does not have
    // its new callback wiped.
    CARDCallback cb = s.formatCallback;
    s.formatCallback = nullptr;
    if (cb) cb(chan, s.result);
}

}  // namespace card_detail

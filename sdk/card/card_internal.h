// State shared by the card library's source files.
#pragma once

#include "sdk/card/card_image.h"

#include <functional>
#include <string>

namespace card_detail {

enum class SlotKind { Empty, Device, Card };

struct Transfer {
    bool active = false;
    bool write = false;
    int fileNo = -1;
    uint8_t* dst = nullptr;
    const uint8_t* src = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
    uint32_t done = 0;
    CARDCallback callback = nullptr;
};

// The advisory lock a program holds on a card image while the card is in
// one of its slots; moving it moves the lock, destroying it releases it.
class ImageLock {
public:
    ImageLock() = default;
    explicit ImageLock(int fd) : fd_(fd) {}
    ImageLock(ImageLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    ImageLock& operator=(ImageLock&& o) noexcept;
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    ~ImageLock();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct Card {
    CardImage image;
    bool broken = false;  // image missing its format or unreadable
    std::string path;     // empty: held in memory only
    bool dirty = false;
    ImageLock lock;       // held while the card is in a slot
};

struct Slot {
    SlotKind kind = SlotKind::Empty;
    Card card;
    bool hasPulled = false;
    Card pulled;          // the card last taken out
    bool mounted = false;
    CARDCallback detach = nullptr;
    int32_t result = CARD_READY;
    int32_t xferred = 0;
    Transfer xfer;
    int busyCalls = 0;
    // An asynchronous format: the bytes it has written so far, moved on a
    // sector at each result poll until the work area's worth is done.
    bool formatting = false;
    int32_t formatDone = 0;
    CARDCallback formatCallback = nullptr;
};
// Formats the slot's mounted card at once (CARDFormat and the end of an
// asynchronous format).
int32_t formatNow(Slot& s);
// Moves an asynchronous format on by one step.
void stepFormat(int32_t chan, Slot& s);

struct Library {
    Slot slots[CARD_SLOTS];
    std::function<void(int, const char*)> hook;
    std::function<uint32_t()> clock;
    bool configured = false;  // slots chosen by a test or the options
    char gameCode[4] = {'X', 'Z', 'V', 'N'};
    char makerCode[2] = {'Z', 'Q'};
};

Library& lib();
bool validChan(int32_t chan);
// Runs the call hook, then answers true when the call must report busy.
bool enter(int32_t chan, const char* call);
// Writes a changed file-backed card to its image; false when the host
// refused the write.
bool commit(Slot& slot);
uint32_t now();
// The slot's card when it is mounted and usable for file calls; otherwise
// `result` receives the code to answer with.
Card* usableCard(int32_t chan, int32_t& result);

}  // namespace card_detail

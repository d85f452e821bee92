#include "sdk/dvd/dvd_async.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Command {
    DVDFileInfo* info;
    u8* addr;
    s32 length;
    s32 offset;
    u32 fileLength;
    int fd;
    DVDCallback callback;
    void* userData;          // the block's user data when the read was issued
    u64 seq;
    s32 injected;            // non-zero: complete with this instead of reading
    s32 ahead;               // bytes of the caller's memory past the read it may fill too
    u32* aheadDone;          // where delivery reports how many of those it filled
    u32 aheadGot;
    bool held;               // the bytes are in place already: move none
    std::atomic<bool> canceled{false};
    std::atomic<bool> done{false};
    s32 result = 0;
};

// Waiting for a read the worker is in the middle of spins briefly before
// sleeping; it is a matter of microseconds.
constexpr auto kSpin = std::chrono::microseconds(50);
constexpr auto kDoze = std::chrono::microseconds(500);
constexpr int kIdleLooks = 200; // 0.1 s without reads


class Drive {
public:
    ~Drive() {
        {
            std::lock_guard<std::mutex> g(mu_);
            stop_ = true;
        }
        workCv_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    BOOL Submit(DVDFileInfo* info, void* addr, s32 length, s32 offset, DVDCallback cb, s32 ahead = 0,
                u32* aheadDone = nullptr, bool held = false) {
        Command* cmd = Fresh();
        cmd->ahead = ahead;
        cmd->aheadDone = aheadDone;
        cmd->aheadGot = 0;
        cmd->held = held;
        cmd->info = info;
        cmd->addr = static_cast<u8*>(addr);
        cmd->length = length;
        cmd->offset = offset;
        cmd->fileLength = info->length;
        cmd->fd = info->hostFd;
        cmd->callback = cb;
        cmd->userData = info->cb.userData;
        cmd->seq = nextSeq_++;
        if (injectCount_ > 0) {
            cmd->injected = injectResult_;
            if (--injectCount_ == 0) injectResult_ = 0;
        } else {
            cmd->injected = 0;
        }
        info->cb.state = DVD_STATE_BUSY;
        info->cb.addr = addr;
        info->cb.length = u32(length);
        info->cb.offset = u32(offset);
        info->cb.transferredSize = 0;
        inFlight_.push_back(cmd);
        if (held && !cmd->injected && cmd->fd >= 0 && cmd->addr && length >= 0 && offset >= 0 &&
            u32(offset) < cmd->fileLength && u32(length) <= cmd->fileLength - u32(offset)) {
            // Its bytes are in place and it writes none: it is over already,
            // with the result the worker would give it, and waits only for
            // its delivery. The worker and its lock are left out of it.
            cmd->result = length;
            cmd->done.store(true, std::memory_order_release);
            return TRUE;
        }
        bool wake;
        {
            std::lock_guard<std::mutex> g(mu_);
            if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
            work_.push_back(cmd);
            wake = workerAsleep_;
        }
        // A worker that is only dozing looks again by itself; waking costs a
        // system call per read, which a chunked read would pay thousands of times.
        if (wake) workCv_.notify_one();
        return TRUE;
    }

    void Deliver() {
        const u64 limit = nextSeq_;
        while (!inFlight_.empty() && inFlight_.front()->seq < limit) {
            Command* cmd = inFlight_.front();
            WaitDone(cmd);
            inFlight_.pop_front();
            const s32 result = cmd->canceled ? DVD_RESULT_CANCELED : cmd->result;
            DVDFileInfo* info = cmd->info;
            info->cb.state = result >= 0 ? DVD_STATE_END : (result == DVD_RESULT_CANCELED ? DVD_STATE_CANCELED : DVD_STATE_FATAL_ERROR);
            if (result >= 0) info->cb.transferredSize = u32(result);
            // Several reads of one file may be under way; each callback sees
            // the user data its own read was issued with.
            info->cb.userData = cmd->userData;
            if (cmd->aheadDone) *cmd->aheadDone = result >= 0 ? cmd->aheadGot : 0;
            if (cmd->callback) cmd->callback(result, info);
            free_.push_back(cmd);
        }
    }

    void Cancel(const DVDCommandBlock* block) {
        for (auto& cmd : inFlight_) {
            if (block && &cmd->info->cb != block) continue;
            cmd->canceled = true;
        }
        // The worker skips canceled reads it has not started; wait out the one
        // it may be in the middle of.
        for (auto& cmd : inFlight_) {
            if (block && &cmd->info->cb != block) continue;
            WaitDone(cmd);
        }
        // Then they end here and now: the file record may be gone by the next
        // delivery, and nothing may write into it after the cancel.
        std::vector<Command*> ended;
        for (auto it = inFlight_.begin(); it != inFlight_.end();) {
            if ((*it)->canceled) {
                ended.push_back(*it);
                it = inFlight_.erase(it);
            } else {
                ++it;
            }
        }
        for (Command* cmd : ended) {
            DVDFileInfo* info = cmd->info;
            info->cb.state = DVD_STATE_CANCELED;
            info->cb.userData = cmd->userData;
            if (cmd->aheadDone) *cmd->aheadDone = 0;
            if (cmd->callback) cmd->callback(DVD_RESULT_CANCELED, info);
            free_.push_back(cmd);
        }
    }

    int Pending() const { return int(inFlight_.size()); }

    void Inject(s32 result, int count) {
        injectResult_ = count > 0 ? result : 0;
        injectCount_ = count > 0 ? count : 0;
    }

private:
    std::mutex mu_;
    std::condition_variable workCv_, doneCv_;
    // Every command ever made, at fixed addresses (game thread only). A long
    // read issues thousands, so delivered ones are taken again: once a read
    // is delivered neither thread touches its command.
    std::deque<Command> pool_;
    std::vector<Command*> free_;
    std::deque<Command*> work_;     // shared with the worker
    bool workerAsleep_ = false;
    bool stop_ = false;
    std::thread worker_;
    std::deque<Command*> inFlight_; // game thread only
    u64 nextSeq_ = 1;

    Command* Fresh() {
        if (free_.empty()) return &pool_.emplace_back();
        Command* cmd = free_.back();
        free_.pop_back();
        cmd->canceled.store(false, std::memory_order_relaxed);
        cmd->done.store(false, std::memory_order_relaxed);
        cmd->result = 0;
        return cmd;
    }
    s32 injectResult_ = 0;
    int injectCount_ = 0;

    // The game thread has nothing to do but wait: a read the worker has not
    // started yet is done here rather than waiting for the worker to wake.
    void WaitDone(Command* cmd) {
        if (cmd->done.load(std::memory_order_acquire)) return;
        bool mine = false;
        {
            std::lock_guard<std::mutex> g(mu_);
            // Reads are delivered in issue order, so it is nearly always the first.
            if (!work_.empty() && work_.front() == cmd) {
                work_.pop_front();
                mine = true;
            }
            for (auto it = work_.begin(); !mine && it != work_.end(); ++it) {
                if (*it == cmd) {
                    work_.erase(it);
                    mine = true;
                }
            }
        }
        if (mine) {
            if (!cmd->canceled) cmd->result = Read(*cmd);
            cmd->done.store(true, std::memory_order_release);
            return;
        }
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (!cmd->done.load(std::memory_order_acquire)) {
            if (std::chrono::steady_clock::now() < until) continue;
            std::unique_lock<std::mutex> g(mu_);
            doneCv_.wait(g, [&] { return cmd->done.load(std::memory_order_acquire); });
        }
    }

    static s32 Read(Command& cmd) {
        if (cmd.injected) return cmd.injected;
        if (cmd.fd < 0 || !cmd.addr || cmd.length < 0 || cmd.offset < 0) return DVD_RESULT_FATAL_ERROR;
        // Nothing lies at or past the end of the file.
        if (u32(cmd.offset) >= cmd.fileLength) return 0;
        const u32 avail = cmd.fileLength - u32(cmd.offset);
        const u32 want = u32(cmd.length) < avail ? u32(cmd.length) : avail;
        // The bytes that follow in the file come in the same transfer when the
        // caller has room for them; only bytes inside the file.
        const u32 extra = cmd.ahead > 0 && want == u32(cmd.length) ? std::min(u32(cmd.ahead), avail - want) : 0;
        u32 got = cmd.held ? want : 0;
        while (got < want + extra) {
            const ssize_t n = ::pread(cmd.fd, cmd.addr + got, want + extra - got, off_t(cmd.offset) + got);
            if (n <= 0 && got >= want) break; // what was asked for is there; the rest is only ahead
            if (n < 0) return DVD_RESULT_FATAL_ERROR;
            if (n == 0) return s32(got); // the host file shrank: say how much there was
            got += u32(n);
        }
        if (got > want) cmd.aheadGot = got - want;
        std::memset(cmd.addr + want, 0, u32(cmd.length) - want);
        return cmd.length;
    }

    void Run() {
        int idleLooks = 0;
        for (;;) {
            Command* cmd;
            {
                std::unique_lock<std::mutex> g(mu_);
                // Doze in short naps while reads keep coming; after a quiet
                // spell sleep until the next read wakes us.
                while (!stop_ && work_.empty()) {
                    if (idleLooks < kIdleLooks) {
                        if (!workCv_.wait_for(g, kDoze, [&] { return stop_ || !work_.empty(); })) ++idleLooks;
                    } else {
                        workerAsleep_ = true;
                        workCv_.wait(g, [&] { return stop_ || !work_.empty(); });
                        workerAsleep_ = false;
                    }
                }
                if (work_.empty()) return;
                idleLooks = 0;
                cmd = work_.front();
                work_.pop_front();
            }
            if (!cmd->canceled) cmd->result = Read(*cmd);
            {
                std::lock_guard<std::mutex> g(mu_);
                cmd->done.store(true, std::memory_order_release);
            }
            doneCv_.notify_all();
        }
    }
};

Drive& TheDrive() {
    static Drive d;
    return d;
}

// Entry numbers name absolute disc paths, so a later change of directory does
// not change what they open.
std::vector<std::string>& Entries() {
    static std::vector<std::string> e;
    return e;
}

// The entry of a disc path, and its host path.
s32 EntryOf(const char* path, std::string* host) {
    if (!path || !DVDResolvePath(path, host)) return -1;
    std::string abs = path;
    if (abs.empty() || (abs[0] != '/' && abs[0] != '\\')) {
        char cwd[256];
        if (!DVDGetCurrentDir(cwd, sizeof cwd)) return -1;
        abs = std::string(cwd) + (std::strcmp(cwd, "/") == 0 ? "" : "/") + abs;
    }
    auto& e = Entries();
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i] == abs) return s32(i);
    e.push_back(abs);
    return s32(e.size() - 1);
}

}  // namespace

s32 DVDConvertPathToEntrynum(const char* path) {
    std::string host;
    return EntryOf(path, &host);
}

s32 DVDHostOpenPath(const char* path, DVDFileInfo* fileInfo, BOOL* opened) {
    *opened = FALSE;
    std::string host;
    const s32 entry = EntryOf(path, &host);
    if (entry < 0) return entry;
    // The entry's absolute path names what the path named just now.
    *opened = DVDHostOpenResolved(Entries()[size_t(entry)].c_str(), host, fileInfo);
    return entry;
}

BOOL DVDFastOpen(s32 entrynum, DVDFileInfo* fileInfo) {
    auto& e = Entries();
    if (entrynum < 0 || size_t(entrynum) >= e.size()) return FALSE;
    return DVDOpen(e[size_t(entrynum)].c_str(), fileInfo);
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32) {
    if (!fileInfo || fileInfo->hostFd < 0 || fileInfo->startAddr == 0 || !addr || length < 0 || offset < 0)
        return FALSE;
    return TheDrive().Submit(fileInfo, addr, length, offset, callback);
}

BOOL DVDHostReadAsyncAhead(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32,
                           s32 ahead, u32* aheadDone) {
    if (aheadDone) *aheadDone = 0;
    if (!fileInfo || fileInfo->hostFd < 0 || fileInfo->startAddr == 0 || !addr || length < 0 || offset < 0)
        return FALSE;
    return TheDrive().Submit(fileInfo, addr, length, offset, callback, ahead > 0 ? ahead : 0, aheadDone);
}

BOOL DVDHostReadAsyncHeld(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32) {
    if (!fileInfo || fileInfo->hostFd < 0 || fileInfo->startAddr == 0 || !addr || length < 0 || offset < 0)
        return FALSE;
    return TheDrive().Submit(fileInfo, addr, length, offset, callback, 0, nullptr, true);
}

BOOL DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback) {
    if (!block) return FALSE;
    TheDrive().Cancel(block);
    if (callback) callback(0, block);
    return TRUE;
}

BOOL DVDCancelAllAsync(DVDCBCallback callback) {
    TheDrive().Cancel(nullptr);
    if (callback) callback(0, nullptr);
    return TRUE;
}

s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block) { return block ? block->state : DVD_STATE_END; }

void DVDDeliverCompletions() { TheDrive().Deliver(); }

int DVDPendingReads() { return TheDrive().Pending(); }

void DVDHostInjectReadResult(s32 result, int count) { TheDrive().Inject(result, count); }

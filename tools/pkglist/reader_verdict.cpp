/*
 * Runs the engine's own package reader on a file and returns what it reported and whether the
 * package is unusable. Messages arrive through a report hook that fills the verdict while the call
 * lasts, so calls must not overlap.
 */
#include "tools/pkglist/reader_verdict.h"

#include <filesystem>

#include "engine/memory/xMemMgr.h"
#include "engine/package/xpkrsvc.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_async.h"
#include "sdk/os/os.h"

namespace {

// The hook receives only text, so the list it fills is reached through this pointer; null outside
// a call.
std::vector<std::string>* sMessages = nullptr;

void Collect(const char* text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    if (sMessages && !t.empty()) sMessages->push_back(t);
}

}  // namespace

ReaderVerdict ReadWithEngineReader(const std::string& path) {
    ReaderVerdict v;
    // Made absolute so that a bare file name still has a parent folder to serve as the disc root.
    const std::filesystem::path p = std::filesystem::absolute(path);
    sMessages = &v.messages;
    // Installed before the engine starts up, so that start-up messages are caught as well.
    OSHostSetReportHook(Collect);
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    PKRStartup();
    // The package's folder stands in for the disc, as it would in a run.
    DVDSetRootDir(p.parent_path().c_str());
    // Still -1 after loading means the reader never set a version.
    int32_t version = -1;
    st_PACKER_READ_DATA* pr = PKR_ReadInit(nullptr, p.filename().c_str(), 0, &version, nullptr);
    if (!pr) {
        v.refused = true;
        v.messages.push_back("the reader cannot open the package");
    } else {
        // Every layer is read once, as a scene load reads them.
        for (int steps = 0; PKRLoadStep(0) && steps < 1000000; ++steps) iFileAsyncService();
        while (DVDPendingReads() > 0) iFileAsyncService();
        if (version == -1) {
            v.refused = true;
            v.messages.push_back("the reader finds no table of contents: the game cannot use the package");
        } else if (version == 0) {
            v.refused = true;
            v.messages.push_back("client version 0: the game counts the package as missing");
        }
        // Comes after the pending reads have drained, so none is under way when the package is
        // closed.
        PKR_ReadDone(pr);
    }
    // The hook and the pointer are cleared before v is returned, since the pointer refers to this
    // call's local verdict.
    OSHostSetReportHook(nullptr);
    sMessages = nullptr;
    return v;
}

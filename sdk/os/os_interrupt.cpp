#include "sdk/os/os_interrupt.h"

#include "sdk/dvd/dvd_async.h"

namespace {

BOOL sEnabled = TRUE;

BOOL setEnabled(BOOL on) {
    const BOOL was = sEnabled;
    sEnabled = on ? TRUE : FALSE;
    // What would have interrupted meanwhile arrives as soon as it may.
    if (sEnabled && !was) DVDDeliverCompletions();
    return was;
}

}  // namespace

BOOL OSDisableInterrupts() { return setEnabled(FALSE); }
BOOL OSEnableInterrupts() { return setEnabled(TRUE); }
BOOL OSRestoreInterrupts(BOOL level) { return setEnabled(level); }

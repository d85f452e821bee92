#pragma once
// Handlers for the processor errors start-up installs.
#include "sdk/os/os.h"

// Prints the floating-point exceptions that are both raised and enabled in
// the context's FPSCR, then resumes after the faulting instruction.
void FloatingPointErrorHandler(OSError error, OSContext* context, u32 dsisr, u32 dar);
// Records the error and its context and returns.
void MemoryProtectionErrorHandler(OSError error, OSContext* context, u32 dsisr, u32 dar);

extern OSError last_error;
extern OSContext* last_context;

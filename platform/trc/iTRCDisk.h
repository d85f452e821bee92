#pragma once
// Disc-error layer: the drive poll every disc-dependent wait calls, the modal
// message loop drawn with the console's ROM font straight into the frame
// buffers, the hooks it calls around a disc problem, and the reset button.

#include <cstdint>

#include "sdk/os/os_font.h"

struct GXRenderModeObj;

typedef void (*iTRCHook)();

struct iTRCDisk {
    static char mMessage[256];
    static iTRCHook mSndSuspend;
    static iTRCHook mSndResume;
    static iTRCHook mPadStopRumbling;
    static iTRCHook mMovieSuspendFunction;
    static iTRCHook mMovieResumeFunction;
    static iTRCHook mSndKill;  // stored, not called by the disc code

    // Loads the ROM font.
    static void Init();
    static void SetSndSuspendFunction(iTRCHook f);
    static void SetSndResumeFunction(iTRCHook f);
    static void SetSndKillFunction(iTRCHook f);
    static void SetPadStopRumblingFunction(iTRCHook f);
    static void SetMovieSuspendFunction(iTRCHook f);
    static void SetMovieResumeFunction(iTRCHook f);

    // Reads the drive status, chooses the message for it and returns the
    // state the poll acts on (0 idle, 1 busy, else a problem).
    static int32_t SetDVDState();
    static void SetErrorMessage(const char* text);
    static void ResetMessage();
    // Returns 1 when it had to handle a drive problem, else 0.
    static int32_t CheckDVDAndResetState();
    // Shows the message until the drive is idle again (never for a fatal error).
    static void DisplayErrorMessage();
    // 1 when the disc has been identified and the drive is idle.
    static int32_t IsDiskIDed();
};

struct ResetButton {
    static int mResetEnabled;
    static int mWasResetButtonPressed;
    static iTRCHook mSndKill;

    static void SetSndKillFunction(iTRCHook f);
    // A press seen while reset is disabled (a memory card is being written)
    // takes effect at the first check after it is enabled again.
    static void CheckResetButton();
    static void DisableReset();
    static void EnableReset();
};

// The console's ROM font drawn straight into the renderer's two frame
// buffers, whatever state the renderer is in.
struct ROMFont {
    static OSFontHeader* mFontData;
    static const GXRenderModeObj* mRenderMode;
    static void* mXFBs[2];
    static void* mCurrentFrameBuffer;
    static int mFirstFrame;  // the first frame shown is black

    // Loads the font into the platform heap; false when it cannot.
    static bool Init();
    static void InitDisplay(const GXRenderModeObj* mode);
    static void InitGX();
    static void InitVI();
    static void RenderBegin();
    static void RenderEnd();
    static void SwapBuffers();
    // Makes the font sheet the texture (the sheet of every character).
    static void LoadSheet(void* image);
    // One character cell at (x, y); returns the string past the character.
    static const char* DrawCell(int x, int y, const char* string);
    // Draws at (x, y) with the pen's top left; returns the width drawn.
    static int DrawString(int x, int y, const char* string);
    static int GetWidth(const char* string);
    // Begins a frame, draws the text word-wrapped in the box and ends it.
    static void DrawTextBox(int x, int y, int width, int height, const char* text);
};

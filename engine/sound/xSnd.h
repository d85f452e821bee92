// The engine's sound interface.
#pragma once

// Once at start-up and at shutdown.
void xSndInit();
void xSndExit();

// Once per frame, and from long waits that must keep sound streaming.
void xSndUpdate();

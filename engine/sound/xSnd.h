// The engine's sound interface.
#pragma once

// Once per frame, and from long waits that must keep sound streaming.
void xSndUpdate();

#pragma once
// Sound engine.

void xSndInit();
void xSndExit();

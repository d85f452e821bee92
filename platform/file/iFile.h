#pragma once
// Disc files.

void iFileInit();
void iFileExit();

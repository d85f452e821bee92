#pragma once
// Platform sound: the disc-error layer's hooks.

void iSndSuspend();
void iSndResume();
void iSndDIEDIEDIE();

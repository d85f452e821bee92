#pragma once
// Immediate-mode drawing for the frame.

void xDrawBegin();
void xDrawEnd();

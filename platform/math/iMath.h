#pragma once

// The engine's only trigonometry: double-precision library results rounded
// to float, so every module turns angles the same way.
float isin(float x);
float icos(float x);
float itan(float x);

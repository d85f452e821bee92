#pragma once

#include <cstdint>

#include "platform/math/iColor.h"
#include "platform/math/iMath.h"

// Angle constants; every angle routine uses exactly these floats.
inline constexpr float xPi = 3.1415927f;
inline constexpr float xTwoPi = 6.2831855f;
inline constexpr float xHalfPi = 1.5707964f;

// The engine's square root: one refined reciprocal estimate. Non-positive and
// infinite inputs come back unchanged; a vanishing reciprocal gives 100000.
float xsqrt(float x);

float xasin(float x);
float xacos(float x);
float xexp(float x);
float xlog(float x);
float xpow(float x, float y);
float xfmod(float x, float y);
float xatof(const char* text);

// Arc tangent of y/x with quadrant, always in [0, 2pi).
float xatan2(float y, float x);

inline float SQ(float x)
{
    return x * x;
}

// The lower bound wins when the bounds cross.
template <typename T>
inline T range_limit(T v, T lower, T upper)
{
    if (v <= lower)
        return lower;
    if (v >= upper)
        return upper;
    return v;
}

float xAngleClamp(float a);     // [0, 2pi)
float xAngleClampFast(float a); // one turn of correction only
float xDangleClamp(float a);    // [-pi, pi), for differences
float xrmod(float a);

inline float LERP(float t, float a, float b)
{
    return a + t * (b - a);
}

uint8_t LERP(float t, uint8_t a, uint8_t b);

inline float EASE(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

inline float SMOOTH(float t, float a, float b)
{
    return a + (b - a) * EASE(t);
}

float xSCurve(float x);
// An ease with a straight middle: the parabolic ends each take a share k
// (0 < k <= 0.5; 0 is straight throughout).
float xSCurve(float x, float k);

inline iColor_tag xColorFromRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return iColor_tag{r, g, b, a};
}

// The one random sequence of the program.
extern uint32_t rndseed;

void xMathInit();
void xMathExit();
void xsrand(uint32_t seed);

// Inline: particle commands draw several a particle each frame.
inline uint32_t xrand()
{
    rndseed = rndseed * 1103515245u + 12345u;
    return rndseed;
}

// [0, 1)
inline float xurand()
{
    float u = static_cast<float>(xrand()) * 2.3283064e-10f;
    // Draws within half a step of 2^32 round up to 1; callers scale by a count
    // and must never reach it.
    return u < 1.0f ? u : 0.99999994f;
}

int xMathSolveQuadratic(float a, float b, float c, float* x1, float* x2);
int xMathSolveCubic(float a, float b, float c, float d, float* x1, float* x2, float* x3);

// Motion toward a target value with limited acceleration; x and v are updated.
void xAccelMove(float& x, float& v, float accel, float dt, float target, float maxspeed);
void xAccelMove(float& x, float& v, float accel, float dt, float speed);
void xAccelStop(float& x, float& v, float decel, float dt);
float xAccelMoveTime(float distance, float accel, float unused, float maxspeed);

// One piece of a chained piecewise polynomial in absolute x.
struct xFuncPiece
{
    float coef[5];
    float end;
    int32_t order;
    xFuncPiece* next;
};

float xFuncPiece_Eval(xFuncPiece* first, float x, xFuncPiece** piece);
void xFuncPiece_EndPoints(xFuncPiece* piece, float x0, float x1, float y0, float y1);
void xFuncPiece_ShiftPiece(xFuncPiece* out, const xFuncPiece* in, float s);

#pragma once
// The conditional: compares one text variable with a constant when told to
// Evaluate and answers True or False to its links.

#include "engine/objects/xBase.h"

#include <cstdint>

// As stored: the base header, the constant, the variable's name hash, the
// operator and the object the object variables read (0 none), the links.
struct zCondAsset {
    xBaseAsset base;
    uint32_t constNum;
    uint32_t expr1;
    uint32_t op;
    uint32_t value_asset;
};

// Operators: v = c, v > c, v < c, v >= c, v <= c, v != c (unsigned).
enum : uint32_t { ZCOND_EQ = 0, ZCOND_GT = 1, ZCOND_LT = 2, ZCOND_GE = 3, ZCOND_LE = 4, ZCOND_NE = 5 };

struct _zConditional {
    xBase base;
    const zCondAsset* asset;
};

void zConditionalInit(void* object, void* asset);
void zConditionalInit(xBase* b, zCondAsset* asset);
void zConditionalReset(_zConditional* c);
bool zConditional_Evaluate(_zConditional* c);
int32_t zConditionalEventCB(xBase* from, xBase* to, uint32_t toEvent, const float* toParam, xBase* toParamWidget);

class xSerial;
void zConditionalSave(_zConditional* o, xSerial* s);
void zConditionalLoad(_zConditional* o, xSerial* s);

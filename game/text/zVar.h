#pragma once
// Text variables: the markup tag {var:Name} shows a live game value as
// text, and the conditional objects test numeric values by name.
#include <cstdint>

#include "engine/util/xString.h"

struct xBase;

struct zVarEntry {
    uint32_t entry;
    uint32_t nameHash;  // filled by zVarInit
    const char* name;
    uint32_t (*valueCB)(void* context);
};

constexpr int ZVAR_ENTRY_COUNT = 18;
// 18 rows and a row of zeros.
extern zVarEntry zVarEntryTable[ZVAR_ENTRY_COUNT + 1];

// Registers the "var" tag with the text engine.
void var_init();
// The variable's text, null when no variable has that name (case ignored).
const char* var_text(const substr& name);

void zVarInit(zVarEntry* table);
void zVarNewGame();

// The text variables' names in their table order, for checks.
const substr* zVarNames(uint32_t* count);

#include "engine/anim/xAnimSources.h"

#include "engine/util/xString.h"
#include "platform/anim/iAnim.h"

namespace {
constexpr char kDelimiters[] = " ,\t\n\r";
// The tokenizer keeps its cursor ahead of the item's characters.
constexpr uint32_t kTokenBytes = sizeof(const char*) + kAnimItemMax + 1;
static_assert(kTokenBytes <= kAnimScratchSize, "an item fits the scratch buffer");
}  // namespace

char* xAnimListFirst(const char* list) { return xStrTokBuffer(list, kDelimiters, giAnimScratch, kTokenBytes); }

char* xAnimListNext() { return xStrTokBuffer(nullptr, kDelimiters, giAnimScratch, kTokenBytes); }

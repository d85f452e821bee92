/*
 * Makes objects by type id and keeps the live ones on a chain. RegItemType copies creator rows
 * into a fixed table with a sorted index over it; CreateItem finds the row, calls its creator and
 * links the product in as the newest; DestroyItem unlinks it and calls the destroyer of the same
 * row. Products that use the operator new here extend the heap's latest block while a grow record
 * is enabled, and otherwise get a block of their own.
 */
#include "engine/behave/xFactory.h"

#include <new>

#include "engine/memory/xMemMgr.h"

namespace {

constexpr uint32_t kSeedSize = 32;

int compareRows(void* a, void* b) {
    const int32_t x = static_cast<XGOFTypeInfo*>(a)->typeId;
    const int32_t y = static_cast<XGOFTypeInfo*>(b)->typeId;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Must order ids the same way as compareRows, or the lookup would miss rows. Comparing instead of
// subtracting avoids overflow for ids far apart.
int testRow(const void* key, void* row) {
    const int32_t k = *static_cast<const int32_t*>(key);
    const int32_t id = static_cast<XGOFTypeInfo*>(row)->typeId;
    return k < id ? -1 : (k > id ? 1 : 0);
}

}  // namespace

void* ZyvMemData::operator new(size_t size, uint32_t, ZyvMemGrow* grow) noexcept {
    if (grow && grow->IsEnabled()) {
        // Products hold pointers: the grown tail is aligned for them, which
        // on this host costs up to a few bytes a product.
        constexpr uintptr_t kAlign = alignof(void*);
        if (void* tail = xMemGrowAlloc(gActiveHeap, uint32_t(size + kAlign - 1))) {
            // With 8-byte pointers, 7 spare bytes were asked for: a tail at 0x1004 gives a product
            // at 0x1008.
            const uintptr_t p = (reinterpret_cast<uintptr_t>(tail) + kAlign - 1) & ~(kAlign - 1);
            return reinterpret_cast<void*>(p);
        }
        // The latest block is no longer the seed's (something else was
        // allocated meanwhile): a block of its own keeps the product.
    }
    void* p = xMemAlloc(gActiveHeap, uint32_t(size), 16);
    // Null from this noexcept operator makes the new expression skip the constructor and yield
    // null, which a creator can pass on.
    return p == kMemZeroSizeMarker ? nullptr : p;
}

ZyvMemGrow* ZyvMemGrow::Init(xBase* who) {
    if (seedBlock) return this;
    savedSeedSize = 0;
    savedSeedBlock = nullptr;
    savedOwner = nullptr;
    seedSize = kSeedSize;
    seedBlock = xMemAlloc(gActiveHeap, kSeedSize, 0);
    owner = who;
    flags = ENABLED;
    return this;
}

ZyvMemGrow* ZyvMemGrow::Resume(xBase*) {
    seedSize = savedSeedSize;
    seedBlock = savedSeedBlock;
    owner = savedOwner;
    flags = ENABLED | RESUMED;
    return this;
}

void ZyvMemGrow::Done() {
    savedSeedSize = seedSize;
    savedSeedBlock = seedBlock;
    savedOwner = owner;
    seedSize = 0;
    seedBlock = nullptr;
    owner = nullptr;
    flags = 0;
}

xFactory::xFactory(int32_t cap) : capacity(cap > 0 ? cap : 0) {
    if (capacity > 0)
        rows = static_cast<XGOFTypeInfo*>(xMemAlloc(gActiveHeap, uint32_t(capacity * sizeof(XGOFTypeInfo)), 0));
    if (!rows) capacity = 0;
    XOrdInit(&sortedRows, capacity, 0);
}

xFactory::~xFactory() {
    rows = nullptr;
    capacity = 0;
    XOrdDone(&sortedRows, 0);
}

int32_t xFactory::RegItemType(const XGOFTypeInfo* list) {
    int32_t result = 0;
    for (const XGOFTypeInfo* row = list; row && row->typeId != 0; ++row) {
        result = 1;
        if (!row->create || !row->destroy) return 0;
        // Checked before the duplicate test, so a known id offered to a full table gives -2, not
        // -1.
        if (sortedRows.cnt >= capacity) return -2;
        if (FindRow(row->typeId)) return -1;
        // Rows are not removed one by one, so the count is also the index of the next free row.
        XGOFTypeInfo* copy = &rows[sortedRows.cnt];
        *copy = *row;
        XOrdInsert(&sortedRows, copy, compareRows);
    }
    return result;
}

int32_t xFactory::RegItemType(int32_t typeId, XGOFCreator create, XGOFDestroyer destroy) {
    const XGOFTypeInfo list[2] = {{typeId, create, destroy}, {0, nullptr, nullptr}};
    return RegItemType(list);
}

const XGOFTypeInfo* xFactory::FindRow(int32_t typeId) {
    const int index = XOrdLookup(&sortedRows, &typeId, testRow);
    return index < 0 ? nullptr : static_cast<const XGOFTypeInfo*>(sortedRows.list[index]);
}

xFactoryInst* xFactory::CreateItem(int32_t typeId, void* userData, ZyvMemGrow* given) {
    const XGOFTypeInfo* row = FindRow(typeId);
    if (!row || !row->create || !row->destroy) return nullptr;
    ZyvMemGrow* use = given ? given : (grow.IsEnabled() ? &grow : nullptr);
    xFactoryInst* product = row->create(typeId, use, userData);
    if (!product) return nullptr;
    // DestroyItem finds the destroyer by this id, so it is set here whatever the creator did.
    product->typeId = row->typeId;
    product->older = nullptr;
    product->newer = nullptr;
    if (newest) {
        product->older = newest;
        newest->newer = product;
    }
    newest = product;
    return product;
}

void xFactory::DestroyItem(xFactoryInst* product) {
    if (!product) return;
    if (product == newest) {
        newest = product->older;
        if (newest) newest->newer = nullptr;
    }
    // Taking B out of A, B, C (oldest first) sets C's older to A, then A's newer to C. Unlinking
    // comes before the destroyer runs, because the product must not be read after that.
    if (product->newer) product->newer->older = product->older;
    if (product->older) product->older->newer = product->newer;
    product->older = nullptr;
    product->newer = nullptr;
    if (const XGOFTypeInfo* row = FindRow(product->typeId)) row->destroy(product);
}

// The loop ends because each DestroyItem moves newest on to the next older product.
void xFactory::DestroyAll() {
    while (newest) DestroyItem(newest);
}

ZyvMemGrow* xFactory::GrowDataEnable(xBase* owner, int32_t resume) {
    return resume ? grow.Resume(owner) : grow.Init(owner);
}

void xFactory::GrowDataDisable() { grow.Done(); }

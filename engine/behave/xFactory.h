#pragma once
// The type factory: products (goals, NPCs) made by a four-character type id
// through registered creators, the live ones chained so that a scene can
// destroy them all; and the growable memory that packs one brain's goals into
// one block of the game heap.
#include <cstddef>
#include <cstdint>

#include "engine/util/xOrdArray.h"

struct xBase;
class xFactoryInst;
struct ZyvMemGrow;

typedef xFactoryInst* (*XGOFCreator)(int32_t typeId, ZyvMemGrow* grow, void* userData);
typedef void (*XGOFDestroyer)(xFactoryInst* product);

// One factory row, also the element of the registration lists (a zero
// typeId ends a list).
struct XGOFTypeInfo {
    int32_t typeId;
    XGOFCreator create;
    XGOFDestroyer destroy;
};

// A grow record: while enabled, allocations extend the heap's latest block.
struct ZyvMemGrow {
    enum : uint32_t { ENABLED = 0x1, RESUMED = 0x2 };
    uint32_t flags = 0;
    uint32_t seedSize = 0;
    void* seedBlock = nullptr;
    xBase* owner = nullptr;
    uint32_t savedSeedSize = 0;
    void* savedSeedBlock = nullptr;
    xBase* savedOwner = nullptr;

    // Opens a fresh 32-byte seed block, unless one is current already.
    ZyvMemGrow* Init(xBase* owner);
    // Takes back what the latest Done saved (the owner given is not read).
    ZyvMemGrow* Resume(xBase* owner);
    void Done();
    bool IsEnabled() const { return flags & ENABLED; }
};

// The memory base of factory products and of the managers: zeroed memory from
// the active game heap, grown in place while a grow record is enabled; never
// freed one by one (the scene's heap state is popped instead).
class ZyvMemData {
public:
    static void* operator new(size_t size, uint32_t tag, ZyvMemGrow* grow) noexcept;
    static void operator delete(void*) {}
    static void operator delete(void*, uint32_t, ZyvMemGrow*) {}
};

// The product record every product class has among its bases.
class xFactoryInst : public ZyvMemData {
public:
    xFactoryInst() = default;
    virtual ~xFactoryInst() = default;

    int32_t typeId = 0;
    xFactoryInst* older = nullptr;
    xFactoryInst* newer = nullptr;
};

class xFactory : public ZyvMemData {
public:
    explicit xFactory(int32_t capacity);
    ~xFactory();

    // 1 when every row of the list (ended by a zero id) was registered, 0 for
    // an empty list or a row without creator or destroyer, -2 when the table
    // is full, -1 for an id registered already. Rows before a failing row
    // stay registered.
    int32_t RegItemType(const XGOFTypeInfo* list);
    int32_t RegItemType(int32_t typeId, XGOFCreator create, XGOFDestroyer destroy);

    // Null for an unknown id or when the creator makes nothing.
    xFactoryInst* CreateItem(int32_t typeId, void* userData, ZyvMemGrow* grow);
    void DestroyItem(xFactoryInst* product);
    // Newest first.
    void DestroyAll();

    ZyvMemGrow* GrowDataEnable(xBase* owner, int32_t resume);
    void GrowDataDisable();

    xFactoryInst* Newest() const { return newest; }
    int32_t RowCount() const { return sortedRows.cnt; }

private:
    const XGOFTypeInfo* FindRow(int32_t typeId);

    XGOFTypeInfo* rows = nullptr;
    int32_t capacity = 0;
    st_XORDEREDARRAY sortedRows{};
    xFactoryInst* newest = nullptr;
    ZyvMemGrow grow;
};

// A type id from its four characters, packed big-endian.
constexpr int32_t xFactoryTypeId(const char (&s)[5]) {
    return int32_t((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                   (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

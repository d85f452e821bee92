/*
 * Keeps a list of entities split into active ones at the front and inactive ones behind, and
 * re-tests a share of them per update. xUpdateCull_Init builds it in one block: each entity has
 * one entry per group it is in, or a single ungrouped one, and an entity's entries are linked in a
 * ring. xUpdateCull_Update moves a cursor through the entries, asks their callbacks and switches
 * whole groups or lone entities. Switching swaps positions, so an entity's index is not stable and
 * every entry in its ring is rewritten.
 */
#include "engine/cull/xUpdateCull.h"

#include "engine/camera/xCamera.h"
#include "engine/entity/xEnt.h"
#include "engine/game_services.h"
#include "engine/memory/xMemMgr.h"
#include "engine/objects/xGroup.h"
#include "sdk/os/os.h"

#include <algorithm>
#include <cstring>

namespace {

// Entry positions are 16-bit.
constexpr uint32_t kMaxEntries = 0xFFFF;
// Group numbers are 16-bit and signed.
constexpr uint32_t kMaxGroups = 0x7FFF;

// A managed entity and its position, sorted by address for the member lookups.
struct Managed {
    const xBase* object;
    uint32_t position;
};

// The array is zeroed, which the counting and ring building below rely on; the caller must give it
// back with xMemPopTemp.
template <typename T>
T* tempArray(uint32_t count) {
    if (count == 0) return nullptr;
    void* p = xMemPushTemp(count * sizeof(T));
    if (p) std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

int32_t findManaged(const Managed* sorted, uint32_t count, const xBase* object) {
    const Managed* end = sorted + count;
    const Managed* at = std::lower_bound(sorted, end, object,
                                         [](const Managed& m, const xBase* o) { return m.object < o; });
    return at != end && at->object == object ? int32_t(at->position) : -1;
}

// Lets f see each of an entity's entries once: a ring comes back to first, while a lone entry has
// a null link and ends after one call.
template <typename F>
void forRing(xUpdateCullEnt* first, F&& f) {
    xUpdateCullEnt* e = first;
    do {
        f(e);
        e = e->nextInGroup;
    } while (e && e != first);
}

// Whether the entity has an entry in an active group other than g.
bool inOtherActiveGroup(const xUpdateCullMgr* m, xUpdateCullEnt* entry, int16_t g) {
    bool found = false;
    forRing(entry, [&](xUpdateCullEnt* e) {
        if (e->groupIndex >= 0 && e->groupIndex != g && m->grpList[e->groupIndex].active) found = true;
    });
    return found;
}

}  // namespace

xUpdateCullMgr* xUpdateCull_Init(xEnt** ents, uint32_t entCount, xGroup** groups, uint32_t groupCount) {
    // The managed entities in the given order, and the same sorted for lookups.
    xEnt** managed = tempArray<xEnt*>(entCount);
    Managed* sorted = tempArray<Managed>(entCount);
    if (entCount && (!managed || !sorted)) {
        xMemPopTemp(managed);
        xMemPopTemp(sorted);
        return nullptr;
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < entCount; ++i) {
        xEnt* e = ents[i];
        if (!e || (e->base.flags & XBASE_NEVERCULL)) continue;
        managed[count] = e;
        sorted[count] = {&e->base, count};
        ++count;
    }
    std::sort(sorted, sorted + count, [](const Managed& a, const Managed& b) { return a.object < b.object; });

    // Count the entries: one per managed member of each group, then one per
    // managed entity in no group.
    uint32_t* entries = tempArray<uint32_t>(count);
    if (count && !entries) {
        xMemPopTemp(managed);
        xMemPopTemp(sorted);
        return nullptr;
    }
    uint32_t groupEntries = 0, groupRecords = 0;
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (!groups[g]) continue;
        uint32_t members = 0;
        for (uint32_t k = 0, n = xGroupGetCount(groups[g]); k < n; ++k) {
            int32_t pos = findManaged(sorted, count, xGroupGetItemPtr(groups[g], k));
            if (pos < 0) continue;
            ++entries[pos];
            ++members;
        }
        groupEntries += members;
        if (members) ++groupRecords;
    }
    uint32_t total = groupEntries;
    for (uint32_t i = 0; i < count; ++i)
        if (!entries[i]) ++total;
    // With at most 0xFFFF entries, every position, startIndex and endIndex fits its 16 bits.
    if (count == 0 || total > kMaxEntries || count > kMaxEntries) {
        if (total > kMaxEntries || count > kMaxEntries)
            OSReport("xUpdateCull_Init: %u entities in %u entries is more than a manager holds\n", count, total);
        xMemPopTemp(managed);
        xMemPopTemp(sorted);
        xMemPopTemp(entries);
        return nullptr;
    }

    // One allocation holds the manager, the two pointer arrays, the entries and the group records
    // in that order; the pointers set below all lead into it, so they share its lifetime. Groups
    // without a managed member get no record.
    const uint32_t bytes = uint32_t(sizeof(xUpdateCullMgr) + count * sizeof(xEnt*) + count * sizeof(xUpdateCullEnt*) +
                                    total * sizeof(xUpdateCullEnt) + groupRecords * sizeof(xUpdateCullGroup));
    uint8_t* block = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, bytes, 0));
    if (!block) {
        xMemPopTemp(managed);
        xMemPopTemp(sorted);
        xMemPopTemp(entries);
        return nullptr;
    }
    std::memset(block, 0, bytes);
    xUpdateCullMgr* m = reinterpret_cast<xUpdateCullMgr*>(block);
    block += sizeof(xUpdateCullMgr);
    m->ent = reinterpret_cast<xEnt**>(block);
    block += count * sizeof(xEnt*);
    m->mgr = reinterpret_cast<xUpdateCullEnt**>(block);
    block += count * sizeof(xUpdateCullEnt*);
    m->mgrList = reinterpret_cast<xUpdateCullEnt*>(block);
    block += total * sizeof(xUpdateCullEnt);
    m->grpList = groupRecords ? reinterpret_cast<xUpdateCullGroup*>(block) : nullptr;
    m->entCount = m->entActive = count;
    std::memcpy(m->ent, managed, count * sizeof(xEnt*));

    // The first entry of each entity, to close its ring.
    xUpdateCullEnt** first = tempArray<xUpdateCullEnt*>(count);
    auto addEntry = [&](uint32_t pos, int16_t group) {
        xUpdateCullEnt* e = &m->mgrList[m->mgrCount++];
        e->index = uint16_t(pos);
        e->groupIndex = group;
        e->cb = xUpdateCull_AlwaysTrueCB;
        e->cbdata = nullptr;
        if (first) {
            if (!first[pos]) first[pos] = e;
            // Each entry points back to the entity's previous one until the
            // ring is closed below.
            e->nextInGroup = m->mgr[pos];
        }
        m->mgr[pos] = e;
    };
    // Entries are added group by group, so each group's entries form one unbroken run, startIndex
    // to endIndex, that the update can jump over. Ungrouped entities follow with groupIndex -1.
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (!groups[g]) continue;
        const uint32_t start = m->mgrCount;
        for (uint32_t k = 0, n = xGroupGetCount(groups[g]); k < n; ++k) {
            int32_t pos = findManaged(sorted, count, xGroupGetItemPtr(groups[g], k));
            if (pos >= 0) addEntry(uint32_t(pos), int16_t(m->grpCount));
        }
        if (m->mgrCount == start) continue;
        if (m->grpCount >= kMaxGroups) {
            // Past the group numbers an entry holds: the members stay in the
            // last group record.
            m->grpList[m->grpCount - 1].endIndex = uint16_t(m->mgrCount - 1);
            for (uint32_t k = start; k < m->mgrCount; ++k) m->mgrList[k].groupIndex = int16_t(m->grpCount - 1);
            continue;
        }
        xUpdateCullGroup& rec = m->grpList[m->grpCount++];
        rec.active = 1;
        rec.startIndex = uint16_t(start);
        rec.endIndex = uint16_t(m->mgrCount - 1);
        rec.group = groups[g];
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!entries[i]) addEntry(i, -1);

    // Close the rings: the first entry follows the last; a lone entry has none.
    for (uint32_t i = 0; i < count; ++i) {
        xUpdateCullEnt* last = m->mgr[i];
        if (!first || first[i] == last) {
            last->nextInGroup = nullptr;
            continue;
        }
        // Reverse the back-links into forward links, last -> first.
        xUpdateCullEnt* prev = nullptr;
        // For entries A, B, C the links C to B to A become A to B to C, and the line after the
        // loop adds C to A.
        for (xUpdateCullEnt* e = last; e;) {
            xUpdateCullEnt* back = e->nextInGroup;
            e->nextInGroup = prev;
            prev = e;
            e = back;
        }
        last->nextInGroup = first[i];
    }

    xMemPopTemp(first);
    xMemPopTemp(entries);
    xMemPopTemp(sorted);
    xMemPopTemp(managed);
    return m;
}

void xUpdateCull_Swap(xUpdateCullMgr* m, uint32_t a, uint32_t b) {
    if (a == b) return;
    std::swap(m->ent[a], m->ent[b]);
    std::swap(m->mgr[a], m->mgr[b]);
    forRing(m->mgr[a], [a](xUpdateCullEnt* e) { e->index = uint16_t(a); });
    forRing(m->mgr[b], [b](xUpdateCullEnt* e) { e->index = uint16_t(b); });
}

// The entity trades places with the first inactive one and the boundary moves up: with entActive
// 3, position 5 swaps with 3 and entActive becomes 4. The callback runs before the count changes.
// An entity already active is left alone, without a callback.
void xUpdateCull_MakeActive(xUpdateCullMgr* m, xUpdateCullEnt* entry) {
    const uint32_t pos = entry->index;
    if (pos < m->entActive) return;
    xUpdateCull_Swap(m, pos, m->entActive);
    if (m->activateCB) m->activateCB(m->ent[m->entActive]);
    ++m->entActive;
}

// The mirror case swaps with the last active entity: with entActive 4, position 1 swaps with 3 and
// entActive becomes 3.
void xUpdateCull_MakeInactive(xUpdateCullMgr* m, xUpdateCullEnt* entry) {
    const uint32_t pos = entry->index;
    if (pos >= m->entActive) return;
    xUpdateCull_Swap(m, pos, m->entActive - 1);
    if (m->deactivateCB) m->deactivateCB(m->ent[m->entActive - 1]);
    --m->entActive;
}

void xUpdateCull_Update(xUpdateCullMgr* m, uint32_t percent) {
    if (!m || m->mgrCount == 0) return;
    // The share is at least one entry, so the cursor always moves on: 10 percent of 250 is 25, of
    // 5 is 1. The product is taken in 64 bits so that it cannot overflow.
    uint32_t n = std::max<uint32_t>(1, uint32_t(uint64_t(m->mgrCount) * percent / 100));
    if (m->mgrCurr >= m->mgrCount) m->mgrCurr = 0;
    while (n > 0) {
        xUpdateCullEnt* e = &m->mgrList[m->mgrCurr];
        const uint32_t v = e->cb ? e->cb(m->ent[e->index], e->cbdata) : 1;
        if (e->groupIndex < 0) {
            if (v) xUpdateCull_MakeActive(m, e);
            else xUpdateCull_MakeInactive(m, e);
            --n;
            ++m->mgrCurr;
        } else {
            xUpdateCullGroup& g = m->grpList[e->groupIndex];
            if (v) {
                if (!g.active) {
                    g.active = 1;
                    for (uint32_t k = g.startIndex; k <= g.endIndex; ++k) xUpdateCull_MakeActive(m, &m->mgrList[k]);
                }
                // The rest of the group needs no test. The jump can be longer
                // than what is left of this frame's share: stop at 0.
                const uint32_t jumped = g.endIndex + 1u - m->mgrCurr;
                m->mgrCurr = g.endIndex + 1u;
                n = jumped >= n ? 0 : n - jumped;
            } else {
                // A pass would have jumped past endIndex, so failing here means every member
                // failed in turn, perhaps over several updates. Only then is the group switched
                // off, and members that another active group still holds stay active.
                if (m->mgrCurr == g.endIndex && g.active) {
                    g.active = 0;
                    for (uint32_t k = g.startIndex; k <= g.endIndex; ++k) {
                        xUpdateCullEnt* member = &m->mgrList[k];
                        if (!inOtherActiveGroup(m, member, e->groupIndex)) xUpdateCull_MakeInactive(m, member);
                    }
                }
                --n;
                ++m->mgrCurr;
            }
        }
        if (m->mgrCurr >= m->mgrCount) m->mgrCurr = 0;
    }
}

void xUpdateCull_SetCB(xUpdateCullMgr* m, xEnt* ent, xUpdateCullEntCallback cb, void* cbdata) {
    if (!m) return;
    // Positions change with every swap, so the entity is searched for by pointer. All its entries
    // get the callback, whichever groups they belong to; an unknown entity changes nothing.
    for (uint32_t i = 0; i < m->entCount; ++i) {
        if (m->ent[i] != ent) continue;
        forRing(m->mgr[i], [&](xUpdateCullEnt* e) {
            e->cb = cb;
            e->cbdata = cbdata;
        });
        return;
    }
}

void xUpdateCull_Reset(xUpdateCullMgr* m) {
    if (!m) return;
    // The inactive entities are the tail from entActive on, so moving the boundary to the end is
    // enough and no swap is needed.
    for (uint32_t i = m->entActive; i < m->entCount; ++i)
        if (m->activateCB) m->activateCB(m->ent[i]);
    m->entActive = m->entCount;
}

uint32_t xUpdateCull_AlwaysTrueCB(xEnt*, void*) { return 1; }

// Compares squared distances, so cbdata must hold the square of the range: 400 for a range of 20.
// An entity exactly at the limit gives 0. Without a camera everything counts as near.
uint32_t xUpdateCull_DistanceSquaredCB(xEnt* ent, void* cbdata) {
    if (ent->base.flags & XBASE_NEVERCULL) return 1;
    const xCamera* cam = zGlobalsMainCamera();
    if (!cam) return 1;
    const xVec3* pos = xEntGetPos(ent);
    const float dx = pos->x - cam->mat.pos.x, dy = pos->y - cam->mat.pos.y, dz = pos->z - cam->mat.pos.z;
    return dx * dx + dy * dy + dz * dz < xUpdateCull_DataFloat(cbdata) ? 1 : 0;
}

// The pointer is only a carrier for the float's 32 bits, 1.0f travelling as 0x3F800000. It points
// at nothing and must be read back with xUpdateCull_DataFloat.
void* xUpdateCull_FloatData(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return reinterpret_cast<void*>(uintptr_t(bits));
}

float xUpdateCull_DataFloat(const void* cbdata) {
    const uint32_t bits = uint32_t(reinterpret_cast<uintptr_t>(cbdata));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

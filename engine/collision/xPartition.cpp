/*
 * Files object pointers into a regular grid of spaces laid over a box, with one extra global space
 * for whatever lies outside. Each space is a singly linked list whose head is a dummy link, plus a
 * count. xPartitionInsert returns the index of the space used, -1 for the global one, and the
 * caller must keep it and hand it to xPartitionUpdate when the object moves.
 */
#include "engine/collision/xQuickCull.h"

#include <cstring>

#include "engine/env/xEnv.h"
#include "engine/memory/xMemMgr.h"

namespace {
// Index on one axis; a flat axis is one space and the far face stays in the last.
int32_t spaceOnAxis(float p, float lo, float dim, int32_t count)
{
    if (count <= 1 || !(dim > 0.0f))
        return 0;
    float f = (p - lo) / dim;
    if (!(f >= 0.0f))
        return 0;
    // The limit is checked before the conversion because a huge float doesn't fit an int32_t. With
    // lo 0, dim 25 and 4 spaces, p = 100 gives 4, which is pulled back to 3.
    int32_t i = f >= float(count) ? count : static_cast<int32_t>(f);
    return i >= count ? count - 1 : i;
}

bool outside(const _tagPartition* part, const xVec3* pos)
{
    // The faces belong to the box. The negated test also puts a position with a non-number
    // outside.
    return !(pos->x >= part->min.x && pos->y >= part->min.y && pos->z >= part->min.z && pos->x <= part->max.x &&
             pos->y <= part->max.y && pos->z <= part->max.z);
}

int32_t spaceIndex(_tagPartition* part, const xVec3* pos)
{
    if (!part->space || outside(part, pos))
        return -1;
    int32_t x = spaceOnAxis(pos->x, part->min.x, part->space_dim.x, part->total_x);
    int32_t y = spaceOnAxis(pos->y, part->min.y, part->space_dim.y, part->total_y);
    int32_t z = spaceOnAxis(pos->z, part->min.z, part->space_dim.z, part->total_z);
    return xPartitionGetTrueIdx(part, x, y, z);
}

_tagPartSpace* spaceAt(_tagPartition* part, int32_t idx)
{
    // The -1 from spaceIndex ends up here as the global space, as does any index beyond the grid.
    int32_t count = part->total_x * part->total_y * part->total_z;
    if (idx < 0 || idx >= count || !part->space)
        return &part->global;
    return &part->space[idx];
}
} // namespace

void xPartitionReset()
{
}

void xPartitionBox(_tagPartition* part, const xBox* box, int32_t nx, int32_t ny, int32_t nz)
{
    std::memset(part, 0, sizeof(*part));
    part->min = box->lower;
    part->max = box->upper;
    // Counts below one would leave no space to file anything in.
    part->total_x = nx < 1 ? 1 : nx;
    part->total_y = ny < 1 ? 1 : ny;
    part->total_z = nz < 1 ? 1 : nz;
    xVec3 size = part->max - part->min;
    part->space_dim = xVec3{size.x / float(part->total_x), size.y / float(part->total_y), size.z / float(part->total_z)};
    uint32_t count = uint32_t(part->total_x) * uint32_t(part->total_y) * uint32_t(part->total_z);
    // If this allocation fails the partition still works: with no grid, objects are filed in the
    // global space.
    part->space = static_cast<_tagPartSpace*>(xMemAlloc(gActiveHeap, count * sizeof(_tagPartSpace), 0));
    if (part->space)
        for (uint32_t i = 0; i < count; ++i)
            PartitionSpaceReset(&part->space[i]);
    PartitionSpaceReset(&part->global);
}

void xPartitionWorld(_tagPartition* part, xEnv* env, int32_t nx, int32_t ny, int32_t nz)
{
    // Without world bounds the box stays at zero size, so a position other than the origin goes to
    // the global space.
    xBox box = {};
    const xBox* world = xEnvGetBBox(env);
    if (world)
        box = *world;
    xPartitionBox(part, &box, nx, ny, nz);
}

int32_t xPartitionInsert(_tagPartition* part, void* data, xVec3* pos)
{
    int32_t idx = spaceIndex(part, pos);
    PartitionSpaceInsert(spaceAt(part, idx), data);
    return idx;
}

int32_t xPartitionUpdate(_tagPartition* part, void* data, int32_t old_idx, xVec3* pos)
{
    int32_t idx = spaceIndex(part, pos);
    // Staying in the same space leaves the lists untouched; this covers moves outside the box too,
    // where both are -1.
    if (idx == old_idx)
        return idx;
    xPartitionSpaceMove(spaceAt(part, old_idx), spaceAt(part, idx), data);
    return idx;
}

void xPartitionSpaceMove(_tagPartSpace* src, _tagPartSpace* dest, void* data)
{
    // Starting from the dummy head lets the first link be unhooked like any other.
    _tagPartLink* prev = &src->head;
    while (prev->next && prev->next->data != data)
        prev = prev->next;
    _tagPartLink* link = prev->next;
    if (!link)
        return; // not in the source: nothing to move
    prev->next = link->next;
    src->total--;
    link->next = nullptr;
    // The same link is reused and goes to the end, so a move allocates nothing and the list keeps
    // its order of arrival.
    _tagPartLink* tail = &dest->head;
    while (tail->next)
        tail = tail->next;
    tail->next = link;
    dest->total++;
}

int32_t xPartitionGetTrueIdx(_tagPartition* part, int32_t x, int32_t y, int32_t z)
{
    // x runs fastest, then z, then y. With totals x 4, y 2, z 3, cell (1, 1, 2) is 1 * 12 + 2 * 4
    // + 1 = 21.
    return y * (part->total_x * part->total_z) + z * part->total_x + x;
}

void xPartitionDump(_tagPartition*, char*)
{
}

void PartitionSpaceReset(_tagPartSpace* space)
{
    // This zeroes the head without walking the list, so links still in the space are dropped, not
    // released.
    std::memset(space, 0, sizeof(*space));
}

void PartitionSpaceInsert(_tagPartSpace* space, void* data)
{
    _tagPartLink* link = PartitionGetFreeLink();
    // With no link to be had, the object isn't filed and the count stays true to the list.
    if (!link)
        return;
    link->data = data;
    link->next = nullptr;
    _tagPartLink* tail = &space->head;
    while (tail->next)
        tail = tail->next;
    tail->next = link;
    space->total++;
}

_tagPartLink* PartitionGetFreeLink()
{
    return static_cast<_tagPartLink*>(xMemAlloc(gActiveHeap, sizeof(_tagPartLink), 0));
}

// The "ATBL" reader. The asset is big-endian:
//   header: u32 unused, raw count, file count, state count, builder selector
//   raw count u32 asset ids of the animation data ("ANIM" and "MPHT")
//   file records (32 bytes): flags, duration, time offset, u16 columns,
//     u16 rows, offset of columns x rows u32 raw indices, 12 unused bytes
//   state records (28 bytes): state id, file index, effect count, offset of
//     the effect records, speed, sub-state id, sub-state count
//   effect records (24 + n bytes): unused, start, end, flags, type, n, then
//     n bytes of user data (big-endian 32-bit words)
// Everything is checked before anything is built; the asset's bytes are not
// changed. The animation data it names is prepared in place.
#include "game/asset/zAssetAnimTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/anim/xAnimAlloc.h"
#include "engine/asset/xstransvc.h"
#include "engine/morph/xMorph.h"
#include "platform/anim/iAnim.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kFileSize = 32;
constexpr uint32_t kStateSize = 28;
constexpr uint32_t kEffectSize = 24;
constexpr uint32_t kGridMax = 255;
// The read size the package reader books for the table.
constexpr uint32_t kTableSize = 28;

// Stands in for animation data that cannot be played: it reads as no bones.
alignas(8) uint8_t sNoBones[sizeof(iAnimSKBHeader)];

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t BE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
float BEFloat(const uint8_t* p) {
    const uint32_t bits = BE32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

struct FileRec {
    uint32_t flags;
    float duration, timeOffset;
    uint32_t columns, rows, indexOffset;
};

struct StateRec {
    uint32_t id, file, effects, effectOffset;
    float speed;
    uint32_t subId, subCount;
};

struct Layout {
    uint32_t raws = 0, files = 0, states = 0, selector = 0;
    std::vector<FileRec> file;
    std::vector<StateRec> state;
};

class Checker {
public:
    Checker(uint32_t aid, const uint8_t* p, uint32_t size) : aid_(aid), p_(p), size_(size) {}

    bool Parse(Layout* out) {
        if (size_ < kHeaderSize) return Fail("%u bytes cannot hold the header", size_);
        out->raws = BE32(p_ + 4);
        out->files = BE32(p_ + 8);
        out->states = BE32(p_ + 12);
        out->selector = BE32(p_ + 16);
        const uint64_t filesAt = kHeaderSize + 4ull * out->raws;
        const uint64_t statesAt = filesAt + uint64_t(kFileSize) * out->files;
        if (statesAt + uint64_t(kStateSize) * out->states > size_)
            return Fail("%u raw ids, %u files and %u states run past its %u bytes", out->raws, out->files,
                        out->states, size_);
        out->file.resize(out->files);
        for (uint32_t i = 0; i < out->files; ++i)
            if (!File(p_ + filesAt + uint64_t(kFileSize) * i, i, out->raws, &out->file[i])) return false;
        out->state.resize(out->states);
        for (uint32_t i = 0; i < out->states; ++i)
            if (!State(p_ + statesAt + uint64_t(kStateSize) * i, i, *out, &out->state[i])) return false;
        return true;
    }

private:
    template <typename... A>
    bool Fail(const char* what, A... args) {
        char text[160];
        std::snprintf(text, sizeof text, what, args...);
        OSReport("ATBL 0x%08X: %s; not loaded\n", aid_, text);
        return false;
    }

    bool File(const uint8_t* r, uint32_t i, uint32_t raws, FileRec* f) {
        f->flags = BE32(r);
        f->duration = BEFloat(r + 4);
        f->timeOffset = BEFloat(r + 8);
        f->columns = BE16(r + 12);
        f->rows = BE16(r + 14);
        f->indexOffset = BE32(r + 16);
        if (!std::isfinite(f->duration) || !std::isfinite(f->timeOffset))
            return Fail("file %u has a time that is not a number", i);
        if (f->columns == 0 || f->rows == 0 || f->columns > kGridMax || f->rows > kGridMax)
            return Fail("file %u has a %u x %u grid", i, f->columns, f->rows);
        const uint64_t cells = uint64_t(f->columns) * f->rows;
        if (uint64_t(f->indexOffset) + 4 * cells > size_) return Fail("file %u's raw indices run past the data", i);
        for (uint64_t c = 0; c < cells; ++c) {
            const uint32_t index = BE32(p_ + f->indexOffset + 4 * c);
            if (index >= raws) return Fail("file %u names raw %u of %u", i, index, raws);
        }
        return true;
    }

    bool State(const uint8_t* r, uint32_t i, const Layout& l, StateRec* s) {
        s->id = BE32(r);
        s->file = BE32(r + 4);
        s->effects = BE32(r + 8);
        s->effectOffset = BE32(r + 12);
        s->speed = BEFloat(r + 16);
        s->subId = BE32(r + 20);
        s->subCount = BE32(r + 24);
        if (s->file >= l.files) return Fail("state %u names file %u of %u", i, s->file, l.files);
        if (!std::isfinite(s->speed)) return Fail("state %u's speed is not a number", i);
        // A state has no more alternatives than the asset has states.
        if (s->subCount > l.states) s->subCount = l.states;
        uint64_t at = s->effectOffset;
        for (uint32_t e = 0; e < s->effects; ++e) {
            if (at + kEffectSize > size_) return Fail("state %u's effect %u runs past the data", i, e);
            const uint8_t* er = p_ + at;
            if (!std::isfinite(BEFloat(er + 4)) || !std::isfinite(BEFloat(er + 8)))
                return Fail("state %u's effect %u has a time that is not a number", i, e);
            if (BE32(er + 16) >= kAnimEffectTypeCount)
                return Fail("state %u's effect %u has type %u", i, e, BE32(er + 16));
            const uint64_t n = BE32(er + 20);
            if (at + kEffectSize + n > size_) return Fail("state %u's effect %u's data runs past the data", i, e);
            at += kEffectSize + n;
        }
        return true;
    }

    uint32_t aid_;
    const uint8_t* p_;
    uint32_t size_;
};

zAnimTableBuilder FindBuilder(uint32_t selector) {
    if (selector < kAnimTableFuncCount) return tableFuncList[selector];
    for (const AnimTableList& row : animTable)
        if (row.id == selector) return row.constructor;
    return nullptr;
}

// Below this a sequence cannot hold its header.
constexpr uint32_t kMorphHeaderSize = 16;

// The animation data an entry names, ready to play or standing in as none.
void* Prepare(void* raw, uint32_t size, uint32_t aid, uint32_t index) {
    if (void* ready = zAnimRawPrepare(raw, size)) return ready;
    OSReport("ATBL 0x%08X: animation %u is damaged; it plays as no animation\n", aid, index);
    return sNoBones;
}

void SwapWords(uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i + 4 <= n; i += 4) {
        uint32_t w;
        std::memcpy(&w, data + i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(data + i, &w, 4);
    }
}

char* DebugName(uint32_t n) {
    auto* name = static_cast<char*>(xAnimAlloc(16));
    if (name) std::snprintf(name, 16, "Debug%02u", n);
    return name;
}

} // namespace

void* FindAssetCB(unsigned int id, char*) { return xSTFindAsset(id, nullptr); }

void* zAnimRawPrepare(void* raw, uint32_t size) {
    if (!raw) return nullptr;
    if (size >= 4 && xAnimRawIsMorph(raw)) {
        // The set-up checks the rest against the asset's size; the duration
        // is read from the times, which must lie inside it too.
        const auto* p = static_cast<const uint8_t*>(raw);
        if (size >= kMorphHeaderSize && kMorphHeaderSize + 4ull * BE32(p + 8) <= size) {
            xMorphSeqSetup(raw, FindAssetCB);
            return raw;
        }
        return nullptr;
    }
    return iAnimSKBPrepare(raw, size) ? raw : nullptr;
}

void* ATBL_Read(void*, uint32_t aid, void* indata, uint32_t insize, uint32_t* outsize) {
    const auto* p = static_cast<const uint8_t*>(indata);
    Layout l;
    if (!p || !Checker(aid, p, insize).Parse(&l)) return nullptr;
    zAnimTableBuilder builder = FindBuilder(l.selector);
    if (!builder) {
        OSReport("ATBL 0x%08X: no table builder 0x%08X; not loaded\n", aid, l.selector);
        return nullptr;
    }

    // Raw animations: a missing one falls back to the first loaded one.
    std::vector<void*> raw(l.raws, nullptr);
    std::vector<uint32_t> rawSize(l.raws, 0);
    void* firstLoaded = nullptr;
    uint32_t firstSize = 0;
    for (uint32_t i = 0; i < l.raws; ++i) {
        raw[i] = xSTFindAsset(BE32(p + kHeaderSize + 4 * i), &rawSize[i]);
        if (raw[i] && !firstLoaded) {
            firstLoaded = raw[i];
            firstSize = rawSize[i];
        }
    }
    for (uint32_t i = 0; i < l.raws; ++i) {
        if (!raw[i]) {
            raw[i] = firstLoaded;
            rawSize[i] = firstSize;
        }
        raw[i] = raw[i] ? Prepare(raw[i], rawSize[i], aid, i) : sNoBones;
    }

    std::vector<xAnimFile*> file(l.files, nullptr);
    std::vector<void*> cells;
    for (uint32_t i = 0; i < l.files; ++i) {
        const FileRec& f = l.file[i];
        cells.resize(size_t(f.columns) * f.rows);
        for (size_t c = 0; c < cells.size(); ++c) cells[c] = raw[BE32(p + f.indexOffset + 4 * c)];
        // Whether a file is a morph sequence is the data's to say.
        file[i] = xAnimFileNewBilinear(cells.data(), "", f.flags & ~kAnimFileMorph, nullptr, f.columns, f.rows);
        if (!file[i]) {
            OSReport("ATBL 0x%08X: no memory for its files; not loaded\n", aid);
            return nullptr;
        }
        if (f.timeOffset >= 0.0f) xAnimFileSetTime(file[i], f.duration, f.timeOffset);
    }

    gxAnimUseGrowAlloc = 1;
    xAnimTable* table = Anim_ATBL_getTable(builder);
    if (!table) {
        gxAnimUseGrowAlloc = 0;
        OSReport("ATBL 0x%08X: builder 0x%08X made no table; not loaded\n", aid, l.selector);
        return nullptr;
    }
    uint32_t debugCount = 0;
    for (const StateRec& s : l.state) {
        xAnimState* state = xAnimTableAddFileID(table, file[s.file], s.id, s.subId, s.subCount);
        if (!state) {
            const char* name = DebugName(debugCount++);
            state = xAnimTableNewState(table, name, kAnimStateDefault, 0x80000000, 1.0f, nullptr, nullptr, 0.0f,
                                       nullptr, nullptr, xAnimDefaultBeforeEnter, nullptr, nullptr);
            if (!state) continue;
            xAnimTransition* back = xAnimTableNewTransition(table, name, nullptr, nullptr, nullptr, kAnimTranDefault,
                                                            0, 0.0f, 0.0f, 0, 0, 0.2f, nullptr);
            if (back) back->dest = table->stateList;
            xAnimTableAddFileID(table, file[s.file], state->id, 0, 0);
        }
        state->speed = s.speed;
    }
    xAnimFile* lent = nullptr;
    for (xAnimState* s = table->stateList; s && !lent; s = s->next) lent = s->data;
    for (xAnimState* s = table->stateList; s && lent; s = s->next) {
        if (s->data) continue;
        s->data = lent;
        s->userFlags |= 0x40000000;
    }
    for (const StateRec& s : l.state) {
        xAnimState* state = s.effects ? xAnimTableGetStateID(table, s.id) : nullptr;
        if (!state) continue;
        const uint8_t* er = p + s.effectOffset;
        for (uint32_t e = 0; e < s.effects; ++e) {
            const uint32_t type = BE32(er + 16), n = BE32(er + 20);
            // Sound effects always carry a whole record.
            const uint32_t room = type == 1 && n < sizeof(zAnimFxSound) ? uint32_t(sizeof(zAnimFxSound)) : n;
            xAnimEffect* effect =
                xAnimStateNewEffect(state, BE32(er + 12), BEFloat(er + 4), BEFloat(er + 8), effectFuncList[type], room);
            if (effect) {
                auto* data = static_cast<uint8_t*>(xAnimEffectUserData(effect));
                std::memcpy(data, er + kEffectSize, n);
                SwapWords(data, n);
            }
            er += kEffectSize + n;
        }
    }
    gxAnimUseGrowAlloc = 0;
    if (outsize) *outsize = kTableSize;
    return table;
}

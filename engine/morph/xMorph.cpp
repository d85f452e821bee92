/*
 * Turns a stored morph sequence into decoded keys and draws it at a given time. Set-up marks the
 * asset's first word, checks the counts against the size, resolves the model table, then decodes
 * the times and key records into a Sequence filed under the asset's address. Rendering looks that
 * entry up by the same address, so nothing is drawn for a sequence that was not set up. Bad input
 * degrades by steps: a layout that does not fit leaves an empty sequence, a key without a model
 * draws nothing, and a key with unusable targets draws the plain model.
 */
#include "engine/morph/xMorph.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/asset/xstransvc.h"
#include "engine/package/xpkrformat.h"
#include "engine/package/xpkrsvc.h"
#include "platform/model/iModel.h"
#include "platform/model/iMorph.h"
#include "sdk/os/os.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kKeySize = 48;
constexpr uint32_t kBlockHeaderSize = 32;
// As a block size this turns the target range check off; as a sequence size it is the largest
// 32-bit value, so ordinary counts pass the layout checks.
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
constexpr uint32_t kModelType = xPkrCode("MODL");

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

float beFloat(const uint8_t* p)
{
    const uint32_t w = be32(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// One decoded key. The model and target pointers refer to resolved assets and are not owned, so
// those assets must outlive the entry. A null model means the key draws nothing; a null first
// target means the model is drawn unmorphed.
struct Key
{
    RpAtomic* model = nullptr;
    float rate = 0;
    float scale = 0;
    uint16_t blockFlags = 0;
    uint16_t vertexCount = 0;
    short* targets[4] = {};
    short start[4] = {};
    short end[4] = {};
};

// The two vectors run in parallel, one element per key. Both stay empty when set-up gives up on
// the layout.
struct Sequence
{
    std::vector<float> times;
    std::vector<Key> keys;
};

// Set-up results by sequence address. A fresh asset at an old address is set
// up again (its set-up bit is clear) and replaces the old entry.
std::unordered_map<const void*, std::unique_ptr<Sequence>>& sequences()
{
    static std::unordered_map<const void*, std::unique_ptr<Sequence>> m;
    return m;
}

const Sequence* find(const void* seq)
{
    auto it = sequences().find(seq);
    return it == sequences().end() ? nullptr : it->second.get();
}

uint32_t serviceInfo(unsigned int id, const void* data, uint32_t* type)
{
    *type = 0;
    uint32_t size = 0;
    // The service's facts count only when it holds this very pointer under the id. Data from
    // elsewhere gets size 0 and type 0, which the callers take as not known.
    if (!id || !data || xSTFindAsset(id, &size) != data)
        return 0;
    st_PKR_ASSET_TOCINFO toc;
    if (xSTGetAssetInfo(id, &toc) && toc.typeref)
        *type = toc.typeref->typetag;
    return size;
}

struct Model
{
    RpAtomic* atomic = nullptr;
    const uint8_t* block = nullptr;
    uint32_t blockSize = kUnknownSize;
};

// Each target of a block: V x 3 values padded to eight, twice with normals.
uint32_t targetBytes(uint32_t vertices, uint32_t blockFlags)
{
    // Rounds the value count up to a multiple of eight: 10 vertices give 30 values, padded to 32,
    // so 64 bytes, or 128 with normals.
    const uint32_t values = (vertices * 3 + 7) & ~7u;
    return values * 2 * ((blockFlags & XMORPHTARGET_NORMALS) ? 2 : 1);
}

// A key's targets, or none when any does not fit the block or the model.
void resolveTargets(Key& key, const uint8_t* rec, const Model& model)
{
    if (!model.block || model.blockSize < kBlockHeaderSize)
        return;
    const uint32_t vertices = be16(model.block + 6);
    const uint32_t blockFlags = be32(model.block + 8);
    key.blockFlags = uint16_t(blockFlags);
    key.vertexCount = uint16_t(vertices);
    // The block's own scale is folded into the key's, so rendering passes on a single factor.
    key.scale *= beFloat(model.block + 12);
    const uint32_t geometryVerts = iModelVertCount(model.atomic);
    if (vertices == 0 || vertices != geometryVerts)
    {
        OSReport("xMorph: target block of %u vertices for a model of %u: drawn unmorphed\n", vertices, geometryVerts);
        return;
    }
    const uint64_t each = targetBytes(vertices, blockFlags);
    // Gathered locally and copied to the key only after all four slots pass, so an early return
    // cannot leave a partial mix behind.
    short* targets[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        const int32_t index = int32_t(be32(rec + 16 + 4 * k));
        if (index == -1)
            continue;
        // Worked out in 64 bits so that a large index cannot wrap round the check. With 128-byte
        // targets, index 2 ends at 32 + 3 * 128 = 416, which the block size has to reach.
        const uint64_t end = kBlockHeaderSize + (uint64_t(index) + 1) * each;
        if (index < 0 || (model.blockSize != kUnknownSize && end > model.blockSize))
        {
            OSReport("xMorph: target %d beyond its block: drawn unmorphed\n", index);
            return;
        }
        targets[k] = reinterpret_cast<short*>(const_cast<uint8_t*>(model.block) + kBlockHeaderSize + index * each);
    }
    std::memcpy(key.targets, targets, sizeof(targets));
}

// The byte after the names (2 per model) from `at`, or 0 when they run out.
uint32_t skipNames(const uint8_t* seq, uint32_t at, uint32_t size, uint32_t names, std::vector<char*>& out)
{
    for (uint32_t i = 0; i < names; ++i)
    {
        // Pointers are added in stored order, so entry 2 * m + w is the name for word w of model
        // m.
        out.push_back(reinterpret_cast<char*>(const_cast<uint8_t*>(seq) + at));
        while (at < size && seq[at] != 0)
            ++at;
        if (at >= size)
            return 0;
        ++at;
    }
    return at;
}

} // namespace

bool xMorphSeqIsSequence(const void* raw)
{
    return raw && (be32(static_cast<const uint8_t*>(raw)) & ~XMORPHSEQ_SETUP) == XMORPHSEQ_MARKER;
}

void xMorphSeqSetup(void* seq, void* (*resolve)(unsigned int id, char* name))
{
    uint32_t type;
    // A null sequence asks for id 0 and gets size 0; the call below then returns at its own null
    // check.
    uint32_t size = serviceInfo(seq ? PKRAssetIDFromInst(seq) : 0, seq, &type);
    xMorphSeqSetup(seq, size ? size : kUnknownSize, resolve, serviceInfo);
}

void xMorphSeqSetup(void* seqData, uint32_t size, void* (*resolve)(unsigned int id, char* name), xMorphAssetInfo info)
{
    auto* seq = static_cast<uint8_t*>(seqData);
    if (!seq || size < kHeaderSize)
        return;
    const uint32_t flags = be32(seq);
    if (flags & XMORPHSEQ_SETUP)
        return;
    // Sets the top bit of the big-endian word through its first byte, 0x51 becoming 0xD1. This
    // happens before the layout checks, so a sequence that fails them is not tried again.
    seq[0] |= uint8_t(XMORPHSEQ_SETUP >> 24);

    auto result = std::make_unique<Sequence>();
    // The reference survives the move because the Sequence itself stays where it is on the heap.
    // Filing it now means an early return below leaves an empty entry, which has duration 0 and
    // draws nothing.
    Sequence& s = *result;
    sequences()[seq] = std::move(result);
    const uint64_t keys = be32(seq + 8), models = be32(seq + 12);
    // For 3 keys and 1 model the tables end at 16 + 12 + 8 = 36, and without names the key records
    // fill bytes 36 to 180.
    const uint64_t tableEnd = kHeaderSize + keys * 4 + models * 8;
    if (tableEnd + keys * kKeySize > size)
    {
        OSReport("xMorph: sequence of %llu keys and %llu models overruns its %u bytes\n", (unsigned long long)keys,
                 (unsigned long long)models, size);
        return;
    }
    std::vector<char*> names;
    uint32_t keyAt = uint32_t(tableEnd);
    if (flags & XMORPHSEQ_NAMES)
        keyAt = skipNames(seq, keyAt, size, uint32_t(models * 2), names);
    // Checked again because the names push the key records back. A keyAt of 0 is how skipNames
    // reports a name that runs off the end.
    if (keyAt == 0 || uint64_t(keyAt) + keys * kKeySize > size)
    {
        OSReport("xMorph: sequence names or keys overrun its %u bytes\n", size);
        return;
    }

    std::vector<Model> table(models);
    const uint8_t* words = seq + kHeaderSize + keys * 4;
    for (uint32_t m = 0; m < models; ++m)
    {
        void* found[2] = {};
        for (int w = 0; w < 2; ++w)
        {
            const uint32_t id = be32(words + 8 * m + 4 * w);
            if (id && resolve)
                found[w] = resolve(id, names.empty() ? nullptr : names[2 * m + w]);
            if (!found[w])
                continue;
            uint32_t type = 0;
            const uint32_t known = info ? info(id, found[w], &type) : 0;
            // A model word naming anything but a model (or a block word naming
            // a model) would be read as the wrong thing.
            if (type != 0 && (type == kModelType) != (w == 0))
            {
                OSReport("xMorph: model table word %u of the wrong asset type\n", 2 * m + w);
                found[w] = nullptr;
            }
            else if (w == 1)
            {
                table[m].blockSize = known ? known : kUnknownSize;
            }
        }
        table[m].atomic = static_cast<RpAtomic*>(found[0]);
        table[m].block = static_cast<const uint8_t*>(found[1]);
        // The block must hold its whole header before the flags at offset 8 can be read.
        if (table[m].atomic && table[m].block && table[m].blockSize >= kBlockHeaderSize)
            iMorphOptimize(table[m].atomic, (be32(table[m].block + 8) & XMORPHTARGET_NORMALS) != 0);
    }

    s.times.resize(keys);
    for (uint32_t i = 0; i < keys; ++i)
        s.times[i] = beFloat(seq + kHeaderSize + 4 * i);
    s.keys.resize(keys);
    for (uint32_t i = 0; i < keys; ++i)
    {
        const uint8_t* rec = seq + keyAt + i * kKeySize;
        Key& key = s.keys[i];
        key.rate = beFloat(rec + 4);
        key.scale = beFloat(rec + 8);
        for (int k = 0; k < 4; ++k)
        {
            // The cast to short makes the stored 16 bits signed, so 0xFFFF becomes a weight of -1.
            key.start[k] = short(be16(rec + 32 + 2 * k));
            key.end[k] = short(be16(rec + 40 + 2 * k));
        }
        const uint32_t index = be32(rec);
        if (index >= models)
        {
            OSReport("xMorph: key %u names model %u of %llu: not drawn\n", i, index, (unsigned long long)models);
            continue;
        }
        key.model = table[index].atomic;
        if (key.model)
            resolveTargets(key, rec, table[index]);
    }
}

float xMorphSeqDuration(xMorphSeqFile* seq)
{
    if (!seq)
        return 0.0f;
    // An existing entry answers first, even an empty one from a failed set-up. Without an entry
    // the last time is read from the stored table.
    if (const Sequence* s = find(seq))
        return s->times.empty() ? 0.0f : s->times.back();
    const auto* p = reinterpret_cast<const uint8_t*>(seq);
    const uint32_t keys = be32(p + 8);
    return keys ? beFloat(p + kHeaderSize + 4 * (keys - 1)) : 0.0f;
}

void xMorphRender(xMorphSeqFile* seq, RwMatrixTag* mat, float t)
{
    const Sequence* s = find(seq);
    if (!s || s->keys.empty())
        return;
    const float last = s->times.back();
    // Written as a negated test so that a NaN time also becomes 0.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > last)
        t = last;
    // Picks the last key whose time is strictly below t. With times 0, 0.5 and 1, t = 0.5 still
    // plays key 0 to its end and t = 1 plays key 1, so with rising times the last of several keys
    // only marks the end.
    size_t i = 0;
    for (size_t k = 1; k < s->times.size(); ++k)
        if (s->times[k] < t)
            i = k;
    const Key& key = s->keys[i];
    if (!key.model)
        return;
    // Slot 0 decides: a key without its first target draws the plain model even if other slots are
    // filled.
    if (!key.targets[0])
    {
        iModelRender(key.model, mat);
        return;
    }
    // Progress through the key: at a rate of 2, a time 0.25 past the key's start gives 0.5, and a
    // weight running from 0 to 1000 is then 500.
    const float g = key.rate * (t - s->times[i]);
    short weights[4];
    for (int k = 0; k < 4; ++k)
    {
        // A rate that overshoots the key still gives a weight in range.
        const float w = float(key.start[k]) + float(key.end[k] - key.start[k]) * g;
        // The negated comparison sends NaN to the lower limit too; converting NaN or an
        // out-of-range float to short is undefined.
        weights[k] = g == 0.0f ? key.start[k] : short(!(w > -32768.0f) ? -32768.0f : w > 32767.0f ? 32767.0f : w);
    }
    short* targets[4] = {key.targets[0], key.targets[1], key.targets[2], key.targets[3]};
    iMorphRender(key.model, mat, targets, weights, key.blockFlags & XMORPHTARGET_NORMALS, key.scale);
}

/*
 * Lays out a package and writes it as nested big-endian chunks. WritePackage checks the spec,
 * fixes the order inside each layer, and runs WriteToc once with blank placements to learn the
 * table's size. With that size it can give each asset an absolute file offset, then it runs
 * WriteToc again with the real placements and copies the data behind it. This works only while the
 * table's size does not depend on the placements.
 */
#include "tools/common/pkg_writer.h"

#include "engine/package/xpkrformat.h"
#include "tools/common/tool_files.h"

#include <algorithm>
#include <cstdio>

namespace pkgtool {
namespace {

// Big-endian chunk output with nested size patching.
class ChunkOut {
public:
    std::vector<uint8_t> buf;

    void U32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        buf.insert(buf.end(), b, b + 4);
    }
    // max limits the characters, not the terminator. A second zero is added where needed to make
    // the field even: "abc" takes 4 bytes and "ab" also takes 4.
    void Text(const std::string& s, size_t max) {
        std::string t = s.substr(0, max);
        buf.insert(buf.end(), t.begin(), t.end());
        buf.push_back(0);
        if (t.size() % 2 == 0) buf.push_back(0);
    }
    // Writes a zero size and remembers its position for End() to patch. Open chunks form a stack,
    // so each Begin needs its End, and the innermost chunk closes first.
    void Begin(uint32_t id) {
        U32(id);
        open_.push_back(buf.size());
        U32(0);
    }
    void End() {
        size_t at = open_.back();
        open_.pop_back();
        // The size leaves out the chunk's own id and size words. The pad byte after an odd size is
        // not counted in it, but it does count in the parent, which closes later.
        uint32_t size = uint32_t(buf.size() - at - 4);
        for (int i = 0; i < 4; ++i) buf[at + i] = uint8_t(size >> (24 - 8 * i));
        if (size & 1) buf.push_back(0);
    }
    void Leaf(uint32_t id, std::initializer_list<uint32_t> words) {
        Begin(id);
        for (uint32_t w : words) U32(w);
        End();
    }

private:
    std::vector<size_t> open_;
};

// Rounds up to a multiple of a: 33 with 32 gives 64, and 64 stays 64. An a of 0 or 1 returns v and
// avoids dividing by zero.
uint32_t AlignUp(uint32_t v, uint32_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }

// Writes QAVA, PACK and DICT with the given placements; the result's size does
// not depend on the placement values, so a first pass measures it.
void WriteToc(ChunkOut& out, const PackageSpec& spec, const std::vector<AssetPlacement>& place,
              const std::vector<std::vector<uint32_t>>& layerOrder) {
    out.Begin(pkrfmt::QAVA);
    out.End();

    out.Begin(pkrfmt::PACK);
    out.Begin(pkrfmt::PVER);
    out.U32(spec.subVersion);
    out.U32(spec.clientVersion);
    // The version chunk is one word shorter without this field, so its size tells the two forms
    // apart.
    if (spec.writeCompat) out.U32(spec.compatVersion);
    out.End();
    out.Leaf(pkrfmt::PFLG, {spec.flags});
    out.Leaf(pkrfmt::PCNT, {uint32_t(spec.assets.size()), uint32_t(spec.layers.size()), 0, 0, 0});
    out.Begin(pkrfmt::PCRT);
    out.U32(spec.created);
    if (spec.subVersion >= pkrfmt::kDebugChecksumSubVersion) out.Text(spec.createdText, pkrfmt::kDateTextMax);
    out.End();
    out.Leaf(pkrfmt::PMOD, {spec.modified});
    out.Begin(pkrfmt::PLAT);
    out.U32(spec.platformId);
    for (const std::string& t : spec.platformTexts) out.Text(t, pkrfmt::kPlatTextMax);
    out.End();
    out.End();

    out.Begin(pkrfmt::DICT);
    out.Begin(pkrfmt::ATOC);
    out.Leaf(pkrfmt::AINF, {0});
    // Headers follow the order of spec.assets, not the layer order, and place is indexed the same
    // way.
    for (size_t i = 0; i < spec.assets.size(); ++i) {
        const AssetSpec& a = spec.assets[i];
        out.Begin(pkrfmt::AHDR);
        out.U32(a.id);
        out.U32(a.type);
        out.U32(place[i].offset);
        out.U32(place[i].size);
        out.U32(place[i].plus);
        out.U32(a.flags);
        if (spec.debugRecords) {
            out.Begin(pkrfmt::ADBG);
            out.U32(a.align);
            out.Text(a.name, pkrfmt::kDateTextMax);
            out.Text(a.source, pkrfmt::kDateTextMax);
            if (spec.subVersion >= pkrfmt::kDebugChecksumSubVersion) {
                // The checksum is informational; a simple additive sum keeps the
                // writer free of engine state.
                uint32_t sum = 0;
                // Each step multiplies the running sum first, so byte order matters: 1, 2 gives 33
                // while 2, 1 gives 63. It wraps at 32 bits.
                for (uint8_t b : a.data) sum = sum * 31 + b;
                out.U32(sum);
            }
            out.End();
        }
        out.End();
    }
    out.End();
    out.Begin(pkrfmt::LTOC);
    out.Leaf(pkrfmt::LINF, {0});
    for (size_t l = 0; l < spec.layers.size(); ++l) {
        out.Begin(pkrfmt::LHDR);
        out.U32(spec.layers[l].type);
        out.U32(uint32_t(layerOrder[l].size()));
        // The spec refers to assets by index, but the file lists their ids, in the order in which
        // the data is laid out.
        for (uint32_t idx : layerOrder[l]) out.U32(spec.assets[idx].id);
        if (spec.debugRecords) {
            out.Begin(pkrfmt::LDBG);
            if (spec.subVersion >= pkrfmt::kDebugChecksumSubVersion) out.U32(0);
            out.End();
        }
        out.End();
    }
    out.End();
    out.End();
}

} // namespace

// Moves the layer's first asset that has data to the front and keeps the others in order: empty,
// empty, A, B becomes A, empty, empty, B. WritePackage thereby places A exactly at the layer's
// start. A layer with no data, or one already led by data, is returned unchanged.
std::vector<uint32_t> OrderLayerAssets(const PackageSpec& spec, const LayerSpec& layer) {
    std::vector<uint32_t> order = layer.assets;
    auto firstData = std::find_if(order.begin(), order.end(),
                                  [&](uint32_t i) { return i < spec.assets.size() && !spec.assets[i].data.empty(); });
    if (firstData != order.end() && firstData != order.begin()) std::rotate(order.begin(), firstData, firstData + 1);
    return order;
}

// On failure error is set and bytes stays empty, though placement may already be partly filled.
WriteResult WritePackage(const PackageSpec& spec) {
    WriteResult res;
    std::vector<std::vector<uint32_t>> layerOrder;
    // -1 means "in no layer"; the last placement loop relies on it to find such assets.
    std::vector<int> layerOf(spec.assets.size(), -1);
    for (size_t l = 0; l < spec.layers.size(); ++l) {
        for (uint32_t idx : spec.layers[l].assets) {
            if (idx >= spec.assets.size()) {
                res.error = "layer " + std::to_string(l) + " names asset index " + std::to_string(idx) + " that does not exist";
                return res;
            }
            // Also catches an index listed twice within the same layer. An asset has a single
            // placement, so a second listing would overwrite the first.
            if (layerOf[idx] >= 0) {
                res.error = "asset '" + spec.assets[idx].name + "' is in more than one layer";
                return res;
            }
            layerOf[idx] = int(l);
        }
        layerOrder.push_back(OrderLayerAssets(spec, spec.layers[l]));
    }
    for (size_t i = 0; i < spec.assets.size(); ++i) {
        for (size_t j = i + 1; j < spec.assets.size(); ++j) {
            if (spec.assets[i].id == spec.assets[j].id) {
                char msg[96];
                std::snprintf(msg, sizeof msg, "asset id 0x%08X appears twice", spec.assets[i].id);
                res.error = msg;
                return res;
            }
        }
        // Callers may build a spec without ParseManifest, so ids and alignments are checked here
        // too.
        uint32_t a = spec.assets[i].align;
        if (a == 0 || (a & (a - 1)) != 0) {
            res.error = "asset '" + spec.assets[i].name + "' has an alignment that is not a power of two";
            return res;
        }
    }

    res.placement.assign(spec.assets.size(), AssetPlacement{});
    // The placements are still blank in this pass; only the length of the output is used.
    ChunkOut measure;
    WriteToc(measure, spec, res.placement, layerOrder);
    const uint32_t tocSize = uint32_t(measure.buf.size());
    // STRM header: STRM(8) DHDR(8+4) DPAK(8), then the data.
    const uint32_t dataStart = tocSize + 8 + 12 + 8;

    uint64_t cursor = dataStart;
    for (size_t l = 0; l < spec.layers.size(); ++l) {
        // Layers start on their own read unit so a rounded-up block read does not
        // reach far into the next one.
        cursor = AlignUp(uint32_t(cursor), pkrfmt::kLayerRounding);
        const uint64_t layerStart = cursor;
        const std::vector<uint32_t>& order = layerOrder[l];
        for (size_t k = 0; k < order.size(); ++k) {
            const AssetSpec& a = spec.assets[order[k]];
            AssetPlacement& p = res.placement[order[k]];
            // Alignment counts from the layer's start, not the file's: with a layer at 2048,
            // cursor 2053 and align 16, the asset goes to 2048 + 16 = 2064. Empty assets do not
            // move the cursor.
            if (!a.data.empty()) cursor = layerStart + AlignUp(uint32_t(cursor - layerStart), a.align);
            p.offset = uint32_t(cursor);
            p.size = uint32_t(a.data.size());
            cursor += a.data.size();
            // Plus bytes bring the next asset to its alignment; the last one is
            // padded to 32 bytes, the disc transfer unit.
            uint32_t nextAlign = 32;
            if (k + 1 < order.size()) {
                const AssetSpec& n = spec.assets[order[k + 1]];
                // An empty successor needs no alignment, so the padding is left to the last empty
                // asset before the next one with data.
                nextAlign = n.data.empty() ? 1 : n.align;
            }
            uint64_t next = layerStart + AlignUp(uint32_t(cursor - layerStart), nextAlign);
            // If an asset ends 5 bytes into the layer and the next needs 16, plus is 11. The
            // cursor itself is not advanced here; the next round aligns it to the same place.
            p.plus = uint32_t(next - cursor);
            // A layer that ends in an empty asset gets no tail padding.
            if (k + 1 == order.size() && a.data.empty()) p.plus = 0;
            if (cursor > kMaxPackageBytes) {
                res.error = "package larger than the " + std::to_string(kMaxPackageBytes) + " bytes a package may hold";
                return res;
            }
        }
        if (!order.empty()) {
            const AssetPlacement& last = res.placement[order.back()];
            // Steps over the last asset's plus bytes, so that the next layer cannot start inside
            // them.
            cursor = uint64_t(last.offset) + last.size + last.plus;
        }
    }
    // Assets in no layer still get their bytes written, after all layers.
    for (size_t i = 0; i < spec.assets.size(); ++i) {
        if (layerOf[i] >= 0) continue;
        // With no layer to count from, these are aligned from the start of the file, and their
        // plus is not set.
        cursor = AlignUp(uint32_t(cursor), spec.assets[i].align);
        res.placement[i].offset = uint32_t(cursor);
        res.placement[i].size = uint32_t(spec.assets[i].data.size());
        cursor += spec.assets[i].data.size();
        if (cursor > kMaxPackageBytes) {
            res.error = "package larger than the " + std::to_string(kMaxPackageBytes) + " bytes a package may hold";
            return res;
        }
    }
    const uint64_t fileEnd = AlignUp(uint32_t(cursor), 32);

    ChunkOut out;
    WriteToc(out, spec, res.placement, layerOrder);
    // The offsets were computed from the first pass; a table of another length would make them all
    // point to the wrong bytes.
    if (out.buf.size() != tocSize) {
        res.error = "internal: table of contents changed size";
        return res;
    }
    // These headers are written by hand because their sizes are already known and the data is
    // filled in later. With a table of 1000 bytes and a file end of 1056, STRM gets 48, which is
    // 12 for DHDR, 8 for the DPAK header and 28 of data.
    out.U32(pkrfmt::STRM);
    out.U32(uint32_t(fileEnd - tocSize - 8));
    out.Leaf(pkrfmt::DHDR, {0xFFFFFFFFu});
    out.U32(pkrfmt::DPAK);
    out.U32(uint32_t(fileEnd - dataStart));
    // Growing the buffer to its final length fills the gaps and padding with zeros, and must
    // precede the copies, which write to absolute offsets inside it.
    out.buf.resize(fileEnd, 0);
    for (size_t i = 0; i < spec.assets.size(); ++i) {
        const std::vector<uint8_t>& d = spec.assets[i].data;
        std::copy(d.begin(), d.end(), out.buf.begin() + res.placement[i].offset);
    }
    res.bytes = std::move(out.buf);
    return res;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::string why;
    if (toolfiles::WriteOutput(path, bytes, &why)) return true;
    // error may be null if the caller wants only the result.
    if (error) *error = why;
    return false;
}

} // namespace pkgtool

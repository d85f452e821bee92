// pkglist FILE: prints a package's chunk tree, table of contents and layers,
// and checks them: the writer's own layout rules here, and whatever the
// engine's reader finds when it opens the package and reads its layers.
// Exit status 0 when the package is sound, 1 when not, 2 when the file cannot
// be read.
#include "engine/package/xpkrformat.h"
#include "sdk/host/option_parser.h"
#include "tools/common/pkg_writer.h"
#include "tools/common/tool_files.h"
#include "tools/pkglist/reader_verdict.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Prints a package's structure and counts the distinct problems found by its own walk and by the
// engine's reader. Tree prints the chunks as they nest; Toc walks them again and gathers the
// assets and layers; Check then compares these with the stated counts and the layout rules. Toc
// must therefore run before Check. Each finding goes through Problem, and its count decides
// between exit status 0 and 1.
unsigned long long ULL(uint64_t v) { return v; }

// Reads big-endian words from a vector it only refers to, so the vector must outlive it.
struct Bytes {
    const std::vector<uint8_t>& b;
    bool U32(uint64_t at, uint64_t end, uint32_t* v) const {
        // Tests both the enclosing chunk's end and the file's end. On failure *v is left alone, so
        // callers that set it to 0 beforehand still have 0.
        if (at + 4 > end || at + 4 > b.size()) return false;
        *v = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
        return true;
    }
};

// Takes the highest byte first: 0x5041434B gives "PACK". Unprintable bytes become '?', so damaged
// ids cannot upset the terminal.
std::string Code(uint32_t c) {
    std::string s;
    for (int i = 3; i >= 0; --i) {
        char ch = char(c >> (8 * i));
        s += (ch >= 32 && ch < 127) ? ch : '?';
    }
    return s;
}

// size is what the header states, while end may have been cut back to the parent's end, so the two
// can disagree in a damaged file.
struct Chunk {
    uint32_t id = 0, size = 0;
    uint64_t data = 0, end = 0; // data start, end of data (pad excluded)
};

struct Asset {
    uint32_t id, type, offset, size, plus, flags;
    std::string name;  // from the debug record, when the package holds one
};
struct Layer {
    uint32_t type;
    std::vector<uint32_t> ids;
};

// Good for one Run: the tables, the problem count and the reported messages are never reset.
class Lister {
public:
    explicit Lister(const std::vector<uint8_t>& data) : bytes_{data} {}

    int Run(const std::string& path) {
        // An empty file still goes through the remaining steps; the walks find nothing and Check
        // returns at once.
        if (bytes_.b.empty()) Problem("the file is empty");
        std::puts("chunk tree:");
        Tree(0, bytes_.b.size(), 0);
        Toc();
        Check();
        const ReaderVerdict reader = ReadWithEngineReader(path);
        // The message is passed as an argument, not as the format, so a percent sign in it is
        // printed as it stands.
        for (const std::string& m : reader.messages) Problem("reader: %s", m.c_str());
        if (problems_ == 0) std::puts("package is sound");
        else std::printf("%d problem(s)%s\n", problems_, reader.refused ? "; the game cannot use the package" : "");
        return problems_ == 0 ? 0 : 1;
    }

private:
    Bytes bytes_;
    int problems_ = 0;
    // The message texts already printed; a repeat is neither printed nor counted.
    std::set<std::string> reported_;
    // Set by Toc when the file starts with QAVA; without it Check has nothing to compare.
    bool sawQava_ = false;
    // assetCount_ and layerCount_ are what PCNT states, not what the table holds.
    uint32_t subVersion_ = 0, clientVersion_ = 0, assetCount_ = 0, layerCount_ = 0;
    bool sawPcnt_ = false;
    std::vector<Asset> assets_;
    std::vector<Layer> layers_;

    // The format is argument 2 because the hidden this pointer is argument 1.
    __attribute__((format(printf, 2, 3))) void Problem(const char* fmt, ...) {
        char msg[256];
        va_list ap;
        va_start(ap, fmt);
        // Cuts the text at 255 characters; the cut text is also what duplicates are compared by.
        std::vsnprintf(msg, sizeof msg, fmt, ap);
        va_end(ap);
        // The tree walk and the table walk meet the same broken chunk; report it once.
        if (!reported_.insert(msg).second) return;
        ++problems_;
        std::printf("problem: %s\n", msg);
    }

    // Reads the chunk at 'at' inside [.., parentEnd); false when no whole header fits.
    bool ChunkAt(uint64_t at, uint64_t parentEnd, Chunk* c) {
        if (!bytes_.U32(at, parentEnd, &c->id) || !bytes_.U32(at + 4, parentEnd, &c->size)) return false;
        c->data = at + 8;
        c->end = c->data + c->size;
        if (c->end > parentEnd) {
            // A chunk at 80 with size 40 in a parent ending at 100 has its data at 88 and would
            // end at 128, so it is reported as 28 bytes over and cut to 100. The walk can then go
            // on without leaving the parent.
            Problem("chunk %s at offset %llu runs %llu bytes past its parent", Code(c->id).c_str(), ULL(at), ULL(c->end - parentEnd));
            c->end = parentEnd;
        }
        return true;
    }

    // Chunks whose data is child chunks from the first byte. AHDR and LHDR have fields in front of
    // their children, so Tree handles them separately.
    static bool HasChildren(uint32_t id) {
        return id == pkrfmt::PACK || id == pkrfmt::DICT || id == pkrfmt::STRM || id == pkrfmt::ATOC ||
               id == pkrfmt::LTOC;
    }

    void Tree(uint64_t at, uint64_t end, int depth) {
        Chunk c;
        while (at < end && ChunkAt(at, end, &c)) {
            std::printf("%*s%s  size %u  at %llu\n", depth * 2 + 2, "", Code(c.id).c_str(), c.size,
                        (unsigned long long)(c.data - 8));
            if (HasChildren(c.id)) Tree(c.data, c.end, depth + 1);
            else if (c.id == pkrfmt::AHDR && c.size > pkrfmt::kAhdrFixedSize)
                Tree(c.data + pkrfmt::kAhdrFixedSize, c.end, depth + 1);
            else if (c.id == pkrfmt::LHDR) {
                uint32_t n = 0;
                // Children follow the type, the count and the ids: with 3 ids they start at byte 8
                // + 12 = 20. The sum is done in 64 bits, so a huge count cannot wrap round and
                // pass the test.
                if (bytes_.U32(c.data + 4, c.end, &n) && uint64_t(8) + uint64_t(n) * 4 < c.size)
                    Tree(c.data + 8 + uint64_t(n) * 4, c.end, depth + 1);
            }
            // A chunk of odd size is followed by a pad byte that its size leaves out: data at 8
            // with size 5 ends at 13, and the next chunk starts at 14.
            at = c.end + (c.size & 1);
        }
        // The first test also guards the subtraction, since the pad step can carry at one past end
        // and the unsigned difference would wrap.
        if (at < end && end - at < 8) Problem("%llu stray byte(s) at the end of a chunk", ULL(end - at));
    }

    void Toc() {
        Chunk c;
        uint64_t at = 0, end = bytes_.b.size();
        bool first = true;
        while (at < end && ChunkAt(at, end, &c)) {
            // Returning here leaves sawQava_ false and the tables empty, so Check is skipped too.
            if (first && c.id != pkrfmt::QAVA) {
                Problem("first chunk is %s, not QAVA: the reader finds no table of contents", Code(c.id).c_str());
                return;
            }
            if (first) sawQava_ = true;
            first = false;
            if (c.id == pkrfmt::PACK) Pack(c);
            if (c.id == pkrfmt::DICT) {
                // sawPcnt_ is set by Pack, so this depends on PACK having been met earlier in the
                // file.
                if (!sawPcnt_) Problem("DICT comes before any PCNT");
                Dict(c);
                // Only the first DICT is read; later chunks appear in the tree alone.
                break;
            }
            at = c.end + (c.size & 1);
        }
        std::printf("package: sub-version %u, client version 0x%X, %zu asset(s), %zu layer(s)\n", subVersion_,
                    clientVersion_, assets_.size(), layers_.size());
        for (const Asset& a : assets_) {
            std::printf("  asset 0x%08X %s offset %u size %u plus %u flags 0x%X", a.id, Code(a.type).c_str(),
                        a.offset, a.size, a.plus, a.flags);
            if (!a.name.empty()) std::printf(" name %s", a.name.c_str());
            std::printf("\n");
        }
        for (size_t l = 0; l < layers_.size(); ++l) {
            std::printf("  layer %zu %s:", l, pkrfmt::LayerTypeName(layers_[l].type));
            for (uint32_t id : layers_[l].ids) std::printf(" 0x%08X", id);
            std::printf("\n");
        }
    }

    void Pack(const Chunk& pack) {
        Chunk c;
        for (uint64_t at = pack.data; at < pack.end && ChunkAt(at, pack.end, &c); at = c.end + (c.size & 1)) {
            if (c.id == pkrfmt::PVER) {
                // The results can be ignored: a word that is missing leaves its version at 0, and
                // the size test below reports it.
                bytes_.U32(c.data, c.end, &subVersion_);
                bytes_.U32(c.data + 4, c.end, &clientVersion_);
                if (c.size < 8) Problem("PVER is shorter than 8 bytes");
            } else if (c.id == pkrfmt::PCNT) {
                sawPcnt_ = true;
                if (!bytes_.U32(c.data, c.end, &assetCount_) || !bytes_.U32(c.data + 4, c.end, &layerCount_))
                    Problem("PCNT is shorter than 8 bytes");
            }
        }
    }

    // The asset's name from its "ADBG" child (alignment, name, source, ...).
    std::string DebugName(const Chunk& ahdr) {
        Chunk c;
        // Starts behind the fixed fields. In an AHDR too short to hold them the loop never runs,
        // and the name stays empty.
        for (uint64_t at = ahdr.data + pkrfmt::kAhdrFixedSize; at < ahdr.end && ChunkAt(at, ahdr.end, &c);
             at = c.end + (c.size & 1)) {
            if (c.id != pkrfmt::ADBG) continue;
            std::string name;
            // Skips the 4-byte alignment, then stops at a zero byte, the chunk's end or the length
            // limit, so an unterminated name cannot run on.
            for (uint64_t i = c.data + 4; i < c.end && bytes_.b[i] != 0 && name.size() < pkrfmt::kDateTextMax; ++i)
                name += char(bytes_.b[i]);
            return name;
        }
        return {};
    }

    void Dict(const Chunk& dict) {
        Chunk c, d;
        for (uint64_t at = dict.data; at < dict.end && ChunkAt(at, dict.end, &c); at = c.end + (c.size & 1)) {
            // Goes exactly two levels down. Chunks here were already checked by Tree, and Problem
            // drops the repeated messages.
            for (uint64_t in = c.data; in < c.end && ChunkAt(in, c.end, &d); in = d.end + (d.size & 1)) {
                if (c.id == pkrfmt::ATOC && d.id == pkrfmt::AHDR) {
                    // Zeroed first, because a short AHDR is reported but still added to the table,
                    // with 0 in the fields it could not supply.
                    Asset a{};
                    if (!bytes_.U32(d.data, d.end, &a.id) || !bytes_.U32(d.data + 4, d.end, &a.type) ||
                        !bytes_.U32(d.data + 8, d.end, &a.offset) || !bytes_.U32(d.data + 12, d.end, &a.size) ||
                        !bytes_.U32(d.data + 16, d.end, &a.plus) || !bytes_.U32(d.data + 20, d.end, &a.flags))
                        Problem("AHDR at offset %llu is shorter than its fields", ULL(d.data - 8));
                    a.name = DebugName(d);
                    assets_.push_back(a);
                } else if (c.id == pkrfmt::LTOC && d.id == pkrfmt::LHDR) {
                    Layer l{};
                    uint32_t n = 0;
                    if (!bytes_.U32(d.data, d.end, &l.type) || !bytes_.U32(d.data + 4, d.end, &n))
                        Problem("LHDR at offset %llu is shorter than its fields", ULL(d.data - 8));
                    // n comes from the file, so the loop ends at the first id that does not fit;
                    // the ids read so far are kept.
                    for (uint32_t i = 0; i < n; ++i) {
                        uint32_t id;
                        if (!bytes_.U32(d.data + 8 + uint64_t(i) * 4, d.end, &id)) {
                            Problem("LHDR at offset %llu lists %llu ids but holds fewer", ULL(d.data - 8), ULL(n));
                            break;
                        }
                        l.ids.push_back(id);
                    }
                    layers_.push_back(l);
                }
            }
        }
    }

    // The writer's layout rules the reader takes on trust (the reader's own
    // checks come from the reader itself).
    void Check() {
        if (!sawQava_) return;
        if (assets_.size() != assetCount_)
            Problem("PCNT counts %llu asset(s), the table holds %llu", ULL(assetCount_), ULL(assets_.size()));
        if (layers_.size() != layerCount_)
            Problem("PCNT counts %llu layer(s), the table holds %llu", ULL(layerCount_), ULL(layers_.size()));
        // Points into assets_, which must not change from here on. When an id appears twice, the
        // first asset stays in the map.
        std::map<uint32_t, const Asset*> byId;
        for (const Asset& a : assets_)
            if (!byId.emplace(a.id, &a).second) Problem("asset id 0x%08X appears twice", a.id);
        for (size_t l = 0; l < layers_.size(); ++l) {
            const Layer& layer = layers_[l];
            if (layer.type >= pkrfmt::LAYER_TYPE_COUNT)
                Problem("layer %llu has type %u, which the reader does not know: it is read with no read callbacks, "
                        "so its assets never become objects",
                        ULL(l), layer.type);
            uint64_t length = 0;
            for (size_t k = 0; k < layer.ids.size(); ++k) {
                auto it = byId.find(layer.ids[k]);
                // An id that is not in the table adds nothing to the length.
                if (it == byId.end()) continue;
                const Asset& a = *it->second;
                if (k == 0 && (a.offset == 0 || a.size == 0))
                    Problem("layer %llu starts with an empty asset: nothing of it would be placed", ULL(l));
                // The plus bytes count between assets but not after the last: sizes 100 and 50
                // with plus 28 and 14 give 100 + 28 + 50 = 178.
                length += a.size + (k + 1 < layer.ids.size() ? a.plus : 0);
            }
            std::printf("  layer %zu block: %llu byte(s), read as %u\n", l, (unsigned long long)length,
                        pkrfmt::LayerRoundUp(length));
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    OptionParser options("pkglist", "FILE",
                         "Prints and checks the package FILE: its chunk tree, table of contents and layers, and\n"
                         "what the game's package reader finds when it opens the package and reads its layers.\n"
                         "Exit status 0 when the package is sound, 1 when not, 2 when FILE cannot be read.");
    if (int status = options.parse(argc, argv, 1, 1); status >= 0) return status;
    const std::string path = options.arguments()[0];
    std::vector<uint8_t> data;
    std::string why;
    // Status 2 keeps an unreadable file apart from a package with problems, which gives 1.
    if (!toolfiles::ReadInput(path, pkgtool::kMaxPackageBytes, &data, &why)) {
        std::fprintf(stderr, "pkglist: %s\n", why.c_str());
        return 2;
    }
    return Lister(data).Run(path);
}

/*
 * Converts a card between its form in memory and the bytes of a host image file. The bytes are a
 * header, a directory with one fixed entry per file number, and the files' data packed in number
 * order, so parsing, serializing and resealing walk the directory with a running position. Loading
 * reads a file and parses it; saving serializes the card and swaps the result in by rename.
 * Parsing accepts two versions while serializing writes the newer one, so an older image changes
 * version at its next save.
 */
#include "sdk/card/card_image.h"

#include "sdk/host/host_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr char kMagic[8] = {'M', 'C', 'A', 'R', 'D', 'I', 'M', 'G'};
// Version 2 checks the directory and each file apart, so damage stays in the
// file it hits; version 1 (one checksum over everything) is still read.
constexpr uint32_t kVersion = 2;
constexpr uint32_t kVersionWholeChecksum = 1;
// In use are the magic at 0, version at 8, sector size at 12, block count at 16, encoding at 20,
// flags at 22 and a checksum at 24; the rest is written as zero.
constexpr size_t kHeaderSize = 64;
constexpr size_t kEntrySize = 64;
constexpr size_t kDirectorySize = kEntrySize * CARD_MAX_FILES;
constexpr uint16_t kFlagFormatted = 0x1;
constexpr uint16_t kFlagFailing = 0x2;
constexpr uint32_t kMaxBlocks = 4096;

// Numbers are stored high byte first whatever the host: 8192 is the bytes 00 00 20 00.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v); }
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }

// FNV-1a: catches a torn or edited image; not a security measure.
uint32_t checksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Answers false so that a test can set the reason and return in one statement.
bool fail(std::string& why, const char* text) {
    why = text;
    return false;
}

}  // namespace

// Counted afresh from the files, so there is no total to keep in step. The division is exact
// because data holds whole sectors, a rule that CARDCreate and the parser keep.
uint32_t CardImage::blocksUsed() const {
    uint32_t used = 0;
    for (const auto& f : files)
        if (f) used += uint32_t(f->data.size() / sectorSize);
    return used;
}

int CardImage::filesFree() const {
    int n = 0;
    for (const auto& f : files) n += f ? 0 : 1;
    return n;
}

int CardImage::find(const char* name) const {
    for (int i = 0; i < CARD_MAX_FILES; ++i)
        if (files[i] && std::strncmp(files[i]->stat.fileName, name, CARD_NAME_MAX) == 0) return i;
    return -1;
}

bool cardImageGeometryValid(uint32_t sectorSize, uint32_t blockCount) {
    // A power of two shares no bit with the number below it: 8192 & 8191 is 0, while 12288 & 12287
    // is 8192 and is refused. With the limits below, 8192, 16384, 32768 and 65536 remain.
    bool pow2 = sectorSize && (sectorSize & (sectorSize - 1)) == 0;
    return pow2 && sectorSize >= 8192 && sectorSize <= 65536 && blockCount >= 1 && blockCount <= kMaxBlocks;
}

bool cardImageParse(const uint8_t* data, size_t size, CardImage& out, std::string& why) {
    if (!data || size < kHeaderSize) return fail(why, "image shorter than its header");
    if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return fail(why, "not a card image");
    const uint32_t version = get32(data + 8);
    if (version != kVersion && version != kVersionWholeChecksum) return fail(why, "unknown image version");
    // Built aside and moved to out at the end, so a refused image leaves out as it was.
    CardImage img;
    img.sectorSize = get32(data + 12);
    img.blockCount = get32(data + 16);
    img.encoding = get16(data + 20);
    uint16_t flags = get16(data + 22);
    img.formatted = flags & kFlagFormatted;
    img.failing = flags & kFlagFailing;
    if (!cardImageGeometryValid(img.sectorSize, img.blockCount)) return fail(why, "bad sector size or block count");
    // An unformatted card has no directory; bytes after its header are ignored.
    if (!img.formatted) {
        out = std::move(img);
        return true;
    }
    if (size < kHeaderSize + kDirectorySize) return fail(why, "directory cut short");
    if (version == kVersionWholeChecksum) {
        if (checksum(data + kHeaderSize, size - kHeaderSize) != get32(data + 24)) return fail(why, "checksum mismatch");
    } else if (checksum(data + kHeaderSize, kDirectorySize) != get32(data + 24)) {
        return fail(why, "directory checksum mismatch");
    }

    uint64_t blocks = 0;
    // pos stays at or below size throughout, which keeps size - pos from wrapping.
    size_t pos = kHeaderSize + kDirectorySize;
    for (int i = 0; i < CARD_MAX_FILES; ++i) {
        const uint8_t* e = data + kHeaderSize + i * kEntrySize;
        // A zero first name byte marks a free entry, which owns no data.
        if (e[0] == 0) continue;
        if (std::memchr(e, 0, CARD_NAME_MAX) == nullptr) return fail(why, "file name not terminated");
        uint32_t count = get32(e + 40);
        if (count == 0) return fail(why, "file of no blocks");
        blocks += count;
        // Tested before the byte size is worked out, so a huge stored count stops here; the sum is
        // 64-bit and cannot wrap.
        if (blocks > img.blockCount) return fail(why, "files exceed the card");
        uint64_t bytes = uint64_t(count) * img.sectorSize;
        if (bytes > size - pos) return fail(why, "file data cut short");
        CardImageFile f;
        std::memcpy(f.stat.fileName, e, CARD_NAME_MAX);
        if (img.find(f.stat.fileName) >= 0) return fail(why, "two files of one name");
        std::memcpy(f.stat.gameCode, e + 32, 4);
        std::memcpy(f.stat.makerCode, e + 36, 2);
        f.stat.attributes = e[38];
        f.stat.bannerFormat = e[39];
        f.stat.time = get32(e + 44);
        f.stat.iconOffset = get32(e + 48);
        f.stat.iconFormats = get16(e + 52);
        f.stat.iconSpeeds = get16(e + 54);
        f.stat.commentOffset = get32(e + 56);
        f.stat.length = uint32_t(bytes);
        f.data.assign(data + pos, data + pos + bytes);
        // Damage in one file's data does not fail the card. Version 1 has no check per file, as
        // its single checksum was tested above.
        if (version == kVersion && checksum(f.data.data(), f.data.size()) != get32(e + 60)) {
            f.damaged = true;
            img.damagedFiles.push_back(i);
        }
        pos += bytes;
        img.files[i] = std::move(f);
    }
    if (pos != size) return fail(why, "trailing bytes after the files");
    out = std::move(img);
    return true;
}

// The total must match what the loop below writes, since the buffer is sized once and filled in
// place. Its zero fill also makes skipped entries read as free.
std::vector<uint8_t> cardImageSerialize(const CardImage& image) {
    size_t total = kHeaderSize;
    if (image.formatted) {
        total += kDirectorySize;
        for (const auto& f : image.files)
            if (f) total += f->data.size();
    }
    std::vector<uint8_t> out(total, 0);
    uint8_t* d = out.data();
    std::memcpy(d, kMagic, sizeof kMagic);
    put32(d + 8, kVersion);
    put32(d + 12, image.sectorSize);
    put32(d + 16, image.blockCount);
    put16(d + 20, image.encoding);
    put16(d + 22, uint16_t((image.formatted ? kFlagFormatted : 0) | (image.failing ? kFlagFailing : 0)));
    if (!image.formatted) return out;
    size_t pos = kHeaderSize + kDirectorySize;
    for (int i = 0; i < CARD_MAX_FILES; ++i) {
        if (!image.files[i]) continue;
        const CardImageFile& f = *image.files[i];
        uint8_t* e = d + kHeaderSize + i * kEntrySize;
        std::memcpy(e, f.stat.fileName, CARD_NAME_MAX);
        // The parser refuses a name without a terminator, so one is forced here.
        e[CARD_NAME_MAX - 1] = 0;
        std::memcpy(e + 32, f.stat.gameCode, 4);
        std::memcpy(e + 36, f.stat.makerCode, 2);
        e[38] = f.stat.attributes;
        e[39] = f.stat.bannerFormat;
        put32(e + 40, uint32_t(f.data.size() / image.sectorSize));
        put32(e + 44, f.stat.time);
        put32(e + 48, f.stat.iconOffset);
        put16(e + 52, f.stat.iconFormats);
        put16(e + 54, f.stat.iconSpeeds);
        put32(e + 56, f.stat.commentOffset);
        // A file found damaged keeps its wrong check, so it stays damaged.
        const uint32_t sum = checksum(f.data.data(), f.data.size());
        // The inverted sum cannot equal the real one, so the next parse flags the file again.
        put32(e + 60, f.damaged ? ~sum : sum);
        std::memcpy(d + pos, f.data.data(), f.data.size());
        pos += f.data.size();
    }
    // Comes last because it covers the per-file checks stored in the entries.
    put32(d + 24, checksum(d + kHeaderSize, kDirectorySize));
    return out;
}

// Does not validate the bytes first. Each file it reaches gets a matching check, so one that was
// marked damaged parses as sound afterwards.
void cardImageReseal(std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderSize) return;
    uint8_t* d = bytes.data();
    if (get32(d + 8) == kVersionWholeChecksum) {
        put32(d + 24, checksum(d + kHeaderSize, bytes.size() - kHeaderSize));
        return;
    }
    if (bytes.size() < kHeaderSize + kDirectorySize) return;
    const uint32_t sectorSize = get32(d + 12);
    size_t pos = kHeaderSize + kDirectorySize;
    for (int i = 0; i < CARD_MAX_FILES && sectorSize; ++i) {
        uint8_t* e = d + kHeaderSize + i * kEntrySize;
        if (e[0] == 0) continue;
        const uint64_t n = uint64_t(get32(e + 40)) * sectorSize;
        // Later positions depend on this length, so the walk ends and the remaining entries keep
        // their old checks; the directory checksum is still renewed.
        if (n > bytes.size() - pos) break;
        put32(e + 60, checksum(d + pos, size_t(n)));
        pos += size_t(n);
    }
    put32(d + 24, checksum(d + kHeaderSize, kDirectorySize));
}

bool cardImageLoadFile(const std::string& path, CardImage& out, std::string& why) {
    // Nothing beyond the largest image a card can declare is read, and a
    // pipe or a device is refused rather than read for ever.
    constexpr uint64_t kMaxImageBytes = kHeaderSize + kDirectorySize + uint64_t(kMaxBlocks) * 65536;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!HostReadRegularFile(path, kMaxImageBytes, &bytes, &reason)) {
        why = "cannot read the image file: " + reason;
        return false;
    }
    return cardImageParse(bytes.data(), bytes.size(), out, why);
}

bool cardImageSaveFile(const std::string& path, const CardImage& image, std::string& why) {
    // The image takes the name's place: a pipe or a device there is left alone.
    std::string reason;
    if (!HostCheckOutputFile(path, &reason)) return fail(why, reason.c_str());
    std::vector<uint8_t> bytes = cardImageSerialize(image);
    // Kept in the target's folder because a rename replaces a file in one step only within one
    // file system.
    std::string aside = path + ".tmp";
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    FILE* f = std::fopen(aside.c_str(), "wb");
    if (!f) return fail(why, "cannot create the image file");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands left of the && so that it runs even after an earlier failure, which for
    // fclose frees the handle. fsync must precede the rename, or the name could point at data not
    // yet on disk.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(aside.c_str(), path.c_str()) != 0) {
        std::remove(aside.c_str());
        return fail(why, "cannot write the image file");
    }
    return true;
}

/*
 * Splits one heap buffer into fixed-size blocks, each owned by a client id, and lets xSerial
 * cursors read and write them bit by bit. xSerialStartup lays out the blocks and has to run first.
 * setClient then finds the id's block, or claims the next unused one, and puts the cursor at its
 * start. The stream holds no types or lengths, so a reader must ask for the same sequence of sizes
 * as the writer. Running past a block sets the cursor's error instead of touching the next block.
 */
#include "engine/serial/xserializer.h"

#include "engine/memory/xMemMgr.h"
#include "sdk/os/os.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Blocks of clients not listed in the start-up table.
constexpr int32_t kDefaultClientSize = 400;

// Records are handed out in array order and stay where they are; inUse sorts pointers to them, so
// record pointers held by cursors survive an insertion.
struct SerialState {
    int32_t refcount = 0;
    uint32_t flags = 0;  // bit 0: the last loaded file had a foreign version
    uint8_t* buffer = nullptr;
    int32_t buflen = 0;
    st_SERIAL_CLIENT* records = nullptr;
    int32_t recordCount = 0;
    int32_t nextFree = 0;
    st_SERIAL_CLIENT** inUse = nullptr;  // sorted by id
    int32_t inUseCount = 0;
};

SerialState g_serial;
uint32_t sBitMask[32];
uint32_t sBitClear[32];

bool idLess(const st_SERIAL_CLIENT* a, uint32_t id) { return a->id < id; }

st_SERIAL_CLIENT** lowerBound(uint32_t id) {
    return std::lower_bound(g_serial.inUse, g_serial.inUse + g_serial.inUseCount, id, idLess);
}

st_SERIAL_CLIENT* findClient(uint32_t id) {
    st_SERIAL_CLIENT** at = lowerBound(id);
    if (at != g_serial.inUse + g_serial.inUseCount && (*at)->id == id) return *at;
    return nullptr;
}

// inUse has as many slots as there are records, so the check on nextFree also guarantees room for
// the shift below. With ids 10 and 30 listed, 20 moves 30 up one place and takes its slot.
st_SERIAL_CLIENT* createClient(uint32_t id) {
    if (g_serial.nextFree >= g_serial.recordCount) {
        OSReport("xSerial: no free client block for id 0x%08X\n", id);
        return nullptr;
    }
    st_SERIAL_CLIENT* rec = &g_serial.records[g_serial.nextFree++];
    rec->id = id;
    st_SERIAL_CLIENT** at = lowerBound(id);
    std::move_backward(at, g_serial.inUse + g_serial.inUseCount, g_serial.inUse + g_serial.inUseCount + 1);
    *at = rec;
    ++g_serial.inUseCount;
    return rec;
}

// Stream bit k lies in word k / 32, bit k % 32; words are stored big-endian,
// so that the block's bytes match the console's memory image.
uint8_t* bitByte(uint32_t* words, int32_t word, int32_t bit) {
    // Bit 0 lies in byte 3 of its word and bit 31 in byte 0. Word 1, bit 10 gives byte 6, where
    // the caller's mask for 10 % 8 picks bit 2.
    return reinterpret_cast<uint8_t*>(words) + word * 4 + (3 - bit / 8);
}

}  // namespace

const st_SERIAL_PERCID_SIZE g_xser_sizeinfo[3] = {{0x504C5952 /*PLYR*/, 328}, {0x434E5452 /*CNTR*/, 480}, {0, 0}};

int32_t xSerialStartup(int32_t count, const st_SERIAL_PERCID_SIZE* sizeinfo) {
    // Only the first caller sets anything up; later ones add a reference and their arguments are
    // ignored.
    if (g_serial.refcount++ > 0) return g_serial.refcount;

    g_serial = SerialState{};
    g_serial.refcount = 1;
    for (int i = 0; i < 32; ++i) {
        sBitMask[i] = 1u << i;
        sBitClear[i] = ~sBitMask[i];
    }
    if (count < 1) count = 1;

    int32_t listed = 0;
    int32_t listedBytes = 0;
    for (const st_SERIAL_PERCID_SIZE* row = sizeinfo; row && row->id != 0; ++row) {
        if (listed == count) break;
        // Rounds up to whole 32-bit words, 5 to 8 for example. The layout loop below has to round
        // the same way, or the blocks would not add up to buflen.
        listedBytes += (std::max(row->size, 0) + 3) & ~3;
        ++listed;
    }

    g_serial.recordCount = count;
    g_serial.records = static_cast<st_SERIAL_CLIENT*>(
        xMemAlloc(gActiveHeap, count * sizeof(st_SERIAL_CLIENT), 0));
    g_serial.inUse = static_cast<st_SERIAL_CLIENT**>(
        xMemAlloc(gActiveHeap, count * sizeof(st_SERIAL_CLIENT*), 0));
    // With g_xser_sizeinfo and 128 clients this is 808 + 126 * 400 = 51208 bytes.
    g_serial.buflen = listedBytes + (count - listed) * kDefaultClientSize;
    g_serial.buffer = static_cast<uint8_t*>(xMemAlloc(gActiveHeap, g_serial.buflen, 0));
    if (!g_serial.records || !g_serial.inUse || !g_serial.buffer) {
        OSReport("xSerial: no memory for %d clients\n", count);
        // With no records createClient refuses each id, so cursors get a null client. The returned
        // count does not show the failure.
        g_serial.recordCount = 0;
        g_serial.buflen = 0;
        return g_serial.refcount;
    }
    std::memset(g_serial.records, 0, count * sizeof(st_SERIAL_CLIENT));
    std::memset(g_serial.buffer, 0, g_serial.buflen);

    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        st_SERIAL_CLIENT* rec = &g_serial.records[i];
        int32_t size = kDefaultClientSize;
        if (i < listed) {
            size = (std::max(sizeinfo[i].size, 0) + 3) & ~3;
            rec->id = sizeinfo[i].id;
            g_serial.inUse[g_serial.inUseCount++] = rec;
        }
        rec->offset = offset;
        rec->size = size;
        rec->data = reinterpret_cast<uint32_t*>(g_serial.buffer + offset);
        offset += size;
    }
    // Records keep the table's order while inUse goes by id: CNTR sorts before PLYR, although
    // PLYR's block comes first in the buffer.
    std::stable_sort(g_serial.inUse, g_serial.inUse + g_serial.inUseCount,
                     [](const st_SERIAL_CLIENT* a, const st_SERIAL_CLIENT* b) { return a->id < b->id; });
    g_serial.nextFree = listed;
    return g_serial.refcount;
}

int32_t xSerialShutdown() {
    // Only counts the users down, not below 0; the buffer stays as it is.
    if (g_serial.refcount > 0) --g_serial.refcount;
    return g_serial.refcount;
}

void xSerialWipeMainBuffer() {
    // Zeroes the contents only; ids keep their blocks.
    if (g_serial.buffer) std::memset(g_serial.buffer, 0, g_serial.buflen);
}

void xSerialTraverse(xSerialTraverseCallBack func) {
    // Clients created by the callback join the list; walk a snapshot of ids.
    for (int32_t i = 0; i < g_serial.inUseCount; ++i) {
        uint32_t id = g_serial.inUse[i]->id;
        xSerial cursor;
        cursor.setClient(id);
        if (!func(id, &cursor)) break;
    }
}

bool xSerialVersionMismatch() { return g_serial.flags & 1; }
void xSerialSetVersionMismatch(bool mismatch) { g_serial.flags = mismatch ? (g_serial.flags | 1) : (g_serial.flags & ~1u); }

int32_t xSerialBufferSize() { return g_serial.buflen; }
uint8_t* xSerialBuffer() { return g_serial.buffer; }
int32_t xSerialClientsInUse() { return g_serial.inUseCount; }
const st_SERIAL_CLIENT* xSerialClientAt(int32_t index) {
    if (index < 0 || index >= g_serial.inUseCount) return nullptr;
    return g_serial.inUse[index];
}

// Calling it again rewinds to the block's start and clears the error, so one cursor can write a
// block and then read it back. When no block is free the client is null.
void xSerial::setClient(uint32_t clientId) {
    st_SERIAL_CLIENT* rec = findClient(clientId);
    if (!rec) rec = createClient(clientId);
    id = clientId;
    client = rec;
    offset = rec ? rec->offset : 0;
    error = 0;
    wordIndex = 0;
    bitIndex = 0;
    bitsUsed = 0;
}

// A null client counts as 0 bits, so writeBit and readBit stop before they touch its data.
int32_t xSerial::blockBits() const { return client ? client->size * 8 : 0; }

void xSerial::writeBit(int32_t one) {
    if (bitsUsed >= blockBits()) {
        if (!error) OSReport("xSerial: write past the end of client 0x%08X dropped\n", id);
        error = 1;
        return;
    }
    uint8_t* byte = bitByte(client->data, wordIndex, bitIndex);
    uint8_t mask = static_cast<uint8_t>(sBitMask[bitIndex % 8]);
    *byte = one ? (*byte | mask) : (*byte & static_cast<uint8_t>(sBitClear[bitIndex % 8]));
    if (++bitIndex == 32) {
        bitIndex = 0;
        ++wordIndex;
    }
    ++bitsUsed;
}

int32_t xSerial::readBit() {
    if (bitsUsed >= blockBits()) {
        if (!error) OSReport("xSerial: read past the end of client 0x%08X gives zeros\n", id);
        error = 1;
        return 0;
    }
    int32_t one = (*bitByte(client->data, wordIndex, bitIndex) & sBitMask[bitIndex % 8]) != 0;
    if (++bitIndex == 32) {
        bitIndex = 0;
        ++wordIndex;
    }
    ++bitsUsed;
    return one;
}

// A positive n writes n elements of elesize bytes in memory order, lowest bit of each byte first.
// A negative n writes -n single bits from 32-bit words and ignores elesize. The result counts the
// bits asked for, even dropped ones, so only error tells whether they fitted.
int32_t xSerial::Write(const void* data, int32_t elesize, int32_t n) {
    if (n == 0) return 0;
    if (n > 0) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        int32_t total = elesize * n;
        for (int32_t i = 0; i < total; ++i)
            for (int32_t b = 0; b < 8; ++b) writeBit((bytes[i] >> b) & 1);
        return total * 8;
    }
    const uint32_t* words = static_cast<const uint32_t*>(data);
    int32_t bits = -n;
    for (int32_t k = 0; k < bits; ++k) writeBit((words[k / 32] & sBitMask[k % 32]) != 0);
    return bits;
}

// Takes n as Write does. Only the bits read are changed: the rest of the target word keeps the
// caller's value, and bits past the block's end come out as 0.
int32_t xSerial::Read(void* data, int32_t elesize, int32_t n) {
    if (n == 0) return 0;
    if (n > 0) {
        uint8_t* bytes = static_cast<uint8_t*>(data);
        int32_t total = elesize * n;
        for (int32_t i = 0; i < total; ++i)
            for (int32_t b = 0; b < 8; ++b) {
                uint8_t mask = static_cast<uint8_t>(1u << b);
                bytes[i] = readBit() ? (bytes[i] | mask) : (bytes[i] & ~mask);
            }
        return total * 8;
    }
    uint32_t* words = static_cast<uint32_t*>(data);
    int32_t bits = -n;
    for (int32_t k = 0; k < bits; ++k) {
        uint32_t& w = words[k / 32];
        w = readBit() ? (w | sBitMask[k % 32]) : (w & sBitClear[k % 32]);
    }
    return bits;
}

namespace {
// Multi-byte values travel most significant byte first, as the console
// holds them in memory.
template <typename T>
T toBig(T v) {
    // The swap is its own inverse, so readBig uses it both ways. At a word boundary 0x11223344 is
    // streamed as 11 22 33 44, which bitByte places in the block as 44 33 22 11.
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(T) == 2)
            return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
        else
            return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
    }
    return v;
}

template <typename T>
int32_t writeBig(xSerial& s, T v) {
    T big = toBig(v);
    return s.Write(&big, sizeof(T), 1);
}

// Bits read past the end clear their bits; the rest keep the caller's value.
template <typename T>
int32_t readBig(xSerial& s, T* v) {
    T big = toBig(*v);
    int32_t bits = s.Read(&big, sizeof(T), 1);
    *v = toBig(big);
    return bits;
}
}  // namespace

int32_t xSerial::Write_b1(int32_t bits) { return Write(&bits, 4, -1); }
// Values above 127 lose their upper bits: 200 is stored as 72.
int32_t xSerial::Write_b7(uint32_t bits) { return Write(&bits, 4, -7); }
int32_t xSerial::Write(uint8_t data) { return Write(&data, 1, 1); }
int32_t xSerial::Write(int16_t data) { return writeBig(*this, data); }
int32_t xSerial::Write(int32_t data) { return writeBig(*this, data); }
int32_t xSerial::Write(uint32_t data) { return writeBig(*this, data); }
int32_t xSerial::Write(float data) { return writeBig(*this, data); }

int32_t xSerial::Read_b1(int32_t* bits) { return Read(bits, 4, -1); }
// The upper 25 bits of the target are not written, so the caller has to clear them first to get
// the plain value.
int32_t xSerial::Read_b7(uint32_t* bits) { return Read(bits, 4, -7); }
int32_t xSerial::Read(uint8_t* buf) { return Read(static_cast<void*>(buf), 1, 1); }
int32_t xSerial::Read(int16_t* buf) { return readBig(*this, buf); }
int32_t xSerial::Read(int32_t* buf) { return readBig(*this, buf); }
int32_t xSerial::Read(uint32_t* buf) { return readBig(*this, buf); }
int32_t xSerial::Read(float* buf) { return readBig(*this, buf); }

#pragma once
// Persistent world state: one buffer split into client blocks (player,
// counters, one per visited scene), read and written as bit streams.

#include <cstdint>

struct st_SERIAL_PERCID_SIZE {
    uint32_t id;  // 0 ends the table
    int32_t size;
};

struct st_SERIAL_CLIENT {
    uint32_t id;   // 0 while the record is free
    uint32_t* data; // the block inside the main buffer
    int32_t offset;  // byte offset of the block in the main buffer
    int32_t size;  // block size in bytes, a multiple of 4
};

class xSerial {
public:
    xSerial() = default;
    ~xSerial() = default;

    void setClient(uint32_t clientId);

    int32_t Write_b1(int32_t bits);
    int32_t Write_b7(uint32_t bits);
    int32_t Write(uint8_t data);
    int32_t Write(int16_t data);
    int32_t Write(int32_t data);
    int32_t Write(uint32_t data);
    int32_t Write(float data);
    int32_t Write(const void* data, int32_t elesize, int32_t n);

    int32_t Read_b1(int32_t* bits);
    int32_t Read_b7(uint32_t* bits);
    int32_t Read(uint8_t* buf);
    int32_t Read(int16_t* buf);
    int32_t Read(int32_t* buf);
    int32_t Read(uint32_t* buf);
    int32_t Read(float* buf);
    int32_t Read(void* data, int32_t elesize, int32_t n);

    uint32_t id = 0;
    int32_t offset = 0;
    st_SERIAL_CLIENT* client = nullptr;
    int32_t error = 0;  // 1 after any write or read past the block's end
    int32_t wordIndex = 0;  // word index
    int32_t bitIndex = 0;  // bit within the word, 0 to 31
    int32_t bitsUsed = 0;

private:
    void writeBit(int32_t one);
    int32_t readBit();
    int32_t blockBits() const;
};

// The game's listed clients: the player record and the counters record.
extern const st_SERIAL_PERCID_SIZE g_xser_sizeinfo[3];
// Clients the game starts the serializer with.
constexpr int32_t kSerialGameClients = 128;

typedef int32_t (*xSerialTraverseCallBack)(uint32_t clientID, xSerial* cursor);

int32_t xSerialStartup(int32_t count, const st_SERIAL_PERCID_SIZE* sizeinfo);
int32_t xSerialShutdown();
void xSerialWipeMainBuffer();
void xSerialTraverse(xSerialTraverseCallBack func);

// Set while the last loaded file had a foreign version: no blocks load then.
bool xSerialVersionMismatch();
void xSerialSetVersionMismatch(bool mismatch);

// Introspection for the save layer and tests.
int32_t xSerialBufferSize();
uint8_t* xSerialBuffer();
int32_t xSerialClientsInUse();
const st_SERIAL_CLIENT* xSerialClientAt(int32_t index);

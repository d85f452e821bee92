// The serializer's blocks as clients of save and load sessions.

#include "engine/serial/xserializer_svgame.h"

#include "engine/save/xSaveGame.h"
#include "engine/serial/xserializer.h"

#include <cstring>

namespace {

constexpr uint32_t kVersionTag = 0x53564944;  // 'SVID'
constexpr uint32_t kFillTag = 0x5346494C;     // 'SFIL'
constexpr int32_t kVersion = 1;
const char kFillMarker[8] = {'J', 'o', 'r', 'v', 'T', 'e', 's', 'k'};

int32_t versionSize(void*, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    *first = *block = 4;
    return 1;
}
int32_t versionWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    xSGWriteData(xsg, ctx, &kVersion, 1);
    return 1;
}
int32_t versionRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t) {
    int32_t version = 0;
    xSGReadData(xsg, ctx, &version, 1);
    // A foreign version makes clientRead and fillRead leave their blocks unread, so this block has
    // to be read before theirs. version starts at 0, which counts as foreign.
    xSerialSetVersionMismatch(version != kVersion);
    return 1;
}

int32_t clientSize(void* user, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    *first = *block = static_cast<const st_SERIAL_CLIENT*>(user)->size;
    return 1;
}
int32_t clientWrite(void* user, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    const st_SERIAL_CLIENT* c = static_cast<const st_SERIAL_CLIENT*>(user);
    // Written as single bytes, because the block already holds its words big-endian.
    xSGWriteData(xsg, ctx, c->data, 1, c->size);
    return 1;
}
// Every block no other reader claims: a serializer client of that id.
int32_t clientRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t tag, int32_t) {
    if (xSerialVersionMismatch()) return 1;
    xSerial cursor;
    // A tag with no block yet claims one here; client is null once none is free.
    cursor.setClient(tag);
    // A block shorter than the client reads nothing: the client keeps its data.
    if (cursor.client) xSGReadData(xsg, ctx, cursor.client->data, 1, cursor.client->size);
    return 1;
}

int32_t fillSize(void*, st_XSAVEGAME_DATA*, int32_t* first, int32_t* block) {
    // The fill makes up for blocks not in use, so client blocks and fill together come to the
    // buffer size plus 8. With 51208 bytes and only the two listed clients in use, it is 51208 -
    // 808 + 8 = 50408.
    int32_t used = 0;
    for (int32_t i = 0; i < xSerialClientsInUse(); ++i) used += xSerialClientAt(i)->size;
    *first = *block = xSerialBufferSize() - used + static_cast<int32_t>(sizeof(kFillMarker));
    return 1;
}
int32_t fillWrite(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_WRITECONTEXT* ctx) {
    // Only the marker is handed over, however large the size fillSize gave.
    xSGWriteData(xsg, ctx, kFillMarker, static_cast<int32_t>(sizeof(kFillMarker)));
    return 1;
}
int32_t fillRead(void*, st_XSAVEGAME_DATA* xsg, st_XSAVEGAME_READCONTEXT* ctx, uint32_t, int32_t) {
    if (!xSerialVersionMismatch()) {
        char marker[sizeof(kFillMarker)];
        xSGReadData(xsg, ctx, marker, static_cast<int32_t>(sizeof(marker)));
    }
    return 1;
}

}  // namespace

int32_t xSerial_svgame_register(st_XSAVEGAME_DATA* xsg, en_SAVEGAME_MODE mode) {
    // A mismatch left by an earlier load must not keep this session's blocks from being read.
    xSerialSetVersionMismatch(false);
    if (mode == XSG_MODE_SAVE) {
        xSGAddSaveClient(xsg, kVersionTag, nullptr, versionSize, versionWrite);
        for (int32_t i = 0; i < xSerialClientsInUse(); ++i) {
            st_SERIAL_CLIENT* c = const_cast<st_SERIAL_CLIENT*>(xSerialClientAt(i));
            // The record goes along as the user pointer for clientSize and clientWrite; it does
            // not move when further clients are created, so the pointer stays valid.
            xSGAddSaveClient(xsg, c->id, c, clientSize, clientWrite);
        }
        xSGAddSaveClient(xsg, kFillTag, nullptr, fillSize, fillWrite);
    } else if (mode == XSG_MODE_LOAD) {
        // The blocks are read straight into the main buffer: a load that fails
        // later puts it back.
        xSGAddLoadGuard(xsg, xSerialBuffer(), xSerialBufferSize());
        xSGAddLoadClient(xsg, kVersionTag, nullptr, versionRead);
        // Registered under 0 as the catch-all; clientRead finds its client by the tag it is
        // passed.
        xSGAddLoadClient(xsg, 0, nullptr, clientRead);
        xSGAddLoadClient(xsg, kFillTag, nullptr, fillRead);
    }
    return 1;
}

#pragma once
// The engine's base of every NPC.
#include <cstdint>

class xSerial;

class xNPCBasic {
public:
    explicit xNPCBasic(uint32_t type) : myNPCType(type) {}
    virtual ~xNPCBasic() = default;
    // Persistent NPCs save and load nothing of their own.
    virtual void Save(xSerial* s) const;
    virtual void Load(xSerial* s);
    // The last step of the scene's set-up pass; nothing of its own.
    virtual void PostSetup() {}
    // The NPC's type id, four characters packed big-endian.
    virtual uint32_t SelfType() const { return myNPCType; }

protected:
    uint32_t myNPCType;
};

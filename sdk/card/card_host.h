// Host side of the memory-card slots: what is in each slot (nothing, a
// device that is not a card, or a card backed by an image file or held in
// memory), and the controls tests use to pull or insert cards between calls
// and to make calls answer busy.
#pragma once

#include "sdk/card/card_image.h"

#include <functional>
#include <string>

// Empties both slots and clears every hook.
void CARDHostReset();

// Inserts a card backed by an image file. A missing file becomes a new card
// in `state` (see cardImageForState), written on its first change. An
// unreadable or garbled file is a broken card (reported, never rewritten
// until the card is formatted).
bool CARDHostInsertFile(int chan, const std::string& path, const std::string& state = "card");
// Inserts a card that lives only in memory.
void CARDHostInsertImage(int chan, const CardImage& image);
// Puts a device that is not a memory card into the slot.
void CARDHostInsertDevice(int chan);
// Pulls whatever is in the slot; a mounted card's detach callback fires.
void CARDHostRemove(int chan);
// Puts the card last pulled from the slot back in.
bool CARDHostReinsert(int chan);

// The image of the card in (or last pulled from) the slot, or null.
const CardImage* CARDHostImage(int chan);

// Makes the next `calls` calls on the channel answer busy.
void CARDHostSetBusy(int chan, int calls);
// Called on entry to every card call, before it does anything: a test may
// pull or insert cards here.
void CARDHostSetCallHook(std::function<void(int chan, const char* call)> hook);
// Owner codes stamped on created files (the running program's disc).
void CARDHostSetOwner(const char gameCode[4], const char makerCode[2]);
// Seconds since 2000-01-01 used for file times; null restores the host clock.
void CARDHostSetClock(std::function<uint32_t()> clock);

// Builds a card image in a named state: "card" (formatted, empty),
// "unformatted", "damaged" (reports input/output errors), "foreign"
// (formatted for another market), "full" (every block taken by another
// program's file), "bigsector" (16 KB sectors).
bool cardImageForState(const std::string& state, CardImage& out);

// Command-line form of a slot: "none", "device", FILE or STATE:FILE.
bool CARDHostConfigure(int chan, const std::string& choice, std::string& why);

// Sound groups: one per loaded package's sound-info, a stack of at most 12,
// and the lookup of sounds by asset id across them.
#include <algorithm>
#include <cstdlib>

#include "engine/sound/xSnd.h"
#include "platform/sound/iSndInternal.h"
#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"
#include "sdk/os/os.h"

namespace {
// A group's position here is the group number that lookups hand out. Pushing or popping can
// invalidate pointers into it.
std::vector<iSndGroup> sGroups;
// The one result record: each successful lookup overwrites it, so callers must take what they need
// before the next.
iSndLookupResult snd;
// Sample tags run from 0x1000 to 0x7FF9 and stream tags from 1 to 0xFFD, then wrap, so the two
// kinds do not overlap.
uint32_t sSampleSerial = SND_FIRST_SAMPLE_TAG;
uint32_t sStreamSerial = 1;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t nextSampleTag() {
    uint32_t tag = sSampleSerial++;
    if (sSampleSerial >= 0x7FFA) sSampleSerial = SND_FIRST_SAMPLE_TAG;
    return tag;
}

uint32_t nextStreamTag() {
    uint32_t tag = sStreamSerial++;
    if (sStreamSerial >= 0xFFE) sStreamSerial = 1;
    return tag;
}

// Checks an entry's header against the data it describes.
bool entryUsable(const iSndEntry& e, uint32_t index) {
    const DSPADPCM& h = e.header;
    const char* why = nullptr;
    if (e.assetID == 0)
        why = "no sound id";
    else if (h.num_samples == 0)
        why = "no samples";
    else if (h.sample_rate == 0)
        why = "sample rate 0";
    else if (h.format != DSP_FORMAT_ADPCM)
        why = "unknown format";
    else {
        // An ADPCM frame holds 14 samples in 16 nibbles, the first two being its header. With 28
        // samples the last one sits at nibble 31, so start addresses must lie in 2..31. The loop
        // start is checked just for looping sounds.
        const uint32_t last = DSPSampleToNibble(h.num_samples - 1);
        if (h.ca < 2 || h.ca > last || (h.loop_flag && (h.sa < 2 || h.sa > last)))
            why = "addresses outside its samples";
    }
    if (!why) return true;
    OSReport("sound info: entry %u (sound %08x) skipped: %s\n", index, e.assetID, why);
    return false;
}

// Flags count as well as voices, so a reserved sample or a stream still stopping keeps the wait
// going.
bool allVoicesFree() {
    for (const streamInfo& s : gISnd.streams)
        if (s.v.voice || s.v.flags) return false;
    for (const vinfo& r : gISnd.voices)
        if (r.voice || r.flags) return false;
    return true;
}

void stopEverything() {
    // iSndStop takes this lock again, so the lock has to nest.
    AudioHostLock lock;
    ARQFlushQueue();
    for (streamInfo& s : gISnd.streams) iSndStreamCancelIO(s);
    for (int pass = 0; pass < 2; ++pass)
        for (xSndVoiceInfo& v : gSnd.voice)
            if (v.handle) iSndStop(v.handle);
}

void waitForVoices() {
    gISnd.fc = 0;
    // Gives up after about 400 frames even if a voice is still busy, so a scene exit cannot hang
    // here.
    while (!allVoicesFree() && gISnd.fc < 400) {
        const uint32_t before = gISnd.fc;
        iSndWaitFrames(14);
        iSndUpdate();
        if (gISnd.fc == before) break;  // no audio frames run: nothing more can change
    }
}

// Groups leave the stack newest first so auxiliary memory stays a stack; a
// released group below a live one waits until that one goes too.
void popReleased() {
    while (!sGroups.empty() && sGroups.back().released) {
        // Auxiliary memory frees its newest block, so a group that loaded nothing must skip this
        // or it would release someone else's.
        if (sGroups.back().aramBlock) ARFree(nullptr);
        if (sGroups.back().hasFile) iFileClose(&sGroups.back().file);
        std::free(sGroups.back().soundInfoCopy);
        sGroups.pop_back();
    }
}

// Voices are stopped and waited for before any group is popped, because they may still be playing
// from its memory. With a null group the sounds still stop and groups released earlier can go.
void sceneExit(iSndGroup* group) {
    stopEverything();
    waitForVoices();
    if (group) group->released = true;
    popReleased();
}
}  // namespace

std::vector<iSndGroup>& iSndGroups() { return sGroups; }

// The pointer leads into the group stack, so it should not be kept across a push or pop.
const DVDFileInfo* iSndGroupFile(int32_t group) {
    if (group < 0 || size_t(group) >= sGroups.size() || !sGroups[group].hasFile) return nullptr;
    return &sGroups[group].file.fileInfo;
}

void iSndParseSoundInfo(const uint8_t* data, uint32_t size, iSndGroup* out) {
    out->entries.clear();
    out->samples = out->streams = out->externals = 0;
    if (!data || size < 16) {
        OSReport("sound info: %u bytes, too short for its header\n", size);
        return;
    }
    // Held in 64 bits so the sum of three 32-bit counts cannot wrap and pass the size check.
    const uint64_t counts[3] = {be32(data), be32(data + 8), be32(data + 12)};
    uint64_t room = (size - 16) / (DSP_HEADER_SIZE + 4);
    if (counts[0] + counts[1] + counts[2] > room)
        OSReport("sound info: %llu entries announced, %llu fit in %u bytes; the rest are skipped\n",
                 static_cast<unsigned long long>(counts[0] + counts[1] + counts[2]),
                 static_cast<unsigned long long>(room), size);
    uint32_t* kept[3] = {&out->samples, &out->streams, &out->externals};
    uint32_t index = 0;
    const uint8_t* at = data + 16;
    for (int kind = 0; kind < 3; ++kind) {
        for (uint64_t i = 0; i < counts[kind] && room > 0; ++i, --room, ++index, at += DSP_HEADER_SIZE + 4) {
            iSndEntry e{};
            DSPReadHeader(at, &e.header);
            e.assetID = be32(at + DSP_HEADER_SIZE);
            // A rejected entry still uses up its index and space, but is not counted as kept. The
            // counts must match the stored entries, because iSndLookup tells the kinds apart by
            // position.
            if (!entryUsable(e, index)) continue;
            out->entries.push_back(e);
            ++*kept[kind];
        }
    }
}

void iSndPushGroup(iSndGroup group) {
    // Released groups still waiting under a live one count towards the limit of 12.
    if (sGroups.size() >= SND_MAX_GROUPS) OSPanic(__FILE__, __LINE__, "too many sound groups");
    sGroups.push_back(std::move(group));
}

const iSndLookupResult* iSndLookup(uint32_t id) {
    if (id == 0) return nullptr;
    // Searches the newest group first, so when two packages hold the same id the later one wins.
    for (size_t g = sGroups.size(); g-- > 0;) {
        const iSndGroup& group = sGroups[g];
        if (group.released) continue;
        for (size_t i = 0; i < group.entries.size(); ++i) {
            const iSndEntry& e = group.entries[i];
            if (e.assetID != id) continue;
            snd.entry = e;
            snd.group = static_cast<int32_t>(g);
            // Entries lie in the order samples, streams, externals. With 5 samples and 3 streams,
            // indexes 0 to 4 are samples, 5 to 7 streams and the rest externals. A stream marked
            // as loaded gets the fixed first sample tag, yet still uses up a stream number.
            if (i < group.samples)
                snd.tag = nextSampleTag();
            else if (i < group.samples + group.streams)
                snd.tag = e.header.pad[0] == SND_LOADED_STREAM_MARK ? (nextStreamTag(), SND_FIRST_SAMPLE_TAG)
                                                                    : nextStreamTag();
            else
                snd.tag = nextStreamTag();
            return &snd;
        }
    }
    return nullptr;
}

void iSndSceneExit() {
    iSndGroup* newest = nullptr;
    for (iSndGroup& g : sGroups)
        if (!g.released) newest = &g;
    sceneExit(newest);
}

// If several live groups match, the newest is taken. Without a match every sound is still stopped.
void iSndSceneExit(uint32_t sceneID, int32_t kind) {
    iSndGroup* match = nullptr;
    for (iSndGroup& g : sGroups)
        if (!g.released && g.sceneID == sceneID && g.kind == kind) match = &g;
    sceneExit(match);
}

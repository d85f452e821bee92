// Animation-table assets ("ATBL") over arbitrary bytes, read against a scene
// whose package holds a few animations; a table that is accepted is then
// played for a while. Seeds are assets the tool's writer makes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/xAnim.h"
#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "engine/model/xModel.h"
#include "engine/package/xpkrsvc.h"
#include "engine/sound/xSnd.h"
#include "engine/util/xString.h"
#include "game/asset/zAssetAnimTable.h"
#include "game/asset/zAssetTypes.h"
#include "platform/file/iFile.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/audio/audio_host.h"
#include "sdk/dvd/dvd.h"
#include "tools/common/anim_writer.h"
#include "tools/common/morph_writer.h"
#include "tools/common/pkg_manifest.h"
#include "tools/common/pkg_writer.h"

namespace {

constexpr uint32_t kRaws[] = {0x1001, 0x1002, 0x1003};
constexpr uint32_t kSequence = 0x1004;
std::string gDisc;

// Every bone gets the same two keys: one left at its defaults, and one at the given length that
// moves the bone by `to` and turns it. The writer's error text is dropped.
std::vector<uint8_t> Animation(int bones, float length, float to) {
    animwrite::SkbAnim a;
    animwrite::BoneKey k0, k1;
    k1.time = length;
    k1.tran[0] = to;
    k1.quat[2] = 0.5f;
    a.bones.assign(size_t(bones), {k0, k1});
    std::string error;
    return animwrite::skbAnimation(a, &error);
}

// Builds the package, writes it under gDisc and loads it as scene FZ01. This happens once at
// start-up, so every input is read against the same assets.
void LoadScene() {
    pkgtool::PackageSpec spec;
    const std::vector<uint8_t> data[] = {Animation(3, 1.0f, 2.0f), Animation(3, 0.5f, -1.0f), Animation(1, 2.0f, 0.0f)};
    for (int i = 0; i < 3; ++i) {
        pkgtool::AssetSpec s;
        s.id = kRaws[i];
        s.type = pkgtool::TypeCode("ANIM");
        s.data = data[i];
        s.align = 16;
        spec.assets.push_back(s);
    }
    // A morph sequence whose model is not in the scene.
    morphtool::SeqKey k0, k1;
    k0.targets[0] = 0;
    k0.start[0] = 1;
    k1.time = 0.75f;
    pkgtool::AssetSpec seq;
    seq.id = kSequence;
    seq.type = pkgtool::TypeCode("MPHT");
    seq.data = morphtool::WriteSequence({{"absent_model", "absent_block"}}, {k0, k1});
    seq.align = 16;
    spec.assets.push_back(seq);
    // The layer names the assets by their place in spec.assets, so this list has to grow with the
    // assets pushed above.
    spec.layers = {pkgtool::LayerSpec{4, {0, 1, 2, 3}}};
    const pkgtool::WriteResult r = pkgtool::WritePackage(spec);
    std::filesystem::create_directories(gDisc + "/FZ");
    pkgtool::WriteFileBytes(gDisc + "/FZ/FZ01.QAV", r.bytes, nullptr);
    const uint32_t sid = pkgtool::TypeCode("FZ01");
    xSTPreLoadScene(sid, nullptr, XST_MAIN);
    xSTQueueSceneAssets(sid, XST_MAIN);
    // Each step's result is the progress, and 1 means done. The guard stops after 10000 steps, so
    // a load that never finishes can't hang the start.
    for (int guard = 0; xSTLoadStep(sid) < 1.0f && guard < 10000; ++guard) {
    }
    xSTDisconnect(sid, XST_MAIN);
    xSTSwitchScene(sid, nullptr, nullptr);
}

animwrite::Atbl Seed(uint32_t selector) {
    using namespace animwrite;
    Atbl a;
    a.selector = selector;
    // 0x7777 is no asset of the scene, so a table naming it meets an animation that can't be
    // found. The third file lists it among its 2 by 2 raws, and the fourth uses only the morph
    // sequence at index 4.
    a.raws = {kRaws[0], kRaws[1], 0x7777, kRaws[2], kSequence};
    a.files = {AtblFile{0, 0, -1, 1, 1, {0}}, AtblFile{0x2000, 0.4f, 0.1f, 1, 1, {1}},
               AtblFile{0, 0, -1, 2, 2, {0, 1, 2, 3}}, AtblFile{0, 0, -1, 1, 1, {4}}};
    // Two states share the id of Anim02, and 0xBAD is a bare number rather than the hash of a
    // name. The effects differ in type, time span and payload, including one with an empty
    // payload.
    a.states = {AtblState{xStrHash("Idle01"), 0, 1.0f, 0, 0, {AtblEffect{0.1f, 0.3f, 3, 0, {1, 2}}}},
                AtblState{xStrHash("Anim02"), 1, 1.5f, xStrHash("Alt"), 2,
                          {AtblEffect{0.0f, 0.2f, 0x23, 1, soundEffectWords(0x42B584CB, 1, 0, 1, 0, 5)}}},
                AtblState{xStrHash("Anim02"), 2, 1.0f, xStrHash("Alt2"), 2, {}},
                AtblState{0xBAD, 2, 0.5f, 0, 0, {AtblEffect{0.2f, 0.25f, 0xF, 1, {}}}},
                AtblState{xStrHash("Anim03"), 3, 1.0f, 0, 0, {}}};
    return a;
}

void WriteSeeds(const std::string& dir) {
    int n = 0;
    // The seeds differ only in their selector; the raws, files and states are the same in all of
    // them.
    for (uint32_t selector : {36u, 47u, 1u, 0u}) {
        const std::vector<uint8_t> b = animwrite::atblAsset(Seed(selector));
        std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
}

// A table that was accepted plays through every state.
void Play(xAnimTable* table) {
    xMemPool pool{};
    xAnimPoolInit(&pool, 1, 2, 1, 4);
    xModelInstance model{};
    model.boneCount = 3;
    xAnimPlay* play = xAnimPoolAlloc(&pool, nullptr, table, &model);
    if (!play) return;
    for (xAnimState* s = table->stateList; s; s = s->next) {
        // The mask keeps the index at 0 or 1 whatever flags the table's bytes gave the state, so
        // states start on either of the two singles.
        xAnimPlaySetState(&play->single[s->flags & 1], s, 0.0f);
        for (int frame = 0; frame < 12; ++frame) {
            // Twelve frames take the blend from 0 to 0.3 * 11 = 3.3, so values well past 1 are
            // evaluated too.
            play->single[0].bilinearLerp[0] = 0.3f * frame;
            xAnimPlayChooseTransition(play);
            xAnimPlayUpdate(play, 1.0f / 15.0f);
            xAnimPlayEval(play);
        }
    }
    xAnimPoolFree(play);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    PKRStartup();
    AXHostSetThreaded(false);
    xSndInit();
    zAssetStartup();
    FootstepHackSceneEnter();
    // The process id keeps runs going on at the same time out of each other's folders.
    gDisc = (std::filesystem::temp_directory_path() / ("fuzz_atbl_reader." + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(gDisc);
    DVDSetRootDir(gDisc.c_str());
    // Comes after the root is set, since the package is written under gDisc and then opened
    // through the disc layer.
    LoadScene();
    if (const char* seeds = std::getenv("FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gDisc, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes a pointer it may write through, and the fuzzer's own input must stay
    // unchanged, so it gets a copy.
    std::vector<uint8_t> bytes(data, data + size);
    // Heap memory taken from here on is given back by xMemPopBase, so inputs don't add up. The
    // table must not be used after that.
    const int32_t mark = xMemPushBase();
    uint32_t out = 0;
    auto* table = static_cast<xAnimTable*>(ATBL_Read(nullptr, 0xF022, bytes.data(), uint32_t(size), &out));
    // Accepted or refused, the read must leave this flag off, or it would carry over into the next
    // input.
    if (gxAnimUseGrowAlloc) std::abort();
    if (table) Play(table);
    xMemPopBase(mark);
    return 0;
}

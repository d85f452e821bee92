/*
 * Builds a temporary disc for the text tests, loads it through the engine's own asset path and
 * turns the results into values a test can compare. UseFonts does the once-only work: memory,
 * asset types, the disc, then the fonts. The Enter functions run it before they start a scene, and
 * each needs its matching Leave function to unload the same package and give the memory back. The
 * remaining helpers make a text box, read a layout back as strings, and hash or save the frame
 * buffer.
 */
#include "text_env.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "game/asset/zAssetTypes.h"
#include "game/font/xFont.h"
#include "game/scene/zScene.h"
#include "game/text/zVar.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/dvd/dvd.h"
#include "sdk/gx/gx_host.h"

namespace textenv {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFont = 0x464F4E54;   // "FONT"
constexpr uint32_t kScene = 0x54585431;  // "TXT1"
constexpr uint32_t kTalkScene = 0x544C4B31;  // "TLK1"

// A non-zero exit status fails the running test and prints the command. ASSERT_EQ returns from the
// enclosing function, so this one has to return void.
void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

// The process id in the path keeps test processes that run side by side from overwriting each
// other's disc.
fs::path discDir() { return fs::path(TEST_BUILD_DIR) / "test_discs" / ("text." + std::to_string(getpid())); }

// Removes the disc when the process ends. The error_code overload reports a failed removal without
// throwing, which a destructor must not do.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(discDir(), ec);
    }
};

void buildDisc() {
    // Being static, it is destroyed at process exit and not at the end of this function, so the
    // packages stay readable for every test.
    static Cleanup cleanup;
    const fs::path disc = discDir(), work = disc / "work";
    // Process ids get reused, so an earlier run may have left a directory of the same name.
    fs::remove_all(disc);
    fs::create_directories(work);
    fs::copy_file(fs::path(TEST_BUILD_DIR) / "data" / "FONT.QAV", disc / "FONT.QAV");
    const std::string tools = TEST_TOOLS_DIR;
    const std::string scene = std::string(TEST_SOURCE_DIR) + "/tests/game/text/text_scene.txt";
    run(tools + "/objwrite " + scene + " " + work.string());
    run(tools + "/rwtexture " + (work / "pic.rwtx").string() + " pic_checker:rgba8:16x16:checker:FF8000FF");
    run(tools + "/rwmodel box " + (work / "pic_box.dff").string());
    // A text asset that claims 1000 characters but holds 12, filling its 16
    // bytes, and right after it an asset of letters with no zero byte.
    std::ofstream(work / "liar.bin", std::ios::binary) << std::string("\0\0\x03\xE8LIAR TEXT!!!", 16);
    // Streaming a std::string writes its sixteen letters and no terminator.
    std::ofstream(work / "tail.bin", std::ios::binary) << std::string("TAILTAILTAILTAIL");
    // objwrite has to run first, since its objects.manifest becomes the head of the scene's
    // manifest. The two damaged texts are listed one after the other, TXT_LIAR before TXT_TAIL.
    std::ifstream objects(work / "objects.manifest");
    std::stringstream manifest;
    manifest << objects.rdbuf() << "asset pic_checker RWTX pic.rwtx TEXTURE 16\n"
             << "asset TXT_LIAR TEXT liar.bin DEFAULT 16\n"
             << "asset TXT_TAIL TEXT tail.bin DEFAULT 16\n"
             << "asset pic_box MODL pic_box.dff DEFAULT 16\n";
    // The temporary stream closes at the end of this statement, so the manifest is fully on disk
    // before pkgbuild reads it.
    std::ofstream(work / "TXT1.manifest") << manifest.str();
    run(tools + "/pkgbuild " + (work / "TXT1.manifest").string() + " " + (disc / "TXT1.QAV").string());
    const fs::path talk = disc / "talk";
    fs::create_directories(talk);
    run(tools + "/objwrite " + TEST_SOURCE_DIR + "/tests/game/text/talk_scene.txt " + talk.string());
    // Voice lines the sound system cannot play (it is not started here): a
    // stream and a sample by their asset types alone.
    std::ofstream(talk / "voice.bin", std::ios::binary) << std::string(64, '\0');
    std::ifstream talkObjects(talk / "objects.manifest");
    std::stringstream talkManifest;
    talkManifest << talkObjects.rdbuf() << "asset VOICE_STREAM SNDS voice.bin DEFAULT 16\n"
                 << "asset VOICE_SAMPLE SND  voice.bin DEFAULT 16\n";
    std::ofstream(talk / "TLK1.manifest") << talkManifest.str();
    run(tools + "/pkgbuild " + (talk / "TLK1.manifest").string() + " " + (disc / "TLK1.QAV").string());
    DVDSetRootDir(disc.string().c_str());
}

// Loads a package to the end by stepping until the progress reaches 1. The step limit keeps a load
// that makes no progress from hanging the test run.
void load(uint32_t id) {
    ASSERT_NE(xSTPreLoadScene(id, nullptr, XST_MAIN), 0);
    xSTQueueSceneAssets(id, XST_MAIN);
    for (int i = 0; i < 100000 && xSTLoadStep(id) < 1.0f; ++i) {
    }
    xSTDisconnect(id, XST_MAIN);
}

}  // namespace

void UseFonts() {
    static bool done = false;
    // The flag is set before the work starts, so a setup that fails part way is not tried again by
    // the next test.
    if (done) return;
    done = true;
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    zAssetStartup();
    buildDisc();
    load(kFont);
    xfont::init();
    var_init();
}

void EnterScene() {
    UseFonts();
    zSceneInit(kScene, 0);
}

void EnterTalkScene() {
    UseFonts();
    zSceneInit(kTalkScene, 0);
}

// The current scene is cleared before the memory base goes back to its depth at scene start, so
// the pointer does not outlive memory taken above that depth.
void LeaveTalkScene() {
    xSTUnLoadScene(kTalkScene, XST_MAIN);
    zSceneObjHashtableExit();
    zSceneSetCurrent(nullptr);
    xMemPopBase(sMemDepthSceneStart);
}

void LeaveScene() {
    xSTUnLoadScene(kScene, XST_MAIN);
    zSceneObjHashtableExit();
    zSceneSetCurrent(nullptr);
    xMemPopBase(sMemDepthSceneStart);
}

// Position, height, character height and colour are fixed, so a test varies the wrapping through
// width, charWidth and the flags alone.
xtextbox Box(const char* text, float width, uint32_t flags, float charWidth) {
    xtextbox tb = xtextbox::create(xfont::create(1, charWidth, 0.04f, 0.0f, iColor_tag{255, 255, 255, 255}, screen_bounds),
                                   basic_rect<float>{0.1f, 0.1f, width, 0.8f}, flags, 0.0f, 0.0f, 0.0f, 0.0f);
    tb.set_text(text);
    return tb;
}

std::string LineText(const xtextbox::layout& l, uint32_t line) {
    std::string s;
    if (line >= l.lines_size()) return "<none>";
    const xtextbox::jot_line& ln = l.lines()[line];
    for (uint32_t i = ln.first; i < ln.last; ++i) {
        const xtextbox::jot& j = l.jots()[i];
        if (j.has(XJOT_ETHEREAL)) continue;
        // A jot is text only if it has the default text callback; any other drawn jot, such as an
        // inline texture or model, becomes "<pic>".
        if (j.cb == &xtextbox::text_cb_default) s.append(j.s.text, j.s.size);
        else s += "<pic>";
    }
    return s;
}

uint32_t FrameChecksum() {
    uint32_t h = 2166136261u;  // FNV-1a over the bytes of every pixel
    for (int y = 0; y < kGxEfbHeight; ++y)
        for (int x = 0; x < kGxEfbWidth; ++x) {
            const uint32_t p = gxHostEfbPixel(x, y);
            // Shifting takes the low byte first whatever the host's byte order, so the sum is the
            // same on every machine. All four bytes count, including the top one that SaveFrame
            // drops.
            for (int b = 0; b < 4; ++b) h = (h ^ ((p >> (8 * b)) & 0xFF)) * 16777619u;
        }
    return h;
}

void SaveFrame(const char* name) {
    const char* dir = std::getenv("TEXT_FRAME_DIR");
    // Without the variable, or if the file cannot be opened, nothing is written and the test goes
    // on.
    if (!dir) return;
    FILE* f = std::fopen((std::string(dir) + "/" + name + ".png").c_str(), "wb");
    if (!f) return;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_IHDR(p, info, kGxEfbWidth, kGxEfbHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<png_byte> row(kGxEfbWidth * 3);
    for (int y = 0; y < kGxEfbHeight; ++y) {
        for (int x = 0; x < kGxEfbWidth; ++x) {
            const uint32_t px = gxHostEfbPixel(x, y);
            // PNG wants red, green, blue, and red is the lowest byte of a pixel: 0x00785A3C is
            // stored as 3C, 5A, 78.
            row[3 * x] = png_byte(px), row[3 * x + 1] = png_byte(px >> 8), row[3 * x + 2] = png_byte(px >> 16);
        }
        png_write_row(p, row.data());
    }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    // Closed last, because libpng writes through this handle until png_write_end returns.
    std::fclose(f);
}

}  // namespace textenv

// The text markup over arbitrary bytes: texts come from disc assets and
// level data. Lays the text out (every fixed capacity of the layout is hit
// by long inputs), measures it, tests the cached layout and reads the tags'
// arguments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset/xstransvc.h"
#include "engine/memory/xMemMgr.h"
#include "game/asset/zAssetTypes.h"
#include "game/font/xFont.h"
#include "game/text/xTextBox.h"
#include "game/text/zVar.h"
#include "platform/memory/iHeapHooks.h"
#include "sdk/dvd/dvd.h"

namespace {

// The fonts started from the build's font package: without them every glyph
// is zero wide and no line ever wraps.
void startFonts() {
    constexpr uint32_t kFont = 0x464F4E54;  // "FONT"
    xMemInit();
    ConsoleInitMemorySystem(psGetMemoryFunctions());
    zAssetStartup();
    DVDSetRootDir(FUZZ_BUILD_DIR "/data");
    if (xSTPreLoadScene(kFont, nullptr, XST_MAIN) == 0) {
        std::fprintf(stderr, "text_markup: no font package in %s/data\n", FUZZ_BUILD_DIR);
        std::abort();
    }
    xSTQueueSceneAssets(kFont, XST_MAIN);
    for (int i = 0; i < 100000 && xSTLoadStep(kFont) < 1.0f; ++i) {
    }
    xSTDisconnect(kFont, XST_MAIN);
    xfont::init();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    startFonts();
    var_init();
    const char* dir = std::getenv("FUZZ_WRITE_SEEDS");
    if (!dir) return 0;
    const char* seeds[] = {
        "\x00{color=FF0000}red {~:color}plain {a*0.5}half{n}{wrap=char}{xj=center}centre{pb}next",
        "\x01{tex:pic;scale=screen;off=0.1,0.2;src=0,0,1,1}{model:box;rot=0,90,0;dst=0,0,1,1}",
        "\x02{i:TEXT}{ih:0x1234ABCD}{timer:T}{var:ShinyCount}{var=X}{}{ {~:all}{reset:w}",
        "\x10 two  spaces - hyphen-ated words {wb} and\ttabs {w=0.5}{h+0.1}{xs=-1}{ys*2}{f=3}",
        "\x00{f=5555555555}too big a font {f=nan}none {f=-0.5}",
    };
    int n = 0;
    for (const char* s : seeds) {
        const size_t len = std::char_traits<char>::length(s + 1) + 1;
        std::ofstream(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary).write(s, std::streamsize(len));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the box's flags and width; the rest is the text,
    // copied to an exact-size block so reads past it are caught.
    const uint8_t control = data[0];
    std::vector<char> text(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    const char* segment = text.data();
    const size_t segmentSize = text.size();

    xtextbox tb = xtextbox::create();
    tb.font.width = 0.02f;
    tb.font.height = 0.04f;
    tb.bounds.w = (control & 0x0F) * 0.05f;
    tb.flags = control & 0xF3;
    tb.set_text(&segment, &segmentSize, segmentSize ? 1 : 0);

    xtextbox::layout& l = tb.temp_layout(true);
    int32_t jots = 0;
    l.yextent(1.0f, jots, 0, -1);
    l.yextent(0.1f, jots, static_cast<int32_t>(l.jots_size() / 2), -1);
    tb.temp_layout(true);  // the change test parses the dynamic tags again
    xtextbox::read_tag(substr{segment, static_cast<uint32_t>(segmentSize)});
    xtextbox::clear_layout_cache();
    return 0;
}

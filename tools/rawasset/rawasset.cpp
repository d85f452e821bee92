// rawasset OUT FIELD...: writes an asset of plain big-endian fields (a
// marker's position, a small table, a debris asset) for a package manifest
// to pack.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "tools/common/text_values.h"
#include "tools/common/tool_files.h"

namespace {

// Zero bytes a "pad:N" field may write at most.
constexpr unsigned long kMaxPad = 1u << 20;

// "u8:V", "u16:V", "u32:V" (decimal or 0x...), "f32:V", "id:NAME" (a name's
// id, as the package tools hash it), "pad:N" (N zero bytes).
bool field(const std::string& f, std::vector<uint8_t>* out, std::string* why) {
    const size_t colon = f.find(':');
    const std::string kind = colon == std::string::npos ? f : f.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : f.substr(colon + 1);
    char* end = nullptr;
    uint32_t bits = 0;
    int width = 0;
    if (kind == "pad") {
        const unsigned long n = value.empty() || value[0] == '-' ? 0 : std::strtoul(value.c_str(), &end, 0);
        if (!end || *end || n > kMaxPad) {
            *why = "'" + f + "' is not pad:N with N from 0 to " + std::to_string(kMaxPad);
            return false;
        }
        out->insert(out->end(), n, 0);
        return true;
    }
    if (kind == "id" && !value.empty()) {
        bits = tooltext::IdOf(value);
        for (int i = 3; i >= 0; --i) out->push_back(uint8_t(bits >> (8 * i)));
        return true;
    }
    if (kind == "f32") {
        const float v = std::strtof(value.c_str(), &end);
        std::memcpy(&bits, &v, 4);
        width = 4;
    } else if (kind == "u8" || kind == "u16" || kind == "u32") {
        const unsigned long long v = std::strtoull(value.c_str(), &end, 0);
        width = kind == "u8" ? 1 : kind == "u16" ? 2 : 4;
        if (value.empty() || value[0] == '-' || v > (width == 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1)) end = nullptr;
        bits = uint32_t(v);
    }
    if (!width || value.empty() || !end || *end) {
        *why = "'" + f + "' is not u8:V, u16:V, u32:V, f32:V, id:NAME or pad:N";
        return false;
    }
    for (int i = width - 1; i >= 0; --i) out->push_back(uint8_t(bits >> (8 * i)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    OptionParser options("rawasset", "OUT FIELD...",
                         "Writes OUT from big-endian fields in order: u8:V, u16:V, u32:V (decimal or 0x...), f32:V,\n"
                         "id:NAME (the name's id, as the package tools hash it) and pad:N (N zero bytes).");
    if (int status = options.parse(argc, argv, 2, OptionParser::kAny); status >= 0) return status;
    const std::vector<std::string>& args = options.arguments();
    std::vector<uint8_t> bytes;
    std::string why;
    for (size_t i = 1; i < args.size(); ++i)
        if (!field(args[i], &bytes, &why)) return options.misuse(why);
    if (!toolfiles::WriteOutput(args[0], bytes, &why)) {
        std::fprintf(stderr, "rawasset: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

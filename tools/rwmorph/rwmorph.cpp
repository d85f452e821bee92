// Writes morph assets: a target block made from a model's own vertices, or a
// morph sequence of keys over one model and its block.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/host/option_parser.h"
#include "sdk/rw/rw.h"
#include "tools/common/morph_writer.h"
#include "tools/common/tool_files.h"

namespace {

// Makes morph target blocks by altering a model's vertices, or morph sequences from keys typed on
// the command line. main takes the command word off the arguments and hands the rest to targets or
// sequence; both build their data in memory, and writeFile puts it out as the last step. This
// pointer lets the helpers report usage errors through the parser that lives in main, so it must
// be set before either command runs. A usage error and a failed read both return before anything
// is written.
const OptionParser* sParser;

int misuse(const std::string& what) { return sParser->misuse(what); }

// ParseReal returns an error text, so an empty result means success. The bounds of plus and minus
// 1e6 also keep the later conversion of target indices to int in range.
bool wholeFloat(const std::string& s, float* out) {
    double v;
    if (!OptionParser::ParseReal(s, -1e6, 1e6, &v).empty()) return false;
    *out = float(v);
    return true;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline gives no last part after a trailing separator. Adding it makes "1,2," three parts,
    // the last one empty, so floats can refuse it instead of quietly reading two numbers.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// Gives between 1 and `most` numbers. An empty string splits into no parts and fails; after a
// failure `out` may hold the numbers read so far.
bool floats(const std::string& s, std::vector<float>* out, size_t most) {
    out->clear();
    for (const std::string& part : split(s, ',')) {
        float v;
        if (!wholeFloat(part, &v)) return false;
        out->push_back(v);
    }
    return !out->empty() && out->size() <= most;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string why;
    if (toolfiles::WriteOutput(path, bytes, &why)) return true;
    std::fprintf(stderr, "rwmorph: %s\n", why.c_str());
    return false;
}

// A model file's clump; null with the reason printed.
RpClump* readModel(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!toolfiles::ReadInput(path, 64u << 20, &bytes, &why)) {
        std::fprintf(stderr, "rwmorph: %s\n", why.c_str());
        return nullptr;
    }
    // The stream reads straight from this buffer, so bytes has to stay alive and unchanged until
    // the stream is closed.
    RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    // RwStreamFindChunk skips ahead to the first clump, so chunks before it do no harm. The clump
    // that is read belongs to the caller, who destroys it.
    RpClump* c = s && RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr) ? RpClumpStreamRead(s) : nullptr;
    RwStreamClose(s, nullptr);
    if (!c) std::fprintf(stderr, "rwmorph: %s is not a readable model\n", path.c_str());
    return c;
}

int targets(const std::vector<std::string>& args, bool normals) {
    if (args.size() < 3) return misuse("a model, an output file and targets are needed");
    RpClump* clump = readModel(args[0]);
    if (!clump) return 1;
    if (clump->atomics.empty()) {
        std::fprintf(stderr, "rwmorph: %s holds no atomic\n", args[0].c_str());
        RpClumpDestroy(clump);
        return 1;
    }
    RpGeometry* g = RpAtomicGetGeometry(clump->atomics[0]);
    // Morph target 0 holds the model's own shape. This is a reference into geometry the clump
    // keeps alive, so the clump may only be destroyed after the loop.
    const RpMorphTarget& mt = g->morphTargets[0];
    const size_t n = size_t(g->numVertices);
    std::vector<morphtool::Target> list;
    int status = 0;
    for (size_t i = 2; i < args.size() && status == 0; ++i) {
        const std::string& spec = args[i];
        const size_t colon = spec.find(':');
        // Without a colon find gives npos, and substr then returns the whole word, which is how
        // plain "base" is recognised.
        const std::string kind = spec.substr(0, colon);
        std::vector<float> v;
        // floats accepts one to three numbers, so the size test is what insists on three:
        // "scale:2,2" is refused. "base" needs no numbers and skips the check.
        if (kind != "base" && (colon == std::string::npos || !floats(spec.substr(colon + 1), &v, 3) || v.size() != 3)) {
            status = misuse("bad target " + spec);
            break;
        }
        if (kind != "base" && kind != "scale" && kind != "offset") {
            status = misuse("unknown target " + spec);
            break;
        }
        morphtool::Target t;
        for (size_t k = 0; k < n; ++k) {
            RwV3d p = mt.verts[k];
            // A vertex at (1, 2, 3) becomes (2, 2, 3) with scale:2,1,1 and (1, 2.5, 3) with
            // offset:0,0.5,0; base leaves it as it is.
            if (kind == "scale") p = {p.x * v[0], p.y * v[1], p.z * v[2]};
            else if (kind == "offset") p = {p.x + v[0], p.y + v[1], p.z + v[2]};
            t.positions.push_back(p);
            // A model without normals gets (0, 0, 1) for each vertex, so a target's normals always
            // match its positions in number.
            if (normals) t.normals.push_back(mt.normals ? mt.normals[k] : RwV3d{0, 0, 1});
        }
        list.push_back(std::move(t));
    }
    // The loop leaves by break rather than return, so that bad targets also reach this call and
    // the clump is released on every path. The list holds copies and does not need it any more.
    RpClumpDestroy(clump);
    if (status) return status;
    std::vector<uint8_t> block = morphtool::WriteTargetBlock(list);
    if (block.empty()) {
        std::fprintf(stderr, "rwmorph: the model has no vertices to make targets of\n");
        return 1;
    }
    return writeFile(args[1], block) ? 0 : 1;
}

// A key such as 0.5/0,1/0,0/1,0.5 starts at time 0.5 and takes target 0 from weight 0 to 1 and
// target 1 from 0 to 0.5. The three lists must be of equal length, and each key's time must be
// later than the one before; an equal time is refused.
int sequence(const std::vector<std::string>& args) {
    if (args.size() < 4) return misuse("an output file, a model name, a block name and keys are needed");
    std::vector<morphtool::SeqKey> keys;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::vector<std::string> parts = split(args[i], '/');
        std::vector<float> time, index, start, end;
        if (parts.size() != 4 || !floats(parts[0], &time, 1) || !floats(parts[1], &index, 4) ||
            !floats(parts[2], &start, 4) || !floats(parts[3], &end, 4) || start.size() != index.size() ||
            end.size() != index.size() || (!keys.empty() && !(time[0] > keys.back().time)) || time[0] < 0)
            return misuse("bad key " + args[i]);
        morphtool::SeqKey k;
        k.time = time[0];
        for (size_t t = 0; t < index.size(); ++t) {
            // Converting to int and back exposes fractions: 1.5 becomes 1 and no longer matches.
            // -1 is the lowest value let through, since it marks a slot with no target.
            if (index[t] != float(int(index[t])) || index[t] < -1) return misuse("bad target index in " + args[i]);
            k.targets[t] = int(index[t]);
            k.start[t] = start[t];
            k.end[t] = end[t];
        }
        keys.push_back(k);
    }
    // The sequence names a single pair, the model and its block; both are written as names and
    // neither is opened here.
    return writeFile(args[0], morphtool::WriteSequence({{args[1], args[2]}}, keys)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool normals = false;
    OptionParser p("rwmorph", "targets MODEL OUT TARGET...", "writes morph target blocks and morph sequences");
    p.usage("sequence OUT MODELNAME BLOCKNAME KEY...");
    p.flag("--normals", &normals, "the block carries the model's normals with each target");
    p.epilog("  TARGET  the model's first atomic's vertices: base, scale:X,Y,Z or offset:X,Y,Z\n"
             "  KEY     TIME/TARGETS/START/END, lists of up to four separated by commas:\n"
             "          target indices (-1 none) and weights (1 = the whole target)\n");
    sParser = &p;
    // At least one argument is demanded so that the command word exists; each command checks the
    // number of its own arguments.
    if (int status = p.parse(argc, argv, 1, OptionParser::kAny); status >= 0) return status;
    std::vector<std::string> args = p.arguments();
    const std::string cmd = args[0];
    // With the command word gone, both commands count their arguments from 0.
    args.erase(args.begin());
    if (cmd == "targets") return targets(args, normals);
    if (cmd == "sequence") return sequence(args);
    return misuse("unknown command '" + cmd + "'");
}

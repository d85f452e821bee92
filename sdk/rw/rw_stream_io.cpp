// Reading and writing the chunks of models, texture dictionaries and worlds.
// Every count, size and index is checked against the bytes in hand; a bad
// chunk is refused with a debug message.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "sdk/gx/gx_texconv.h"
#include "sdk/os/os.h"
#include "sdk/rw/rp_world.h"
#include "sdk/rw/rw_stream.h"

namespace {

// Upper bound of 67,108,864 bytes on a chunk payload. It is tested before a buffer is sized from a
// stream's length field, so a wild length cannot cause a huge allocation.
constexpr RwUInt32 kMaxChunk = 64u << 20;

// Bounded little-endian reader with a sticky failure.
class Reader {
public:
    Reader(const RwUInt8* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    size_t left() const { return n_ - pos_; }
    // Prints just for the first failure. Later ones follow from it and would bury the real cause.
    void fail(const char* what) {
        if (ok_) OSReport("rw stream: %s\n", what);
        ok_ = false;
    }
    // Tests without consuming anything. The size is compared with left() rather than added to the
    // position, so a huge n cannot wrap around and pass.
    bool need(size_t n, const char* what) {
        if (!ok_) return false;
        if (n > left()) fail(what);
        return ok_;
    }
    RwUInt32 u32(const char* what = "chunk ends early") {
        RwUInt32 v = 0;
        // The comma keeps the copy and the advance under the same test, so a short read leaves the
        // position where it was.
        if (need(4, what)) std::memcpy(&v, p_ + pos_, 4), pos_ += 4;
        return v;
    }
    RwInt32 s32() { return static_cast<RwInt32>(u32()); }
    RwUInt16 u16() {
        RwUInt16 v = 0;
        if (need(2, "chunk ends early")) std::memcpy(&v, p_ + pos_, 2), pos_ += 2;
        return v;
    }
    RwReal f32() {
        RwReal v = 0;
        if (need(4, "chunk ends early")) std::memcpy(&v, p_ + pos_, 4), pos_ += 4;
        return v;
    }
    bool bytes(void* out, size_t n) {
        if (!need(n, "chunk ends early")) return false;
        if (n == 0) return true;  // an empty array may have no storage at all
        std::memcpy(out, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    // The payload of the next chunk, which must be of the given type.
    Reader chunk(RwUInt32 type) {
        // A header is 12 bytes: type, payload length, version. The parent steps over the whole
        // payload at once, so bytes the sub-reader leaves unread are skipped. With the parent at 0
        // and a length of 20, the sub-reader covers bytes 12 to 31 and the parent continues at 32.
        RwUInt32 t = u32(), len = u32(), ver = u32();
        if (!ok_) return Reader(nullptr, 0, false);
        if (t != type) {
            OSReport("rw stream: chunk 0x%x where 0x%x belongs\n", t, type);
            ok_ = false;
        } else if (ver != rwLIBRARYVERSION) {
            OSReport("rw stream: chunk 0x%x has version 0x%x\n", t, ver);
            ok_ = false;
        } else if (len > left()) {
            OSReport("rw stream: chunk 0x%x of %u bytes overruns its parent\n", t, len);
            ok_ = false;
        }
        // The sub-reader is handed back already failed, so its reads yield zeros quietly and the
        // caller may carry on to its next ok() or merge().
        if (!ok_) return Reader(nullptr, 0, false);
        Reader r(p_ + pos_, len);
        pos_ += len;
        return r;
    }
    bool peekType(RwUInt32* type) const {
        // Leaves the position alone so chunk() can read the same header again. Fewer than 12 bytes
        // cannot hold a header; that returns false without a failure, which is how the extension
        // loops end.
        if (!ok_ || left() < 12) return false;
        std::memcpy(type, p_ + pos_, 4);
        return true;
    }
    // Folds a sub-reader's failure into this one.
    bool merge(const Reader& sub) {
        // A sub-reader is a separate value with its own flag. Without this call a failure inside a
        // child chunk would go unnoticed by its parent.
        if (!sub.ok()) ok_ = false;
        return ok_;
    }

private:
    // Builds a reader that is failed from birth, used when chunk() has no payload to give.
    Reader(const RwUInt8* p, size_t n, bool ok) : p_(p), n_(n), ok_(ok) {}
    const RwUInt8* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Collects a complete chunk tree in memory, because a chunk's length stands before its payload and
// is known only after the payload has been written.
class Writer {
public:
    std::vector<RwUInt8> buf;
    void u32(RwUInt32 v) { raw(&v, 4); }
    void s32(RwInt32 v) { raw(&v, 4); }
    void u16(RwUInt16 v) { raw(&v, 2); }
    void f32(RwReal v) { raw(&v, 4); }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const RwUInt8*>(p);
        buf.insert(buf.end(), b, b + n);
    }
    void chunk(RwUInt32 type, const std::function<void()>& body) {
        u32(type);
        // Kept as an offset, not a pointer, because the buffer may move while the body appends to
        // it. The length excludes this chunk's own 12-byte header but includes the headers of
        // nested chunks: a body of one u32 stores 4 and takes 16 bytes of its parent.
        size_t sizeAt = buf.size();
        u32(0);
        u32(rwLIBRARYVERSION);
        size_t start = buf.size();
        body();
        RwUInt32 len = static_cast<RwUInt32>(buf.size() - start);
        std::memcpy(buf.data() + sizeAt, &len, 4);
    }
};

// The payload of the stream's next chunk of this type.
bool takePayload(RwStream* s, RwUInt32 type, std::vector<RwUInt8>& out) {
    if (!s) return false;
    RwUInt32 len;
    // The stream may already hold a header found earlier, with its position just past it. The
    // position must still match foundPos; otherwise the record is stale and a fresh header is read
    // instead.
    if (s->haveFound && s->foundType == type && s->pos == s->foundPos) {
        len = s->foundLength;
        if (s->foundVersion != rwLIBRARYVERSION) {
            OSReport("rw stream: chunk 0x%x has version 0x%x\n", type, s->foundVersion);
            return false;
        }
    } else {
        RwChunkHeaderInfo h;
        if (!RwStreamReadChunkHeaderInfo(s, &h)) {
            OSReport("rw stream: no chunk header\n");
            return false;
        }
        if (h.type != type) {
            OSReport("rw stream: chunk 0x%x where 0x%x belongs\n", h.type, type);
            return false;
        }
        if (h.version != rwLIBRARYVERSION) {
            OSReport("rw stream: chunk 0x%x has version 0x%x\n", h.type, h.version);
            return false;
        }
        len = h.length;
    }
    // A memory stream knows its size, so an overlong chunk is refused before the buffer grows. For
    // other stream types the limit is kMaxChunk, and a shortage shows up as a short read below.
    if (len > kMaxChunk || (s->type == rwSTREAMMEMORY && len > s->size - s->pos)) {
        OSReport("rw stream: chunk 0x%x of %u bytes is larger than the stream\n", type, len);
        return false;
    }
    out.resize(len);
    if (RwStreamRead(s, out.data(), len) != len) {
        OSReport("rw stream: chunk 0x%x is cut short\n", type);
        return false;
    }
    return true;
}

// Takes 48 bytes: right, up, at and pos, three floats each. The identity comes first so that the
// parts of the matrix not in the stream have defined values, and the update comes last, once the
// rows are filled.
void readMatrix(Reader& r, RwMatrix* m) {
    RwMatrixSetIdentity(m);
    RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
    for (RwV3d* v : rows) v->x = r.f32(), v->y = r.f32(), v->z = r.f32();
    RwMatrixUpdate(m);
}

void writeMatrix(Writer& w, const RwMatrix& m) {
    // Must keep the row order of readMatrix, which has no tags to tell the rows apart.
    for (const RwV3d* v : {&m.right, &m.up, &m.at, &m.pos}) w.f32(v->x), w.f32(v->y), w.f32(v->z);
}

std::string readName(Reader& r) {
    // The extra byte stays zero, so a name that fills its whole field is still terminated. After a
    // failed read the result is an empty string.
    char name[rwTEXTUREBASENAMELENGTH + 1] = {};
    r.bytes(name, rwTEXTUREBASENAMELENGTH);
    return name;
}

void writeName(Writer& w, const char* name) {
    // The field has a fixed width in the chunk. Zeroing it first pads short names, and copying one
    // byte less than the width cuts long names while keeping a terminator.
    char buf[rwTEXTUREBASENAMELENGTH] = {};
    std::strncpy(buf, name, rwTEXTUREBASENAMELENGTH - 1);
    w.raw(buf, sizeof(buf));
}

// Reads the whole chunk before creating the material, so a bad chunk leaves nothing to free. Bit 0
// of the flags says that two names and a filter word follow; bit 1 is the material effects switch.
// A value of 3 means both.
RpMaterial* readMaterial(Reader& r) {
    Reader m = r.chunk(rwID_MATERIAL);
    RwRGBA c;
    m.bytes(&c, 4);
    // Braces guarantee that the three reads run left to right. As arguments of an ordinary
    // function call their order would be unspecified and the values could be swapped.
    RwSurfaceProperties sp{m.f32(), m.f32(), m.f32()};
    RwUInt32 flags = m.u32();
    std::string name, mask;
    RwUInt32 fa = 0;
    if (flags & 1) {
        name = readName(m);
        mask = readName(m);
        fa = m.u32();
    }
    if (!r.merge(m)) return nullptr;
    RpMaterial* mat = RpMaterialCreate();
    if (!mat) return nullptr;
    mat->color = c;
    mat->surfaceProps = sp;
    mat->matFXEnabled = (flags & 2) != 0;
    if (flags & 1) {
        // A texture that cannot be found leaves the material untextured.
        if (RwTexture* t = RwTextureRead(name.c_str(), mask.c_str())) {
            // RwTextureRead has already added a reference for its caller, and the material takes
            // that one over, so no further AddRef belongs here.
            mat->texture = t;
            // The texture object may be shared with a dictionary and with other materials, so this
            // setting reaches them too.
            t->filterAddressing = fa;
        }
    }
    return mat;
}

bool readUserData(Reader& r, RpGeometry* g) {
    RwUInt32 n = r.u32();
    // An array takes at least 12 bytes even when empty: name length, format and element count.
    // With 30 bytes left, a count of 2 passes and 3 is refused.
    if (n > r.left() / 12) r.fail("user data count beyond its chunk");
    for (RwUInt32 i = 0; i < n && r.ok(); ++i) {
        RpUserDataArray a;
        RwUInt32 len = r.u32();
        // The length is checked before the string is resized, so a false length cannot trigger a
        // large allocation.
        if (!r.need(len, "user data name beyond its chunk")) break;
        a.name.resize(len);
        r.bytes(a.name.data(), len);
        RwUInt32 fmt = r.u32();
        RwUInt32 count = r.u32();
        if (fmt < rpINTUSERDATA || fmt > rpSTRINGUSERDATA) r.fail("unknown user data format");
        // Each element needs at least 4 bytes, be it an integer, a real or the length word of a
        // string, so this bounds the loop for the three formats.
        if (count > r.left() / 4) r.fail("user data count beyond its chunk");
        if (!r.ok()) break;
        a.format = static_cast<RpUserDataFormat>(fmt);
        a.numElements = static_cast<RwInt32>(count);
        for (RwUInt32 k = 0; k < count && r.ok(); ++k) {
            if (fmt == rpINTUSERDATA) a.ints.push_back(r.s32());
            else if (fmt == rpREALUSERDATA) a.reals.push_back(r.f32());
            else {
                RwUInt32 sl = r.u32();
                if (!r.need(sl, "user data string beyond its chunk")) break;
                std::string str(sl, '\0');
                r.bytes(str.data(), sl);
                a.strings.push_back(std::move(str));
            }
        }
        g->userData.push_back(std::move(a));
    }
    return r.ok();
}

bool readSkin(Reader& r, RpGeometry* g) {
    // Layout: bone count, one packed index word per vertex, four weights per vertex, then one
    // matrix per bone. The vertex count is not stored here; it comes from the geometry, which must
    // therefore have been read first.
    RwUInt32 bones = r.u32();
    const size_t nv = static_cast<size_t>(g->numVertices);
    if (bones == 0 || bones > 256) r.fail("skin bone count out of range");
    // A vertex takes 20 bytes (4 for indices, 16 for weights) and a bone matrix 48. For 100
    // vertices and 10 bones that is 2000 + 480 = 2480 bytes. This single test covers the reads
    // below, and also returns false if the bone count was refused above.
    if (!r.need(nv * 20 + size_t(bones) * 48, "skin arrays beyond their chunk")) return false;
    RpSkin* skin = rwHostNew<RpSkin>();
    if (!skin) return false;
    skin->numBones = bones;
    skin->boneIndices.resize(nv);
    skin->weights.resize(nv);
    for (size_t i = 0; i < nv; ++i) skin->boneIndices[i] = r.u32();
    for (size_t i = 0; i < nv; ++i) skin->weights[i] = {r.f32(), r.f32(), r.f32(), r.f32()};
    skin->skinToBone.resize(bones);
    for (auto& m : skin->skinToBone) readMatrix(r, &m);
    RpSkinGeometrySetSkin(g, skin);
    return r.ok();
}

// Reads the struct with the vertex and triangle arrays, then the material list, then an optional
// extension with skin and user data. The order is fixed: triangles can be checked only once the
// material count is known, and the skin needs the vertex count. The caller owns the returned
// geometry.
RpGeometry* readGeometry(Reader& parent) {
    Reader r = parent.chunk(rwID_GEOMETRY);
    Reader st = r.chunk(rwID_STRUCT);
    RwUInt32 flags = st.u32(), numTris = st.u32(), numVerts = st.u32(), numSets = st.u32();
    // Both exits pass the failure on to the parent before returning null, since the parent has
    // already stepped past this chunk and would otherwise still look intact.
    if (!st.ok() || !r.merge(st)) return parent.merge(r), nullptr;
    // Triangle corners are 16-bit, so they can address vertices 0 to 65535 and no more. The reader
    // has room for two coordinate sets.
    if (numVerts > 65536 || numSets > 2) {
        OSReport("rw stream: geometry of %u vertices and %u coordinate sets refused\n", numVerts, numSets);
        return nullptr;
    }
    const size_t nv = numVerts;
    // Adds up colours, coordinates, triangles, the 16-byte bounding sphere, positions and normals.
    // Four vertices with one set, two triangles, colours and normals give 16 + 32 + 16 + 16 + 48 +
    // 48 = 176 bytes. Checking the sum once, before anything is allocated, means the array reads
    // below cannot run short.
    size_t need = (flags & rpGEOMETRYPRELIT ? nv * 4 : 0) + size_t(numSets) * nv * 8 + size_t(numTris) * 8 + 16 +
                  nv * 12 + (flags & rpGEOMETRYNORMALS ? nv * 12 : 0);
    if (!st.need(need, "geometry arrays beyond their chunk")) return parent.merge(st), nullptr;
    // The low eight bits carry the stream's flags and the set count goes in from bit 16 up: flags
    // 0x10 with one set become 0x10010.
    RpGeometry* g = RpGeometryCreate(static_cast<RwInt32>(numVerts), static_cast<RwInt32>(numTris),
                                     (flags & 0xFF) | (numSets << 16));
    if (!g) return nullptr;
    g->flags = flags & 0xFF;
    g->numTexCoordSets = static_cast<RwInt32>(numSets);
    // Sizes the arrays to match the stream exactly. Coordinate sets beyond numSets are emptied, so
    // their size tells the truth about what is present.
    for (RwUInt32 k = 0; k < 2; ++k) g->texCoords[k].assign(k < numSets ? nv : 0, RwTexCoords{0, 0});
    if (flags & rpGEOMETRYPRELIT) g->preLitLum.assign(nv, RwRGBA{255, 255, 255, 255});
    else g->preLitLum.clear();
    rpMorphTargetAllocate(&g->morphTargets[0], nv, (flags & rpGEOMETRYNORMALS) != 0);
    if (flags & rpGEOMETRYPRELIT) st.bytes(g->preLitLum.data(), nv * 4);
    for (RwUInt32 s = 0; s < numSets; ++s)
        for (size_t i = 0; i < nv; ++i) g->texCoords[s][i] = {st.f32(), st.f32()};
    // Three corners and then the material index, 16 bits each. The nested braces fix the order of
    // the reads.
    for (RpTriangle& t : g->triangles) t = {{st.u16(), st.u16(), st.u16()}, st.u16()};
    RpMorphTarget& mt = g->morphTargets[0];
    mt.boundingSphere = {{st.f32(), st.f32(), st.f32()}, st.f32()};
    for (size_t i = 0; i < nv; ++i) mt.verts[i] = {st.f32(), st.f32(), st.f32()};
    if (flags & rpGEOMETRYNORMALS)
        for (size_t i = 0; i < nv; ++i) mt.normals[i] = {st.f32(), st.f32(), st.f32()};

    Reader ml = r.chunk(rwID_MATLIST);
    RwUInt32 numMats = ml.u32();
    // A material chunk has at least its 12-byte header, which bounds the count by the bytes that
    // remain.
    if (numMats > ml.left() / 12) ml.fail("material count beyond its chunk");
    for (RwUInt32 i = 0; i < numMats && ml.ok(); ++i) {
        RpMaterial* m = readMaterial(ml);
        if (!m) break;
        rpGeometryAddMaterial(g, m);
        // Gives up the reference that came from readMaterial; the geometry keeps the material
        // through its list.
        RpMaterialDestroy(m);
    }
    r.merge(ml);
    // Waits until the material list has been read, because the index limit is its count. With no
    // materials the limit becomes 1, so index 0 is accepted and anything higher is refused. Later
    // code can then index the arrays without testing again.
    for (const RpTriangle& t : g->triangles) {
        if (!r.ok()) break;
        if (t.vertIndex[0] >= nv || t.vertIndex[1] >= nv || t.vertIndex[2] >= nv)
            r.fail("triangle corner beyond the vertices");
        else if (t.matIndex >= std::max<RwUInt32>(numMats, 1))
            r.fail("triangle material beyond the material list");
    }
    RwUInt32 type;
    // Peeking does not consume the header, so a geometry without an extension leaves the next
    // chunk untouched.
    if (r.ok() && r.peekType(&type) && type == rwID_EXTENSION) {
        Reader ext = r.chunk(rwID_EXTENSION);
        // Plugin chunks may come in either order. An unknown type fails the geometry instead of
        // being skipped, and a tail too short for a header ends the loop.
        while (ext.ok() && ext.peekType(&type)) {
            if (type == rwID_SKINPLUGIN) {
                Reader sk = ext.chunk(rwID_SKINPLUGIN);
                readSkin(sk, g);
                ext.merge(sk);
            } else if (type == rwID_USERDATAPLUGIN) {
                Reader ud = ext.chunk(rwID_USERDATAPLUGIN);
                readUserData(ud, g);
                ext.merge(ud);
            } else {
                ext.fail("unknown geometry extension");
            }
        }
        r.merge(ext);
    }
    // Failures found after the geometry was created gather here, so it is destroyed in one place
    // and the parent learns of them.
    if (!parent.merge(r)) {
        RpGeometryDestroy(g);
        return nullptr;
    }
    return g;
}

// Mirrors readGeometry field by field; a change to one side must be made in the other. The arrays
// carry no tags, so their order and sizes follow purely from the four header words.
void writeGeometry(Writer& w, const RpGeometry* g) {
    w.chunk(rwID_GEOMETRY, [&] {
        w.chunk(rwID_STRUCT, [&] {
            const RwUInt32 sets = static_cast<RwUInt32>(g->numTexCoordSets);
            const bool prelit = !g->preLitLum.empty();
            const bool normals = g->morphTargets[0].normals != nullptr;
            // The two flags are rebuilt from the arrays that exist, not copied. The reader
            // computes its sizes from them, and a flag without its array would shift whatever
            // comes after it.
            RwUInt32 flags = g->flags & ~static_cast<RwUInt32>(rpGEOMETRYPRELIT | rpGEOMETRYNORMALS);
            if (prelit) flags |= rpGEOMETRYPRELIT;
            if (normals) flags |= rpGEOMETRYNORMALS;
            w.u32(flags);
            w.u32(static_cast<RwUInt32>(g->triangles.size()));
            w.u32(static_cast<RwUInt32>(g->numVertices));
            w.u32(sets);
            if (prelit) w.raw(g->preLitLum.data(), g->preLitLum.size() * 4);
            for (RwUInt32 s = 0; s < sets; ++s)
                for (const RwTexCoords& uv : g->texCoords[s]) w.f32(uv.u), w.f32(uv.v);
            for (const RpTriangle& t : g->triangles) {
                for (RwUInt16 v : t.vertIndex) w.u16(v);
                w.u16(t.matIndex);
            }
            const RpMorphTarget& mt = g->morphTargets[0];
            w.f32(mt.boundingSphere.center.x), w.f32(mt.boundingSphere.center.y), w.f32(mt.boundingSphere.center.z);
            w.f32(mt.boundingSphere.radius);
            const size_t nv = static_cast<size_t>(std::max(g->numVertices, 0));
            for (size_t i = 0; i < nv; ++i) {
                // Missing positions are written as zeros, because the reader expects 12 bytes for
                // each vertex whatever the flags say.
                const RwV3d v = mt.verts ? mt.verts[i] : RwV3d{0, 0, 0};
                w.f32(v.x), w.f32(v.y), w.f32(v.z);
            }
            for (size_t i = 0; normals && i < nv; ++i) w.f32(mt.normals[i].x), w.f32(mt.normals[i].y), w.f32(mt.normals[i].z);
        });
        w.chunk(rwID_MATLIST, [&] {
            w.u32(static_cast<RwUInt32>(g->materials.size()));
            for (const RpMaterial* m : g->materials) {
                w.chunk(rwID_MATERIAL, [&] {
                    w.raw(&m->color, 4);
                    w.f32(m->surfaceProps.ambient), w.f32(m->surfaceProps.specular), w.f32(m->surfaceProps.diffuse);
                    // The same bits that readMaterial tests. The names and filter word may follow
                    // only when bit 0 is set.
                    w.u32((m->texture ? 1u : 0u) | (m->matFXEnabled ? 2u : 0u));
                    if (m->texture) {
                        writeName(w, m->texture->name);
                        writeName(w, m->texture->mask);
                        w.u32(m->texture->filterAddressing);
                    }
                });
            }
        });
        // Leaves the geometry's body, not the whole write: chunk() still fills in the length
        // afterwards. The reader accepts a geometry without an extension.
        if (!g->skin && g->userData.empty()) return;
        w.chunk(rwID_EXTENSION, [&] {
            if (const RpSkin* s = g->skin) {
                w.chunk(rwID_SKINPLUGIN, [&] {
                    w.u32(s->numBones);
                    for (RwUInt32 v : s->boneIndices) w.u32(v);
                    for (const RwMatrixWeights& x : s->weights) w.f32(x.w0), w.f32(x.w1), w.f32(x.w2), w.f32(x.w3);
                    for (const RwMatrix& m : s->skinToBone) writeMatrix(w, m);
                });
            }
            if (g->userData.empty()) return;
            w.chunk(rwID_USERDATAPLUGIN, [&] {
                w.u32(static_cast<RwUInt32>(g->userData.size()));
                for (const RpUserDataArray& a : g->userData) {
                    w.u32(static_cast<RwUInt32>(a.name.size()));
                    w.raw(a.name.data(), a.name.size());
                    w.u32(a.format);
                    w.u32(static_cast<RwUInt32>(a.numElements));
                    for (RwInt32 k = 0; k < a.numElements; ++k) {
                        if (a.format == rpINTUSERDATA) w.s32(RpUserDataArrayGetInt(&a, k));
                        else if (a.format == rpREALUSERDATA) w.f32(RpUserDataArrayGetReal(&a, k));
                        else {
                            const char* str = RpUserDataArrayGetString(&a, k);
                            // A missing string becomes a length of 0 with no bytes after it, and
                            // reads back as an empty string.
                            RwUInt32 len = str ? static_cast<RwUInt32>(std::strlen(str)) : 0;
                            w.u32(len);
                            w.raw(str, len);
                        }
                    }
                }
            });
        });
    });
}

// Lists a frame before its descendants, as the reader needs each parent to come earlier than its
// children. Siblings are taken from the end of the list: children A, B, C come out as C, B, A, and
// the reader attaches them in that order.
void collectFrames(RwFrame* f, std::vector<RwFrame*>& out) {
    out.push_back(f);
    // Children in their list order, so reading keeps the same tree.
    std::vector<RwFrame*> kids;
    for (RwFrame* c = f->child; c; c = c->next) kids.push_back(c);
    std::reverse(kids.begin(), kids.end());
    for (RwFrame* c : kids) collectFrames(c, out);
}

}  // namespace

// Reads the atomic count, the frame list with its animation hierarchies, the geometry list and
// then the atomics, which refer to frames and geometries by index. Objects are built along the
// way, so a failure has to undo them through the two drop helpers.
RpClump* RpClumpStreamRead(RwStream* stream) {
    std::vector<RwUInt8> data;
    if (!takePayload(stream, rwID_CLUMP, data)) return nullptr;
    Reader r(data.data(), data.size());
    Reader st = r.chunk(rwID_STRUCT);
    RwUInt32 numAtomics = st.u32();
    r.merge(st);
    Reader fl = r.chunk(rwID_FRAMELIST);
    Reader fs = fl.chunk(rwID_STRUCT);
    RwUInt32 numFrames = fs.u32();
    // A frame takes 52 bytes, a 48-byte matrix and a parent index, so 104 bytes allow two. Zero is
    // refused because the first frame becomes the clump's own.
    if (numFrames == 0 || numFrames > fs.left() / 52) fs.fail("frame count out of range");
    RpClump* clump = r.ok() && fs.ok() ? RpClumpCreate() : nullptr;
    std::vector<RwFrame*> frames;
    auto dropAll = [&]() -> RpClump* {
        if (clump) {
            // The frames go separately, so the clump must not reach them.
            for (RpAtomic* a : clump->atomics) rwFrameDetach(&a->object);
            rwFrameDetach(&clump->object);
            RpClumpDestroy(clump);
        }
        // Destroying a root takes its children along, so just the roots are listed; freeing each
        // frame in turn would free children twice. The list is complete before the first one goes,
        // since a freed frame's parent can no longer be read.
        std::vector<RwFrame*> roots;
        for (RwFrame* f : frames)
            if (!f->parent) roots.push_back(f);
        for (RwFrame* f : roots) RwFrameDestroyHierarchy(f);
        return nullptr;
    };
    // Neither clump nor frames exist yet, so dropAll has nothing to undo and simply returns null.
    if (!clump) return fl.merge(fs), r.merge(fl), dropAll();
    for (RwUInt32 i = 0; i < numFrames && fs.ok(); ++i) {
        RwFrame* f = RwFrameCreate();
        if (!f) return dropAll();
        readMatrix(fs, &f->modelling);
        RwInt32 parent = fs.s32();
        // Recorded before the parent index is checked, so that dropAll also finds this frame when
        // the check fails.
        frames.push_back(f);
        // A parent must come earlier in the list, which guarantees that it exists and rules out
        // cycles. Frame 2 may name 0, 1 or -1, where -1 makes it a root.
        if (parent >= static_cast<RwInt32>(i) || parent < -1) fs.fail("frame parent out of order");
        else if (parent >= 0) RwFrameAddChild(frames[static_cast<size_t>(parent)], f);
    }
    fl.merge(fs);
    RwUInt32 type;
    std::vector<std::pair<RwUInt32, RpHAnimHierarchy*>> hierarchies;
    if (fl.ok() && fl.peekType(&type) && type == rwID_EXTENSION) {
        Reader ext = fl.chunk(rwID_EXTENSION);
        while (ext.ok() && ext.peekType(&type)) {
            Reader h = ext.chunk(rwID_HANIMPLUGIN);
            RwUInt32 frame = h.u32(), nodes = h.u32(), flags = h.u32(), keySize = h.u32();
            // Node records are 12 bytes each. The counts are checked and merged before the vectors
            // are sized from them and before the frame index is used.
            if (frame >= numFrames || nodes == 0 || nodes > 256 || nodes > h.left() / 12) h.fail("hierarchy out of range");
            if (!ext.merge(h)) break;
            std::vector<RwInt32> ids(nodes);
            std::vector<RwUInt32> nodeFlags(nodes);
            std::vector<RwInt32> nodeFrames(nodes);
            for (RwUInt32 k = 0; k < nodes && h.ok(); ++k) {
                ids[k] = h.s32();
                nodeFrames[k] = h.s32();
                nodeFlags[k] = h.u32();
                // A node frame of -1 means that the node has no frame, and it becomes a null
                // pointer below.
                if (nodeFrames[k] < -1 || nodeFrames[k] >= static_cast<RwInt32>(numFrames)) h.fail("node frame out of range");
            }
            if (!ext.merge(h)) break;
            RpHAnimHierarchy* hier = RpHAnimHierarchyCreate(static_cast<RwInt32>(nodes), nodeFlags.data(), ids.data(),
                                                            static_cast<RwInt32>(flags), static_cast<RwInt32>(keySize));
            if (!hier) break;
            for (RwUInt32 k = 0; k < nodes; ++k)
                hier->nodes[k].pFrame = nodeFrames[k] >= 0 ? frames[static_cast<size_t>(nodeFrames[k])] : nullptr;
            RpHAnimFrameSetHierarchy(frames[frame], hier);
            hierarchies.push_back({frame, hier});
        }
        fl.merge(ext);
    }
    r.merge(fl);
    // Hierarchies are destroyed first, while the frames they are attached to still exist.
    auto dropAllWithHierarchies = [&]() -> RpClump* {
        for (auto& h : hierarchies) RpHAnimHierarchyDestroy(h.second);
        return dropAll();
    };
    if (!r.ok()) return dropAllWithHierarchies();
    // Reached only when the whole frame list was read, so frames holds numFrames entries and at
    // least one.
    RpClumpSetFrame(clump, frames[0]);

    Reader gl = r.chunk(rwID_GEOMETRYLIST);
    Reader gs = gl.chunk(rwID_STRUCT);
    RwUInt32 numGeoms = gs.u32();
    gl.merge(gs);
    if (numGeoms > gl.left() / 12) gl.fail("geometry count beyond its chunk");
    std::vector<RpGeometry*> geoms;
    for (RwUInt32 i = 0; i < numGeoms && gl.ok(); ++i) {
        RpGeometry* g = readGeometry(gl);
        if (!g) break;
        geoms.push_back(g);
    }
    r.merge(gl);
    // An atomic takes at least a 12-byte chunk header, so the count is bounded by what remains of
    // the clump.
    if (numAtomics > r.left() / 12) r.fail("atomic count beyond the clump");
    for (RwUInt32 i = 0; i < numAtomics && r.ok(); ++i) {
        Reader a = r.chunk(rwID_ATOMIC);
        Reader as = a.chunk(rwID_STRUCT);
        RwUInt32 frame = as.u32(), geom = as.u32(), flags = as.u32(), fx = as.u32();
        a.merge(as);
        if (!r.merge(a)) break;
        // The geometry index is compared with the geometries really read, not with the count in
        // the stream, so an atomic cannot refer to one that was not built.
        if (frame >= numFrames || geom >= geoms.size()) {
            r.fail("atomic frame or geometry out of range");
            break;
        }
        RpAtomic* atomic = RpAtomicCreate();
        if (!atomic) break;
        RpAtomicSetGeometry(atomic, geoms[geom], 0);
        RpAtomicSetFrame(atomic, frames[frame]);
        RpAtomicSetFlags(atomic, flags);
        atomic->matFXEnabled = (fx & 1) != 0;
        RpClumpAddAtomic(clump, atomic);
    }
    for (RpGeometry* g : geoms) RpGeometryDestroy(g);  // the atomics hold their own references
    // The geometry references have been released on both paths by now, which is why the drop
    // helpers deal with the clump, frames and hierarchies alone.
    if (!r.ok()) return dropAllWithHierarchies();
    return clump;
}

RpClump* RpClumpStreamWrite(RpClump* clump, RwStream* stream) {
    if (!clump || !stream) return nullptr;
    std::vector<RwFrame*> frames;
    // Starts from the clump's frame, or from the first atomic's if the clump has none, and climbs
    // to the root, so the complete tree is written even when the clump hangs partway down. Without
    // a frame nothing can be written.
    RwFrame* root = clump->object.parent ? RwFrameGetRoot(clump->object.parent)
                    : !clump->atomics.empty() && clump->atomics[0]->object.parent
                        ? RwFrameGetRoot(clump->atomics[0]->object.parent)
                        : nullptr;
    if (!root) return nullptr;
    collectFrames(root, frames);
    std::map<const RwFrame*, RwUInt32> frameIndex;
    for (RwUInt32 i = 0; i < frames.size(); ++i) frameIndex[frames[i]] = i;
    std::vector<const RpGeometry*> geoms;
    for (const RpAtomic* a : clump->atomics) {
        // The atomics must have a geometry and a frame in the collected tree. This is settled
        // before anything reaches the stream, so a refusal leaves it untouched.
        if (!a->geometry || !a->object.parent || !frameIndex.count(a->object.parent)) return nullptr;
        // A shared geometry is stored once. Atomics using X, Y, X give the list X, Y and the
        // indices 0, 1, 0, and sharing survives a round trip.
        if (std::find(geoms.begin(), geoms.end(), a->geometry) == geoms.end()) geoms.push_back(a->geometry);
    }
    Writer w;
    w.chunk(rwID_CLUMP, [&] {
        w.chunk(rwID_STRUCT, [&] { w.u32(static_cast<RwUInt32>(clump->atomics.size())); });
        w.chunk(rwID_FRAMELIST, [&] {
            w.chunk(rwID_STRUCT, [&] {
                w.u32(static_cast<RwUInt32>(frames.size()));
                for (const RwFrame* f : frames) {
                    writeMatrix(w, f->modelling);
                    // The parent was collected before its child, so the lookup finds it, and the
                    // index is smaller than the child's own, as the reader demands.
                    w.s32(f->parent ? static_cast<RwInt32>(frameIndex[f->parent]) : -1);
                }
            });
            std::vector<std::pair<RwUInt32, RpHAnimHierarchy*>> hs;
            for (RwUInt32 i = 0; i < frames.size(); ++i)
                if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(frames[i])) hs.push_back({i, h});
            // Ends the frame list body without an extension, which the reader treats as optional.
            if (hs.empty()) return;
            w.chunk(rwID_EXTENSION, [&] {
                for (const auto& entry : hs) {
                    const RwUInt32 fi = entry.first;
                    const RpHAnimHierarchy* h = entry.second;
                    w.chunk(rwID_HANIMPLUGIN, [&] {
                        w.u32(fi), w.u32(static_cast<RwUInt32>(h->numNodes)), w.u32(static_cast<RwUInt32>(h->flags));
                        w.u32(static_cast<RwUInt32>(h->maxKeyFrameSize));
                        for (const RpHAnimNodeInfo& n : h->nodes) {
                            w.s32(n.nodeID);
                            // A node pointing at a frame outside this tree has no index here and
                            // is stored as having none.
                            w.s32(n.pFrame && frameIndex.count(n.pFrame) ? static_cast<RwInt32>(frameIndex[n.pFrame]) : -1);
                            w.u32(static_cast<RwUInt32>(n.flags));
                        }
                    });
                }
            });
        });
        w.chunk(rwID_GEOMETRYLIST, [&] {
            w.chunk(rwID_STRUCT, [&] { w.u32(static_cast<RwUInt32>(geoms.size())); });
            for (const RpGeometry* g : geoms) writeGeometry(w, g);
        });
        for (const RpAtomic* a : clump->atomics) {
            w.chunk(rwID_ATOMIC, [&] {
                w.chunk(rwID_STRUCT, [&] {
                    w.u32(frameIndex[a->object.parent]);
                    w.u32(static_cast<RwUInt32>(std::find(geoms.begin(), geoms.end(), a->geometry) - geoms.begin()));
                    w.u32(a->object.flags);
                    w.u32(a->matFXEnabled ? 1 : 0);
                });
            });
        }
    });
    // The clump goes out in one call, after the lengths of its nested chunks have been filled in.
    RwStreamWrite(stream, w.buf.data(), static_cast<RwUInt32>(w.buf.size()));
    return clump;
}

// Each texture is checked, turned into a raster, wrapped in a texture and added to the dictionary
// before the next is read. After a bad chunk the dictionary is destroyed along with the textures
// it already holds.
RwTexDictionary* RwTexDictionaryStreamRead(RwStream* stream) {
    std::vector<RwUInt8> data;
    if (!takePayload(stream, rwID_TEXDICTIONARY, data)) return nullptr;
    Reader r(data.data(), data.size());
    Reader st = r.chunk(rwID_STRUCT);
    RwUInt32 count = st.u32();
    r.merge(st);
    if (count > r.left() / 12) r.fail("texture count beyond the dictionary");
    RwTexDictionary* dict = r.ok() ? RwTexDictionaryCreate() : nullptr;
    for (RwUInt32 i = 0; i < count && r.ok() && dict; ++i) {
        Reader t = r.chunk(rwID_TEXTURENATIVE);
        std::string name = readName(t), mask = readName(t);
        RwUInt32 fa = t.u32(), w = t.u32(), h = t.u32(), fmt = t.u32(), tlutFmt = t.u32(), palN = t.u32(),
                 size = t.u32();
        const size_t need = gxtex::levelSize(fmt, w, h);
        // A needed size of 0 counts as an unusable format. The stored texels may be larger than
        // the first level needs but not smaller. After a short read the fields are zero, and the
        // ok() test keeps a second verdict from being formed on them.
        if (t.ok() && (w == 0 || h == 0 || w > 1024 || h > 1024 || need == 0 || size < need))
            t.fail("texture size or format out of range");
        const bool ci = gxtex::isIndexed(fmt);
        // Palette entries take two bytes, hence the division. An indexed format needs at least one
        // entry, while other formats may have none.
        if (t.ok() && (palN > 16384 || palN > t.left() / 2 || (ci && palN == 0) || tlutFmt > GX_TL_RGB5A3))
            t.fail("texture palette out of range");
        if (!r.merge(t)) break;
        std::vector<RwUInt16> pal(palN);
        for (RwUInt16& p : pal) p = t.u16();
        std::vector<RwUInt8> texels;
        if (t.need(size, "texels beyond their chunk")) {
            texels.resize(size);
            t.bytes(texels.data(), size);
        }
        if (!r.merge(t)) break;
        // With mipmapping and automatic mipmaps on, the smaller levels are made here.
        const RwInt32 mipFlags =
            RwTextureGetMipmapping() && RwTextureGetAutoMipmapping() ? rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP : 0;
        RwRaster* raster =
            RwRasterCreate(static_cast<RwInt32>(w), static_cast<RwInt32>(h), 32, rwRASTERTYPETEXTURE | mipFlags);
        if (!raster) break;
        rwRasterSetTexels(raster, fmt, texels.data(), texels.size(), pal.data(), palN, tlutFmt);
        RwTexture* tex = RwTextureCreate(raster);
        // No texture owns the raster yet, so it has to be freed by hand.
        if (!tex) {
            RwRasterDestroy(raster);
            break;
        }
        RwTextureSetName(tex, name.c_str());
        RwTextureSetMaskName(tex, mask.c_str());
        // Replaces the linear, wrapping default that RwTextureCreate has set.
        tex->filterAddressing = fa;
        // The dictionary takes over the reference from RwTextureCreate, so nothing is released
        // here.
        RwTexDictionaryAddTexture(dict, tex);
    }
    if (!r.ok() && dict) {
        RwTexDictionaryDestroy(dict);
        return nullptr;
    }
    return dict;
}

// The field order must match RwTexDictionaryStreamRead. Both counts come before the palette and
// texels, so the reader can check them before it allocates.
const RwTexDictionary* RwTexDictionaryStreamWrite(const RwTexDictionary* dict, RwStream* stream) {
    if (!dict || !stream) return nullptr;
    Writer w;
    w.chunk(rwID_TEXDICTIONARY, [&] {
        w.chunk(rwID_STRUCT, [&] { w.u32(static_cast<RwUInt32>(dict->textures.size())); });
        for (const RwTexture* t : dict->textures) {
            const RwRaster* r = t->raster;
            w.chunk(rwID_TEXTURENATIVE, [&] {
                writeName(w, t->name);
                writeName(w, t->mask);
                w.u32(t->filterAddressing);
                w.u32(static_cast<RwUInt32>(r->width)), w.u32(static_cast<RwUInt32>(r->height));
                w.u32(r->ext.gxFormat), w.u32(r->ext.tlutFormat);
                w.u32(static_cast<RwUInt32>(r->palette.size()));
                w.u32(static_cast<RwUInt32>(r->texels.size()));
                for (RwUInt16 p : r->palette) w.u16(p);
                w.raw(r->texels.data(), r->texels.size());
            });
        }
    });
    RwStreamWrite(stream, w.buf.data(), static_cast<RwUInt32>(w.buf.size()));
    return dict;
}

RpWorld* RpWorldStreamRead(RwStream* stream) {
    std::vector<RwUInt8> data;
    // Collision worlds written in their own layout go to their own reader.
    if (stream && stream->haveFound && stream->foundType == rwID_WORLD && stream->pos == stream->foundPos &&
        stream->foundVersion == rwWORLD_CHUNK_VERSION && stream->foundLength <= kMaxChunk) {
        // The stream has already passed the header, but the memory reader is given a whole chunk,
        // so the 12 bytes are put back in front. A payload of 1000 bytes makes a buffer of 1012.
        RwUInt32 len = stream->foundLength;
        data.resize(12 + size_t(len));
        const RwUInt32 head[3] = {rwID_WORLD, len, rwWORLD_CHUNK_VERSION};
        std::memcpy(data.data(), head, 12);
        if (RwStreamRead(stream, data.data() + 12, len) != len) {
            OSReport("rw stream: world chunk is cut short\n");
            return nullptr;
        }
        return RpWorldStreamReadMemory(data.data(), static_cast<RwUInt32>(data.size()));
    }
    if (!takePayload(stream, rwID_WORLD, data)) return nullptr;
    Reader r(data.data(), data.size());
    Reader st = r.chunk(rwID_STRUCT);
    RwBBox box;
    // The upper corner comes first, as in RpWorldStreamWrite.
    box.sup = {st.f32(), st.f32(), st.f32()};
    box.inf = {st.f32(), st.f32(), st.f32()};
    r.merge(st);
    RpGeometry* g = r.ok() ? readGeometry(r) : nullptr;
    if (!g) return nullptr;
    RpWorld* world = rpWorldCreateFromGeometry(g, &box);
    // On success the world keeps the geometry; if creation fails it is still ours and must be
    // destroyed here.
    if (!world) RpGeometryDestroy(g);
    return world;
}

// Stores the bounding box and one geometry. The chunks carry rwLIBRARYVERSION, which the
// geometry-based path of RpWorldStreamRead expects.
RpWorld* RpWorldStreamWrite(RpWorld* world, RwStream* stream) {
    if (!world || !world->geometry || !stream) return nullptr;
    Writer w;
    w.chunk(rwID_WORLD, [&] {
        w.chunk(rwID_STRUCT, [&] {
            const RwBBox& b = world->boundingBox;
            w.f32(b.sup.x), w.f32(b.sup.y), w.f32(b.sup.z), w.f32(b.inf.x), w.f32(b.inf.y), w.f32(b.inf.z);
        });
        writeGeometry(w, world->geometry);
    });
    RwStreamWrite(stream, w.buf.data(), static_cast<RwUInt32>(w.buf.size()));
    return world;
}

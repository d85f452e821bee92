/*
 * Callers draw through the virtual methods of cGFXCONTEXT, and cGFXCONTEXT_CONSOLE carries them
 * out on the system record. The console object itself holds little more than its heaps and a
 * pointer to that record, m_pSys. The free helper functions and the alpha renderer reach the
 * record through pGCContext instead, so both pointers must lead to the same one. A camera set by a
 * method, for example, is read back by a helper that builds the projections.
 */
#pragma once
// The graphics context: the abstract class, its implementation over the
// graphics processor and the system record that holds nearly all its state.
#include "launcher/gfx/gfx_alphasort.h"
#include "launcher/gfx/gfx_types.h"
#include "launcher/gfx/gfx_vbuffer.h"
#include "sdk/os/os_stopwatch.h"

inline constexpr int kGfxMapSlots = 160;
inline constexpr int kGfxFontSlots = 48;
inline constexpr int kGfxFonts = 8;
inline constexpr int kGfxPlayers = 4;
// Sizes m_Faces. PushAlphaFace stops at 4095 records, so the last entry is not filled.
inline constexpr int kGfxAlphaFaces = 4096;

// One waiting transparent face. The sorter holds its address as a plain number, so the record must
// stay in place and unchanged until the face has been drawn.
struct sGFXALPHAFACE {
    // Number of the face's first vertex in the buffer; the other two or three follow it directly.
    // It is sent to the GPU as 16 bits.
    u32 first;
    // Bit 0x8000 means four vertices instead of three, 0x0001 turns the depth test off and 0x0010
    // selects additive blending. These are not the caller's bits: PushAlphaFace turns 0x0008 into
    // 0x0001 and 0x0040 into 0x0010.
    u16 flags;
    // Indexes m_MapSlots without a range check, so the caller must keep it below 160 although a
    // byte reaches 255.
    u8 slot;
};

struct sGFXPLASMASTATE {
    u32 active;
    u32 total;
    s32 framesLeft;
    GFXPLASMACALLBACK callback;
    unsigned long arg;
};

struct sGCCONTEXT {
    s32 m_DisplayWidth, m_DisplayHeight;
    void* m_pXfb[3];  // first, second, next: all the one buffer
    void* m_pFifoMem;
    GXFifoObj* m_pFifo;
    u32 m_FirstFrame;
    // The camera in GX form, with z negated and, in render environment 1, the aspect and screen
    // scales worked in. SetCamera writes it together with m_View, and the two must describe the
    // same camera.
    Mtx m_GXView;
    Mtx m_GXModel;
    Mtx m_GXModelView;
    Mtx m_GXModelViewInv;
    Mtx m_GXNormal;
    Mtx m_EnvTex, m_EnvTexMirror;
    // Built ahead so that a change of bias just loads another matrix. They depend on m_Fov,
    // m_Near, m_Far and m_ZClipScale, and stay as they were until BuildProjections runs again.
    Mtx44 m_Proj[3];  // z bias 0, 8, 16
    GXRenderModeObj m_RenderMode;
    GXRenderModeObj* m_pRenderMode;
    s32 m_VideoMode;
    float m_Refresh;
    float m_FramePeriod;
    u8 m_BackgroundClear;
    u8 m_Byte255;
    float m_Brightness;
    struct {
        GXCullMode cull;
        GXBlendMode mode;
        GXBlendFactor src, dst;
        GXLogicOp op;
        bool valid;
    } m_Gpu;
    u32 m_RenderInMirror;
    u32 m_UnderWater[kGfxPlayers], m_NightVision[kGfxPlayers], m_HeroMode[kGfxPlayers];
    s32 m_Player;
    u8 m_FxMapIds[4];
    Def_GC_MAPSLOT m_MapSlots[kGfxMapSlots];
    Def_GC_MAPSLOT m_FontSlots[kGfxFontSlots];
    sGFXBLURCTRL m_Tint[kGfxPlayers];
    u16 m_CopyWidth, m_CopyHeight;
    sGCMap m_CopyMap;
    u32 m_CopyState[3];
    Def_GC_MAPSLOT m_CopySlot;  // the screen copy as a slot (for reflections)
    void* m_pCopyTexels;        // its own block, apart from the scratch area
    u32 m_TintDone[kGfxPlayers], m_TintSuppress[kGfxPlayers], m_FrameFlags3[kGfxPlayers];
    GFX_RENDER_ENVIRO m_RenderEnviro;
    s32 m_FogMode;
    float m_FogStart, m_FogEnd;
    float m_FogColor[4];
    float m_ActiveFogStart, m_ActiveFogEnd;
    u32 m_FogOn;
    // The depth terms of the projection are divided by m_ZClipScale * (m_Far - m_Near), so the
    // scale must not be 0 and the two distances must differ. A scale of 2 halves those terms.
    float m_Near, m_Far, m_ZClipScale;
    float m_ScreenScaleX, m_ScreenScaleY;
    u8 m_DeathFade[kGfxPlayers];
    u32 m_BackgroundColor;
    float m_ColorTable[256][4];
    // Angles in radians. m_Fov is the input; the projection helpers overwrite the other two from
    // it, m_FovY with three quarters of its value. For 1.2 they hold 1.2 and 0.9.
    float m_Fov, m_FovX, m_FovY;
    u32 m_AspectMode, m_AspectFlags;
    // Factors on view-space x and y. They scale the corners of camera-facing squares, and also the
    // GX view matrix in render environment 1.
    float m_AspectX, m_AspectY;
    u32 m_WideScreen, m_SplitScreen;
    // SetCamera divides element 2 by element 3 to correct m_ProjM, so the height must not be 0
    // when a camera is set.
    float m_Viewport[4];      // pixels
    float m_ViewportNorm[4];  // fractions of the frame buffer
    s32 m_Clip[4];            // x, y, width, height
    float m_ClipWindow[6];    // left, top, width, height, near, far
    float m_SurfaceW, m_SurfaceH;
    u32 m_Mode2D;
    // Set to 0 by the alpha renderer along with a depth mode that does not write, which keeps the
    // record in step with the GPU.
    u8 m_ZUpdate;
    // Counted in 1/1024ths, so 8 stands for about 0.0078 and 16 for about 0.0156. BuildProjections
    // changes it while it works and leaves it at 0.
    float m_ZBias;
    float m_Color2D[4];
    // PushAlphaFace uses sorter 0. Both have their own blocks and buckets, so items in one are not
    // ordered against those in the other.
    CAlphaSorter m_Sorter[2];
    // Buffer 0 receives the vertices of alpha faces. Its m_Used is the next free vertex and the
    // base for a new face's first index.
    Def_VertexBuffer m_VB[2];
    // Filled from index 0 upwards by PushAlphaFace. Entries are found again through the addresses
    // in the sorter, not by going through this array.
    sGFXALPHAFACE m_Faces[kGfxAlphaFaces];
    // The first is both the count and the next free index. The peak is raised before the
    // behind-camera test, so it can include a face that was then dropped.
    u32 m_NumFaces, m_FacesHigh;
    sGFXALPHAFACE m_Faces2[1024];
    u32 m_NumFaces2, m_Faces2High;
    u32 m_SorterCount[2];
    OSStopwatch m_FpsTimer;
    u32 m_LastTick;
    float m_LastSeconds;
    float m_Fps;
    float m_Elapsed;
    u32 m_FramesInStep;
    u32 m_TotalFrames;
    u32 m_Tex1Short;
    GFX_RENDERMODEL m_RenderModel;
    // camera
    MTH_VECTOR3 m_CamFrom, m_CamTo, m_CamDir;
    // m_Focal is the cotangent of half the field of view, so it grows as the view narrows: 1 at 90
    // degrees and about 1.73 at 60.
    float m_CamRoll, m_Focal;
    // Becomes 1 with the first SetCamera call, and IsPlayerCamera returns it as it stands.
    u32 m_CameraSet;
    // Set by SetDevCamera and reset by ClearDevCamera, which leaves the two stored points alone.
    u32 m_DevCamera;
    MTH_VECTOR3 m_DevFrom, m_DevTo;
    // For row vectors, with the translation in row 3. m_ViewInv must be recomputed whenever m_View
    // changes, because PushAlphaFace2D goes into view space with one and back with the other; a
    // stale inverse would put squares in the wrong place.
    sMTHMATRIX44 m_View, m_ViewInv, m_ProjM;
    // PushAlphaFace applies m_Override to the position of each vertex it stores, without any
    // switch, so it needs to hold an identity matrix when no override is wanted.
    sMTHMATRIX43 m_World, m_Combined, m_Override;
    // fonts
    u8 m_FontSpacing;
    float m_FontScale;
    sGFXFONT m_Fonts[kGfxFonts];
    sGFXFONT* m_pFont;
    u32 m_TextPos;
    s32 m_TextWindow[4];
    // effects
    u8 m_FxFlag;
    float m_FxFloat;
    sGFXPLASMASTATE m_Plasma[kGfxPlayers];
    Def_GC_MAPSLOT m_PlasmaSlot;
    u16* m_pTlut[2];
    GXTexObj m_PlasmaTex[2];
    GXTlutObj m_TlutObj[2];
    // Six tables of 768 16-bit entries, 9216 bytes in all, held inside the record.
    u16 m_Pal[6][768];  // X, Y, A0, A1, A2, A3
    u32 m_PlasmaWord;
};

extern unsigned char comBuff[2048];
extern s32 g_iCharCount[16];

// The interface that game code draws through. Most methods are pure and must be supplied by the
// implementation; the few with an empty or constant body are optional, and a caller cannot tell
// from the call whether anything was done.
class cGFXCONTEXT {
public:
    // Virtual so that deleting through a base pointer also runs the derived class's destructor.
    virtual ~cGFXCONTEXT() = default;
    // geometry and camera
    virtual void DrawTriangleEx(sGFXVECTORex* v, long i0, long i1, long i2, char) = 0;
    virtual void SetViewport(long x, long y, long w, long h, long) = 0;
    virtual void SetCamera(MTH_VECTOR3* from, MTH_VECTOR3* to, float roll, float fov) = 0;
    virtual void SetCameraShake(float) = 0;
    virtual float GetCameraShake() = 0;
    virtual void SetWorldTransform(sMTHMATRIX43* m) = 0;
    virtual void GetViewport(sGFXVIEWPORT* vp) = 0;
    virtual int CheckVisible(sZJQBOUNDVOL* bv) = 0;
    virtual void TrsVector(MTH_VECTOR3* p) = 0;
    virtual void ITrsVector(MTH_VECTOR3* p) = 0;
    virtual void GetCameraFrom(MTH_VECTOR3* p) = 0;
    virtual float GetCameraFov() = 0;
    virtual void GetCameraAt(MTH_VECTOR3* p) = 0;
    virtual void SetClipRect(long x0, long y0, long x1, long y1) = 0;
    virtual void ResetClipRect() = 0;
    virtual void GetViewMatrix(sMTHMATRIX43* m) = 0;
    virtual void GetProjMatrix(sMTHMATRIX44* m) = 0;
    // The default leaves both outputs untouched, so a caller that may meet it should set them
    // beforehand.
    virtual void GetDisplaySize(long*, long*) {}
    // A value of -1 for either distance picks that distance's default in the console version.
    virtual void SetNearFarClipping(float n, float f) = 0;
    virtual void SetWT_Override(sMTHMATRIX43* m) = 0;
    // render settings
    virtual void SetRenderModel(GFX_RENDERMODEL model) = 0;
    virtual void SetColorTable(const u32* table) = 0;
    virtual void SetFogState(int mode, float start, float end, u32 colour) = 0;
    virtual void SetCullMode(int mode) = 0;
    // texture maps
    virtual void SetMap(long slot) = 0;
    virtual void SetMapSlot(sGDBMAP* desc, long slot) = 0;
    virtual void SetAlphaMapSlot(sGDBMAP*, sGDBMAP*, long) = 0;
    virtual void ResetMapSlots() = 0;
    virtual int GetNumRegion(long slot) = 0;
    virtual void GetRegionSize(long map, unsigned long region, long* w, long* h) = 0;
    virtual void Region2UV(long slot, long region, sGFXUV* uv, long count) = 0;
    virtual int GetFreeMapSlot() = 0;
    virtual void SetFxMaps(sGFXFXMAPID* ids) = 0;
    virtual void RebuildDynMap(long, sGFXDYNMAP*) {}
    virtual void GetMapSlotSize(long, long*, long*) {}
    virtual u8 GetMapSlotFlags(long slot) = 0;
    virtual u8 GetMapSlotSurfaceType(long slot) = 0;
    virtual u32 GetMapSlotAverageColor(long slot) = 0;
    virtual int CheckTexelVisible(long slot, float u, float v) = 0;
    // The console class does not override this, so there the call does nothing.
    virtual void DeRefGDBMapSlot_VoidPtr(void*) {}
    // text, 2D and primitives
    virtual void textout(const char* text, long count, long x, long y) = 0;
    virtual u32 GetWidth(const u8* text, unsigned long count) = 0;
    virtual u32 TextRectangleFormat(const u8* src, u8* buffer, unsigned long wrap) = 0;
    virtual int CountFontSlot() = 0;
    virtual void SetFontSlot(sGDBMAP* desc, long font) = 0;
    virtual void SetFont(long font) = 0;
    virtual void SetFontHeight(long font, u16 height) = 0;
    virtual void SetTextWindow(long x0, long y0, long x1, long y1) = 0;
    virtual void TextOutG(const char* text, long x, long y, GFX_TEXT_JUSTIF h, GFX_TEXT_JUSTIF v) = 0;
    virtual long TextOutJ(const char* text, long x, long y, GFX_TEXT_JUSTIF j, long wrap) = 0;
    virtual long TextPredictHeight(const char* text, long wrap) = 0;
    virtual long TextPredictLastLineWidth(const char* text, long wrap) = 0;
    virtual long TextGetWidth(long font, const char* text) = 0;
    virtual long TextGetHeight(long font) = 0;
    virtual void CharOut(char c, long x, long y) = 0;
    virtual void SetMode2D(short on) = 0;
    virtual void SetModeLine2D(short) = 0;
    virtual void Set2DColor(u32 colour) = 0;
    virtual void Draw2DTextRectReg(long map, long region, long x, long y, long w, long h, s8 flags, float inset) = 0;
    virtual void Draw2DTextRectReg(long map, long region, long x, long y, sMTHMATRIX32* m, MTH_VECTOR2* uRange,
                                   MTH_VECTOR2* vRange, float scale, s8 flags) = 0;
    virtual void Draw2DTextRectRegClip(long map, long region, long x, long y, long w, long h) = 0;
    virtual void Draw2DTextRect(long map, long x, long y, long w, long h, s8 flags, float u, float v) = 0;
    virtual void Draw2DTextRectClip(long map, long x, long y, long w, long h) = 0;
    virtual void Draw2DTextRectEx() = 0;
    virtual void Draw2DTriangle(long map, long region, sGFXVECTORex* v) = 0;
    virtual void Draw2DTriangle(long map, sGFXVECTORex* v) = 0;
    virtual void Draw2DLine(sGFXVECTORex* a, sGFXVECTORex* b, float width) = 0;
    virtual void Draw2DRect() = 0;
    virtual void MapCacheAdd(const MTH_VECTOR3& p0, unsigned long c0, const MTH_VECTOR3& p1, unsigned long c1, float,
                             unsigned char) = 0;
    virtual void MapCacheFlush() = 0;
    virtual void SetImmediateSprite(int) = 0;
    virtual void DrawLine(sGFXVECTOR* a, sGFXVECTOR* b) = 0;
    virtual void DrawTriangle(sGFXVECTOR* v, long i0, long i1, long i2) = 0;
    virtual void DrawLineEx(sGFXVECTORex* a, sGFXVECTORex* b) = 0;
    // Takes 3 or 4 vertices, a quad's corners in order round its edge. Region 255 uses the whole
    // map. Flag 0x0002 draws the face among the last and 0x0004 among the first, 0x0008 ignores
    // depth and 0x0040 blends additively.
    virtual void PushAlphaFace(sGFXVECTORex* v, long count, u8 slot, u8 region, s16 flags) = 0;
    // The centre is a world position and size the full edge length before the aspect factors. The
    // matrix may be null; otherwise its first four values turn or stretch the square in the view
    // plane.
    virtual void PushAlphaFace2D(MTH_VECTOR3* centre, float size, unsigned long colour, sMTHMATRIX32* m, u8 slot,
                                 u8 region, s16 flags) = 0;
    // The width goes to both sides of the line, so 2 gives a ribbon 4 across. At least 2 points
    // are needed, and those past the 64th are ignored.
    virtual void PushSnake(u16 count, MTH_VECTOR3* p, float width, u8 slot) = 0;
    // Spreads the ribbon up and down along world z instead of turning it to the camera. The count
    // is rounded down to even and at least 4 points are needed, up to 64.
    virtual void PushAlphaSnake(u16 count, MTH_VECTOR3* p, float width, unsigned long colour, u8 slot, u8 region,
                                s16 flags) = 0;
    virtual void PushStrip() = 0;
    virtual void ResetTransforms() = 0;
    // frame cycle
    virtual void BeginGfxTask() = 0;
    virtual void SetRenderTarget(unsigned long) = 0;
    virtual void SetScreenScale(float x, float y) = 0;
    virtual void ResetScreenScale() = 0;
    virtual void FlushTransparency() = 0;
    virtual void BlitAndFlip() = 0;
    virtual void EndGfxTask() = 0;
    virtual void ClearZBuffer() = 0;
    virtual void SetBackgroundColor(u32 colour) = 0;
    virtual void SetGammaColor(unsigned long) = 0;
    // life
    virtual int Create(sMEMX* heap, long, long, long, long, long, unsigned long) = 0;
    virtual void SetCurrent(cGFXCONTEXT* ctx) = 0;
    virtual void DestroyGfxContext() = 0;
    virtual void CleanCache() = 0;
    // Render-to-texture is optional: these defaults return 0, while the console class returns 1
    // from create and destroy without doing any work.
    virtual int RTT_Create(long, sGFXDYNMAP*) { return 0; }
    virtual int RTT_Destroy(long, sGFXDYNMAP*) { return 0; }
    virtual int RTT_PrepForRender(long, sGFXDYNMAP*) { return 0; }
    virtual int RTT_EndRender(long, sGFXDYNMAP*) { return 0; }
    // shared text layout
    virtual void comTextOutG(const char* text, long x, long y, GFX_TEXT_JUSTIF h, GFX_TEXT_JUSTIF v, long height,
                             long gap, float scale);
    virtual long comTextOutJ(const char* text, long x, long y, GFX_TEXT_JUSTIF j, long wrap, long height);
    virtual long comTextPredictLastLineWidth(const char* text, long wrap);
};

// Works almost entirely on the record behind m_pSys. Several overrides are empty or return a
// constant, so check the body here before relying on a call of the interface.
class cGFXCONTEXT_CONSOLE : public cGFXCONTEXT {
public:
    sMEMX* m_pHeap = nullptr;
    sMEMX* m_pHeap2 = nullptr;
    // The camera and alpha methods use this without a null test, so it must be set before any of
    // them is called.
    sGCCONTEXT* m_pSys = nullptr;
    GFXPERFCALLBACK m_PerfCallback = nullptr;

    void DrawTriangleEx(sGFXVECTORex* v, long i0, long i1, long i2, char) override;
    void SetViewport(long x, long y, long w, long h, long) override;
    void SetCamera(MTH_VECTOR3* from, MTH_VECTOR3* to, float roll, float fov) override;
    // The amount is not kept, so GetCameraShake returns 0 whatever was set.
    void SetCameraShake(float) override {}
    float GetCameraShake() override { return 0.0f; }
    void SetWorldTransform(sMTHMATRIX43* m) override;
    void GetViewport(sGFXVIEWPORT* vp) override;
    // Reports each volume as visible, so a caller that culls by this result skips nothing.
    int CheckVisible(sZJQBOUNDVOL*) override { return 1; }
    void TrsVector(MTH_VECTOR3* p) override;
    void ITrsVector(MTH_VECTOR3* p) override;
    void GetCameraFrom(MTH_VECTOR3* p) override;
    float GetCameraFov() override;
    void GetCameraAt(MTH_VECTOR3* p) override;
    void SetClipRect(long x0, long y0, long x1, long y1) override;
    void ResetClipRect() override;
    void GetViewMatrix(sMTHMATRIX43* m) override;
    // Leaves the caller's matrix as it was, so it must not be read as a result.
    void GetProjMatrix(sMTHMATRIX44*) override {}
    void GetDisplaySize(long* w, long* h) override;
    void SetNearFarClipping(float n, float f) override;
    void SetWT_Override(sMTHMATRIX43* m) override;
    void SetRenderModel(GFX_RENDERMODEL model) override;
    void SetColorTable(const u32* table) override;
    void SetFogState(int mode, float start, float end, u32 colour) override;
    void SetCullMode(int mode) override;
    void SetMap(long slot) override;
    void SetMapSlot(sGDBMAP* desc, long slot) override;
    void SetAlphaMapSlot(sGDBMAP*, sGDBMAP*, long) override {}
    void ResetMapSlots() override;
    int GetNumRegion(long slot) override;
    void GetRegionSize(long map, unsigned long region, long* w, long* h) override;
    void Region2UV(long slot, long region, sGFXUV* uv, long count) override;
    int GetFreeMapSlot() override;
    void SetFxMaps(sGFXFXMAPID* ids) override;
    void RebuildDynMap(long slot, sGFXDYNMAP* src) override;
    void GetMapSlotSize(long slot, long* w, long* h) override;
    u8 GetMapSlotFlags(long slot) override;
    u8 GetMapSlotSurfaceType(long slot) override;
    u32 GetMapSlotAverageColor(long slot) override;
    int CheckTexelVisible(long slot, float u, float v) override;
    void textout(const char* text, long count, long x, long y) override;
    u32 GetWidth(const u8* text, unsigned long count) override;
    u32 TextRectangleFormat(const u8* src, u8* buffer, unsigned long wrap) override;
    // Gives 8, the size of m_Fonts, and not the 48 entries of m_FontSlots.
    int CountFontSlot() override { return kGfxFonts; }
    void SetFontSlot(sGDBMAP* desc, long font) override;
    void SetFont(long font) override;
    void SetFontHeight(long font, u16 height) override;
    void SetTextWindow(long x0, long y0, long x1, long y1) override;
    void TextOutG(const char* text, long x, long y, GFX_TEXT_JUSTIF h, GFX_TEXT_JUSTIF v) override;
    long TextOutJ(const char* text, long x, long y, GFX_TEXT_JUSTIF j, long wrap) override;
    long TextPredictHeight(const char* text, long wrap) override;
    long TextPredictLastLineWidth(const char* text, long wrap) override;
    long TextGetWidth(long font, const char* text) override;
    long TextGetHeight(long font) override;
    void CharOut(char c, long x, long y) override;
    void SetMode2D(short on) override;
    void SetModeLine2D(short) override {}
    void Set2DColor(u32 colour) override;
    // The two Draw2DTextRectReg overloads part at the seventh argument: this one takes a width and
    // height in numbers, the next a matrix and two pointers to ranges.
    void Draw2DTextRectReg(long map, long region, long x, long y, long w, long h, s8 flags, float inset) override;
    void Draw2DTextRectReg(long map, long region, long x, long y, sMTHMATRIX32* m, MTH_VECTOR2* uRange,
                           MTH_VECTOR2* vRange, float scale, s8 flags) override;
    void Draw2DTextRectRegClip(long map, long region, long x, long y, long w, long h) override;
    void Draw2DTextRect(long map, long x, long y, long w, long h, s8 flags, float u, float v) override;
    void Draw2DTextRectClip(long map, long x, long y, long w, long h) override;
    void Draw2DTextRectEx() override {}
    void Draw2DTriangle(long map, long region, sGFXVECTORex* v) override;
    void Draw2DTriangle(long map, sGFXVECTORex* v) override;
    void Draw2DLine(sGFXVECTORex* a, sGFXVECTORex* b, float width) override;
    void Draw2DRect() override {}
    void MapCacheAdd(const MTH_VECTOR3& p0, unsigned long c0, const MTH_VECTOR3& p1, unsigned long c1, float,
                     unsigned char) override;
    void MapCacheFlush() override;
    void SetImmediateSprite(int) override {}
    void DrawLine(sGFXVECTOR* a, sGFXVECTOR* b) override;
    void DrawTriangle(sGFXVECTOR* v, long i0, long i1, long i2) override;
    void DrawLineEx(sGFXVECTORex* a, sGFXVECTORex* b) override;
    void PushAlphaFace(sGFXVECTORex* v, long count, u8 slot, u8 region, s16 flags) override;
    void PushAlphaFace2D(MTH_VECTOR3* centre, float size, unsigned long colour, sMTHMATRIX32* m, u8 slot, u8 region,
                         s16 flags) override;
    void PushSnake(u16 count, MTH_VECTOR3* p, float width, u8 slot) override;
    void PushAlphaSnake(u16 count, MTH_VECTOR3* p, float width, unsigned long colour, u8 slot, u8 region,
                        s16 flags) override;
    void PushStrip() override {}
    void ResetTransforms() override {}
    void BeginGfxTask() override;
    void SetRenderTarget(unsigned long) override;
    void SetScreenScale(float x, float y) override;
    void ResetScreenScale() override;
    void FlushTransparency() override;
    void BlitAndFlip() override;
    void EndGfxTask() override;
    void ClearZBuffer() override;
    void SetBackgroundColor(u32 colour) override;
    void SetGammaColor(unsigned long) override {}
    int Create(sMEMX* heap, long, long, long, long, long, unsigned long) override;
    void SetCurrent(cGFXCONTEXT* ctx) override;
    void DestroyGfxContext() override;
    void CleanCache() override;
    int RTT_Create(long, sGFXDYNMAP*) override { return 1; }
    int RTT_Destroy(long, sGFXDYNMAP*) override { return 1; }
    int RTT_PrepForRender(long slot, sGFXDYNMAP*) override;
    int RTT_EndRender(long slot, sGFXDYNMAP*) override;
    // additions
    virtual void SetSurfaceSize(long w, long h, long);
    virtual u32 IsPlayerCamera();
    // A null point keeps the one stored earlier, and the two floats are ignored. The call stores
    // the camera and raises m_DevCamera; it loads no matrix.
    virtual void SetDevCamera(MTH_VECTOR3* from, MTH_VECTOR3* to, float, float);
    virtual void ClearDevCamera();
    virtual void SetAspectMode(unsigned long mode);
    virtual u32 GetAspectMode();
    virtual u32 IsRenderInMirror();
    virtual GFX_RENDER_ENVIRO SetRenderEnviro(GFX_RENDER_ENVIRO e);
    virtual void SetZClipScale(float s);
    virtual void SetWideScreen(u32 on);
    virtual u32 GetWideScreen();
    virtual void SetSplitScreen(u32 on);
    virtual u32 GetSplitScreen();
    virtual void SetDeathFade(u8 fade);
    virtual void SetUnderWater(int on);
    virtual void SetNightVision(int on);
    virtual int GetNightVision();
    virtual void SetHeroMode(int on);
    virtual int GetHeroMode();
    virtual void SetBrightness(float f);
    virtual float GetBrightness();
    virtual void EnableRealTimeReflection(int on);
    virtual s32 GetVideoMode();
    virtual void GetMapSlotPtr(long slot, long kind, void** out, long* size);
    virtual void SetFontParams(sGFXFONTPARAM* p);
    virtual void ResetFontParams();
    // Takes six arguments and draws nothing, while the override of the same name takes eight.
    // Leaving out u and v therefore compiles and quietly selects this one.
    virtual void Draw2DTextRect(long, long, long, long, long, s8) {}
    virtual void DrawLoadingBar(long, long, long, long, unsigned long, unsigned long, float) {}
    virtual void DrawBox(const MTH_VECTOR3&, MTH_VECTOR3*, unsigned long, unsigned long) {}
    virtual void SetTimeElapsed(float seconds);
    virtual void GetTimeElapsed(float* seconds, u32* frames, u32* total);
    virtual void FlushWarp();
    // Both lock calls return 0 and IsOkToBeginGfxUpdate returns 1, none of them looking at any
    // state.
    virtual int FrameLock(void*) { return 0; }
    virtual int FrameUnlock() { return 0; }
    virtual void SetPlayer(long n);
    virtual int IsOkToBeginGfxUpdate() { return 1; }
    virtual void SetEngineConfig(sZJQENGINECONFIG*) {}
    virtual void SetActiveVideoMode(int hz60, int progressive);
    virtual void RTT_EndGfxTask();
    virtual void RTT_HaltBlur(int on);
    virtual int RTT_RenderBlur(sGFXBLURCTRL* rec);
    virtual int RTT_CopyBlur();
    virtual void RTT_TriggerPlasma(float, long seed, u16 roughness, GFXPLASMACALLBACK cb, unsigned long arg);
    virtual void RTT_RenderPlasma();
    // Replaces the former callback, so there is one at a time; null, the starting value, removes
    // it.
    virtual void Perf_SetCallBack(GFXPERFCALLBACK cb) { m_PerfCallback = cb; }

    void DisableFogInternal();
};

extern cGFXCONTEXT* pGfxContext;
// The record as seen by the free functions. It has to be set before the projection helpers run,
// since they use it without a null test.
extern sGCCONTEXT* pGCContext;

// Console helpers of the library.
void gc_sys_ChangeVideoMode(GXRenderModeObj* mode);
void gc_sys_SetVertexType(int type);
void gc_sys_EnableFog();
void gc_sys_DisableFog();
void gc_sys_SetCurrentMapSlot(Def_GC_MAPSLOT* slot);
void gc_sys_FreeMapSlot(Def_GC_MAPSLOT* slot);
// Works without a system record too, leaving both scales at 1. Up to 1 the scales narrow the
// picture, for instance 0.5 halves view-space x.
void gc_sys_DH_ComputeView(Mtx out, const MTH_VECTOR3* from, const MTH_VECTOR3* to, const MTH_VECTOR3* up, float roll);
// Besides filling out, it rewrites m_FovX and m_FovY in the record, and it reads the field of
// view, clip scale and bias from there and not from its arguments.
void gc_sys_DH_MTXPerspective(Mtx44 out, float n, float f);
// Makes a matrix for projected texture coordinates. After the divide, s is ss times the screen
// position plus ts, so 0.5 for both turns the range -1 to 1 into 0 to 1.
void gc_sys_DH_MTXLightPerspective(Mtx out, float ss, float st, float ts, float tt);
// Understands 8 and 15; other values give the plain projection. BuildProjections must have run
// before, because this just loads a finished matrix.
void gc_sys_DH_SetZBias(u8 bias);
// The three projections (z bias 0, 8, 16) from the near and far distances; loads the first.
void gc_sys_DH_BuildProjections();
void gc_sys_FntInit();
void gc_sys_FntFree();
void drawchar(long x, long y, u8 c);
void gc_sys_TC_Init();
void gc_sys_TC_Free();
void tcAddLine(const MTH_VECTOR3& p0, u32 c0, const MTH_VECTOR3& p1, u32 c1);
void tcFlushLine();
u32 tcLineCount();
// Called by the sorter for items without a callback. gfx_alphasort.cpp repeats this declaration,
// so a change of parameters has to be made in both places and in the definition.
void inlineRenderCachedAlphaFaces(unsigned long face, unsigned long vb);

// The GPU state cache.
namespace GpuWrapper {
// Blend and cull changes should go through these wrappers, because a direct GX call would leave
// the cached state out of step with the GPU.
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
GXCullMode GXGetCullMode();
void GXSetCullMode(int mode);
void Reset();
}  // namespace GpuWrapper

// Render modes of the library.
extern GXRenderModeObj dh_Ntsc480_IntDf, dh_Ntsc480_Prog, dh_Pal528_IntDf, dh_Pal528_EURGB60_IntDf, dh_Mpal480_IntDf;

#pragma once
// The GL backend behind all 2D drawing: the texture table, render states, a streamed vertex
// batch and the drawing targets (the region's back buffer, or a render-target texture of the
// table: a surface).
//
// Batching: every draw appends its vertices to one CPU-side array in the order the game drew them.
// The array goes out in one draw call, from one streamed vertex buffer, only when the next draw
// needs a different key (texture, primitive class, blend factors, texture modes, sampler) or when
// the target, viewport or projection changes or pixels are read. Triangles are indexed: a quad is
// four vertices and six indices, and strips and fans become triangle lists over their own vertices
// as they are appended, so they batch with their neighbours; the pixels stay those of the strip or
// fan (the same triangles and segments). Nothing is allocated per draw once the arrays have grown
// to their working size.
//
// Atlas pages: images made with `packed` (sprites, backgrounds, font glyph sheets) are placed on
// shared page textures, each with a border of duplicated edge texels, so that quads of different
// images share one texture and batch together. A packed entry keeps its own size, ratios and id;
// only the quad paths read it from its page, and only while the quad's texture coordinates stay
// inside the image and repeat is off (then a page samples exactly like a clamped texture of its
// own). Everything else (user primitives, repeat, parts reaching past the image) draws from a
// texture of the entry's own, copied from the page on first need. Freed images leave their space
// unused until the page empties or, once no page has room, the page is packed anew.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/atlas.h"
#include "graphics/geometry.h"

namespace brindle {

// The textured vertex: position, device colour 0xAARRGGBB, texture coordinates (24 bytes).
struct TexVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TexVertex) == 24);

// Primitive kinds of the game (pr_pointlist 1 … pr_trianglefan 6).
enum PrimKind { pr_pointlist = 1, pr_linelist = 2, pr_linestrip = 3, pr_trianglelist = 4, pr_trianglestrip = 5, pr_trianglefan = 6 };

// A target's depth buffer is attached to its framebuffer only while the depth test is on: flat
// drawing then costs the device nothing for depth, and the clear of every frame skips it. Nothing
// writes a detached buffer but a clear, so its clears wait (as rectangles) until it is attached.
struct DepthBinding {
    uint32_t rb = 0;          // the renderbuffer
    uint32_t attachment = 0;  // where it attaches: depth and stencil, or depth alone
    int32_t w = 0, h = 0;     // its size
    bool attached = false;
    std::vector<IRect> clears;  // clears to 1 made while detached, in target pixels
};

struct RTexture {
    uint32_t tex = 0;
    int32_t w = 0, h = 0;    // image size
    int32_t wt = 0, ht = 0;  // size of the device texture
    bool used = false;
    bool rendertarget = false;
    int32_t page = -1;       // atlas page, −1 standalone
    int32_t ax = 0, ay = 0;  // the image's top-left texel on its page
    // A render target draws through its own framebuffer with its own depth buffer of
    // depthW×depthH (the attachments may differ in size; drawing is cut to the smaller).
    uint32_t fbo = 0, depth = 0;
    int32_t depthW = 0, depthH = 0;
    DepthBinding depthBinding;
};

// Largest texture side accepted, whatever the device allows beyond it.
constexpr int32_t kMaxTextureSide = 16384;

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the GL context current. False with a message when the context lacks what we need.
    bool Init(std::string* error);

    // Texture table. Pixels are r, g, b, a bytes, top row first.
    // With packed, the image goes on an atlas page when it fits (standalone otherwise).
    int32_t TextureCreateAndFill(int32_t w, int32_t h, const uint8_t* rgba, bool bgra = false,
                                 bool packed = false);
    // With rendertarget the texture gets a framebuffer and a depth buffer of the smallest powers
    // of two (at least 4) that hold w×h, and starts transparent black.
    int32_t TextureCreateEmpty(int32_t w, int32_t h, bool rendertarget);
    int32_t TextureCreateFromAlpha(int32_t w, int32_t h, const uint8_t* alpha, bool packed = false);
    void TextureFree(int32_t id);
    bool TextureExists(int32_t id) const;
    const RTexture* Texture(int32_t id) const;
    double TextureWidthRatio(int32_t id) const;
    double TextureHeightRatio(int32_t id) const;
    int32_t TextureCount() const { return static_cast<int32_t>(textures_.size()); }
    // Atlas pages in use, the side of one and the largest side in texels (0: no atlas here).
    int32_t AtlasPages() const { return static_cast<int32_t>(pages_.size()); }
    int32_t AtlasPageSide(int32_t page) const { return pages_.at(static_cast<size_t>(page)).side; }
    int32_t AtlasSide() const { return pageSide_; }

    // Render states (stored; applied to the draws that follow).
    void SetBlend(int32_t src, int32_t dest);
    int32_t BlendSrc() const { return blendSrc_; }
    int32_t BlendDest() const { return blendDest_; }
    void SetInterpolation(bool on) { interpolation_ = on; }
    bool Interpolation() const { return interpolation_; }
    void SetTextureBlending(bool on) { texBlending_ = on; }
    bool TextureBlending() const { return texBlending_; }
    void SetTextureRepeat(bool on) { repeat_ = on; }
    bool TextureRepeat() const { return repeat_; }

    // Appends count vertices of a primitive kind (1…6) drawn with texture id (−1: none). Strips and
    // fans are expanded to lists. An unknown texture id draws untextured.
    void Draw(int32_t kind, int32_t texture, const TexVertex* v, int32_t count);
    // A fan of two triangles over the four corners (the textured quad and filled rectangles).
    void DrawQuad(int32_t texture, const TexVertex* corners);
    void Flush();
    // Flush, then hands everything drawn so far to the device. A run that never shows its frames
    // needs it once per drawn frame: the device would otherwise keep every frame's vertices.
    void Submit();

    // The region's back buffer: an offscreen target of w×h pixels (contents kept when the size
    // stays). Drawing goes there until presenting.
    bool SetRegion(int32_t w, int32_t h);
    int32_t RegionW() const { return regionW_; }
    int32_t RegionH() const { return regionH_; }
    // Viewport in region pixels (top-left origin) and the projection of room coordinates.
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
    void SetProjection(const Mat4& m);
    // The whole region with the identity room mapping.
    void ResetView();
    // Clears the viewport: colour 0xAARRGGBB, and the depth buffer to 1 when depth is set.
    void Clear(uint32_t argb, bool color, bool depth);
    // Pixels of the region (x, y, w, h; top-left origin) as r, g, b, a rows top first; the part
    // outside the region is not read (false when nothing lies inside).
    bool ReadRegion(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint8_t>& rgba);
    // The whole region into a render target, scaled to its size, opaque.
    bool CopyRegionTo(int32_t id);

    // Shows the region (0, 0, usedW, usedH) in a client area of clientW×clientH at dst (top-left
    // origin) with the rest painted in the window colour (0xBBGGRR), on the window's own buffer.
    void PresentToWindow(int32_t clientW, int32_t clientH, const IRect& dst, int32_t windowColor, bool smooth);
    // Reads the window's own buffer after PresentToWindow (before the swap): r, g, b, a rows top first.
    bool ReadWindow(int32_t clientW, int32_t clientH, std::vector<uint8_t>& rgba);

    // Drawing over the window's own buffer after PresentToWindow (before the swap): client
    // pixels, top-left origin, normal blending; EndWindowOverlay returns to the region with the
    // render states it had.
    void BeginWindowOverlay(int32_t clientW, int32_t clientH);
    void EndWindowOverlay();

    // Drawing targets: a render-target texture, or −1 for the region. The viewport and projection
    // stay as they are (the caller sets those of the new target). False for an id that is not a
    // render target; freeing the current target returns drawing to the region.
    bool SetTarget(int32_t id);
    int32_t Target() const { return target_; }
    bool IsRenderTarget(int32_t id) const;
    // Pixels of a render target (x, y, w, h cut to the texture) as r, g, b, a rows top first,
    // with the size read; false when nothing lies inside.
    bool ReadTarget(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint8_t>& rgba,
                    int32_t& outW, int32_t& outH);
    // Copies the rectangle (sx, sy, w, h) of a render target to (dx, dy) of another texture
    // without blending or scaling; the caller clips both rectangles.
    bool CopyTarget(int32_t dst, int32_t dx, int32_t dy, int32_t src, int32_t sx, int32_t sy, int32_t w, int32_t h);

    // For the 3D engine, which queues its own vertices and draws with its own program: the GL
    // texture to sample for a texture id (0 none), a sampler (bit 0 interpolation, bit 1
    // repeat), the blend factors, and whether 2D vertices wait. The hook runs before 2D vertices
    // are queued (true) and when the batch is flushed (false), so that queued 3D drawing goes out
    // in the order it was drawn.
    uint32_t TextureForDraw(int32_t id);
    uint32_t SamplerName(int32_t index) const { return samplers_[index & 3]; }
    void ApplyBlend(int32_t src, int32_t dest);
    bool HasPending() const { return !batch_.empty(); }
    void SetDrawHook(std::function<void(bool)> hook) { drawHook_ = std::move(hook); }
    void CountDrawCall() { drawCalls_ += 1, frameDrawCalls_ += 1; }
    // Hidden-surface removal: the depth test with or without depth writes, and the alpha test
    // that keeps fully transparent pixels out of the depth buffer.
    void SetDepthState(bool test, bool write);
    void SetAlphaTest(bool on);

    // Draw calls issued, in total and since the last ResetFrameCounter.
    uint64_t DrawCalls() const { return drawCalls_; }
    uint64_t FrameDrawCalls() const { return frameDrawCalls_; }
    void ResetFrameCounter() { frameDrawCalls_ = 0; }

  private:
    enum class Cls : uint8_t { Points, Lines, Triangles };
    struct Key {
        uint32_t texture = 0;  // GL texture name, 0 untextured
        Cls cls = Cls::Triangles;
        int32_t blendSrc = 5, blendDest = 6;
        bool texBlending = true, repeat = false, interpolation = false;
        bool operator==(const Key&) const = default;
    };
    struct Page {
        uint32_t tex = 0;
        int32_t side = 0;
        std::unique_ptr<AtlasPacker> packer;
    };
    int32_t NewSlot();
    // Starts or continues the batch for key with room for more vertices and indices.
    void Begin(const Key& key, size_t more, size_t moreIndices = 0);
    // Appends triangle indices relative to the first of the vertices appended next.
    void AddTriangle(uint32_t base, uint32_t a, uint32_t b, uint32_t c);
    void UseProgramFor(const Key& key);
    void SetActiveMatrix(const Mat4& m);
    bool PlaceOnPage(RTexture& t, const uint8_t* rgba, bool bgra);
    int32_t FindPlace(int32_t w, int32_t h, int32_t& x, int32_t& y);
    uint32_t NewPageTexture(int32_t side);
    int32_t NewPage(int32_t w, int32_t h);
    bool RepackPage(int32_t page, int32_t side);
    void CopyFromPage(uint32_t page, int32_t sx, int32_t sy, int32_t w, int32_t h, uint32_t dst, int32_t dx,
                      int32_t dy);
    uint32_t OwnTexture(RTexture& t);
    bool InsideImage(const RTexture& t, const TexVertex* c, int32_t n) const;
    // Whether fragments of alpha 0 leave the target exactly as it was, in the current state.
    bool ClearFragmentsChangeNothing(bool textured) const;
    // Whether the four corners lie wholly beyond one side of the viewport (then nothing is drawn);
    // known for unturned 2D projections only (false otherwise).
    bool OutsideViewport(const TexVertex* c) const;
    void UpdateViewBox();
    void BindRegion();
    void BindTarget();
    // The current target's depth binding, and bringing its attachment in line with the depth
    // test (the target's framebuffer bound for drawing).
    DepthBinding& TargetDepth();
    void SyncDepth();
    void AttachDepth(DepthBinding& d, bool on);
    // Clears the depth buffer of the current target within the viewport, now or once attached.
    void ClearDepth();
    void ApplyViewport();
    bool MakeTarget(RTexture& t, int32_t w, int32_t h);
    uint32_t TargetFbo() const;
    void SizeScratch(int32_t w, int32_t h);
    uint32_t Sampled(RTexture& t, int32_t id);

    std::vector<RTexture> textures_;
    std::vector<Page> pages_;
    int32_t pageSide_ = 0;
    uint32_t copyFbo_ = 0;
    std::vector<TexVertex> batch_;
    std::vector<uint32_t> indices_;  // triangles of the batch, into batch_
    Key key_;
    int32_t blendSrc_ = 5, blendDest_ = 6;
    bool interpolation_ = false, texBlending_ = true, repeat_ = false;

    // One program per fragment mode (untextured, texture times colour, texture alone), without
    // and then with the alpha test. program_ is the first; it is 0 until Init succeeded.
    static constexpr int kPrograms = 6;
    uint32_t programs_[kPrograms] = {};
    int32_t uProj_[kPrograms] = {-1, -1, -1, -1, -1, -1};
    uint64_t projUploaded_[kPrograms] = {};  // the projection version each program holds
    uint64_t projVersion_ = 1;
    uint32_t program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint32_t samplers_[4] = {};
    uint32_t fbo_ = 0, colorTex_ = 0, depthRb_ = 0;
    DepthBinding regionDepth_;
    int32_t regionW_ = 0, regionH_ = 0;
    int32_t target_ = -1;  // render-target texture drawn into, −1 the region
    uint32_t scratchTex_ = 0;  // a copy of the target's texture for a draw that reads it
    int32_t scratchW_ = 0, scratchH_ = 0;
    IRect viewport_;
    Mat4 proj_{};
    Mat4 active_{};  // the matrix the programs draw with: proj_, or the window overlay's
    struct {
        bool on = false;
        float left = 0, top = 0, right = 0, bottom = 0;
    } viewBox_;  // the room box drawn into through active_ and the viewport, with a margin
    uint64_t drawCalls_ = 0, frameDrawCalls_ = 0;
    std::function<void(bool)> drawHook_;
    bool depthTest_ = false, depthWrite_ = true;
    float alphaRef_ = -1;  // fragments with alpha not above it are dropped
    int32_t uAlphaRef_[kPrograms] = {-1, -1, -1, -1, -1, -1};
    uint64_t alphaUploaded_[kPrograms] = {};
    uint64_t alphaVersion_ = 1;
    struct Saved {
        int32_t blendSrc = 5, blendDest = 6;
        bool interpolation = false, texBlending = true, repeat = false;
    } overlaySaved_;
};

}  // namespace brindle

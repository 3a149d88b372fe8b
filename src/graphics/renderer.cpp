/*
 * Draws 2D and 3D primitives with OpenGL 3.3. Vertices and indices collect in one batch that
 * shares a Key (texture, primitive class, blend, texture blending, repeat, interpolation), and
 * Flush sends it whenever the key changes, the batch fills, or a state change or read needs the
 * GPU up to date. An image lives either in its own texture or on a shared atlas page; pages grow
 * and get repacked, and a draw that cannot read a page copies the image into a texture of its own.
 * Drawing goes into an offscreen region framebuffer or into a render-target texture chosen by
 * SetTarget, and PresentToWindow scales the region into the window. Init must succeed first: most
 * methods return early while program_ is zero.
 */
#include "graphics/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

// Shared by every program: positions go through u_proj, while colour and texture coordinates pass
// to the fragment stage unchanged; attribute locations 0, 1, 2 match the pointers set in Init.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_proj;
out vec4 v_color;
out vec2 v_uv;
void main() {
    gl_Position = u_proj * vec4(a_pos, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

// One fragment program per mode, chosen by the batch: MODE 0 vertex colour only; 1 texture
// times vertex colour; 2 texture alone; each without and with the alpha test. A branch on a
// uniform would cost every fragment, and so does a program that may discard (a software
// rasteriser then keeps a mask per fragment): flat drawing uses programs with neither.
constexpr const char* kFragmentShader = R"(
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_tex;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
#if MODE == 0
    o_color = v_color;
#elif MODE == 1
    o_color = texture(u_tex, v_uv) * v_color;
#else
    o_color = texture(u_tex, v_uv);
#endif
#if ALPHA_TEST
    if (o_color.a <= u_alphaRef) discard;
#endif
}
)";

// The index limit in Begin is 3/2 of this, 94500, the ratio of a quad's 6 indices to its 4
// vertices, so a batch of quads reaches both limits together.
constexpr size_t kBatchFlushAt = 3 * 21000;  // vertices; a multiple of 2 and 3

// Atlas pages: a page starts small and doubles its side as images come, up to the largest side
// (the device's largest texture side when smaller; 16 MB a page), and there are so many pages at
// most; images past them stand alone.
constexpr int32_t kAtlasSide = 2048;
// When the device's largest texture side is below this, Init sets pageSide_ to 0 and every image
// gets its own texture.
constexpr int32_t kMinAtlasSide = 256;
constexpr size_t kMaxAtlasPages = 8;

// Maps the blend codes that SetBlend records, 1 to 11, onto GL factors; any other code falls back
// to GL_ONE.
GLenum BlendFactor(int32_t f) {
    switch (f) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

// The prefix is passed as a separate first source string, so the #version line and the MODE and
// ALPHA_TEST defines come before the shared text; on failure up to 511 characters of the log go
// into error and 0 is returned.
GLuint Compile(GLenum kind, const char* src, std::string* error, const char* prefix = "") {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {prefix, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Swaps rows pairwise from the outside in, turning GL's bottom-first rows into top-first ones;
// with odd h the middle row stays put, e.g. h = 5 swaps rows 0 and 4, then 1 and 3.
void FlipRows(std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> tmp(row);
    for (int32_t y = 0; y < h / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(h - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace

// Begin flushes before a batch would pass the limits, so these reservations hold any batch within
// them without reallocating.
Renderer::Renderer() {
    batch_.reserve(kBatchFlushAt + 16);
    indices_.reserve(kBatchFlushAt * 3 / 2 + 16);
}

// A zero program_ means Init never succeeded, and this destructor then releases nothing.
Renderer::~Renderer() {
    if (!program_) return;
    for (RTexture& t : textures_) {
        if (t.used && t.tex) glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    if (scratchTex_) glDeleteTextures(1, &scratchTex_);
    for (Page& p : pages_) glDeleteTextures(1, &p.tex);
    if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
    glDeleteSamplers(4, samplers_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    for (uint32_t p : programs_)
        if (p) glDeleteProgram(p);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorTex_) glDeleteTextures(1, &colorTex_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
}

// Compiles one vertex shader and links it with each fragment variant; program m gets MODE m % 3
// and ALPHA_TEST m / 3, so m = 4 is texture times colour with the alpha test. A compile or link
// failure deletes every program made so far and leaves program_ zero. Otherwise it sets up the
// vertex array, samplers, fixed GL state and a 640×480 region.
bool Renderer::Init(std::string* error) {
    if (epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is not available";
        return false;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    bool ok = true;
    for (int m = 0; m < kPrograms && ok; ++m) {
        const std::string defines = "#version 330 core\n#define MODE " + std::to_string(m % 3) +
                                    "\n#define ALPHA_TEST " + std::to_string(m / 3) + "\n";
        GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error, defines.c_str());
        if (!fs) {
            ok = false;
            break;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(p);
            if (error) *error = "cannot link the drawing shader";
            ok = false;
            break;
        }
        programs_[m] = p;
        uProj_[m] = glGetUniformLocation(p, "u_proj");
        uAlphaRef_[m] = glGetUniformLocation(p, "u_alphaRef");
        // Every program samples texture unit 0, the unit Flush binds the key's texture to.
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "u_tex"), 0);
        glUniform1f(uAlphaRef_[m], alphaRef_);
    }
    glDeleteShader(vs);
    if (!ok) {
        for (uint32_t& p : programs_)
            if (p) glDeleteProgram(p), p = 0;
        return false;
    }
    // program_ doubles as the flag that Init succeeded, which the other methods check.
    program_ = programs_[0];

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // TexVertex as read here: x, y, z floats at byte 0, a 4-byte colour at byte 12, u, v floats at
    // byte 16, with a stride of sizeof(TexVertex).
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TexVertex), reinterpret_cast<void*>(0));
    // The device colour's bytes in memory are b, g, r, a: BGRA order.
    glEnableVertexAttribArray(1);
    // GL_BGRA as the size swaps red and blue on fetch, and GL_TRUE normalises the bytes to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TexVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TexVertex), reinterpret_cast<void*>(16));
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);  // part of the vertex array's state

    // Sampler index bit 0 picks linear filtering and bit 1 repeat wrapping, the same bits Flush
    // builds from the key's interpolation and repeat.
    glGenSamplers(4, samplers_);
    for (int i = 0; i < 4; ++i) {
        const GLint filter = (i & 1) ? GL_LINEAR : GL_NEAREST;
        const GLint wrap = (i & 2) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, wrap);
    }
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // With alignment 1, rows are sent and read back with no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // A device limit of 16384 gives 2048-pixel pages and a limit of 1024 gives 1024-pixel pages;
    // below 256 the atlas is off.
    pageSide_ = std::min(maxSide, kAtlasSide);
    if (pageSide_ < kMinAtlasSide) pageSide_ = 0;
    return SetRegion(640, 480);
}

// Hands out the lowest free slot, so ids are reused after TextureFree; only when all slots are
// taken does the table grow.
int32_t Renderer::NewSlot() {
    for (size_t i = 0; i < textures_.size(); ++i)
        if (!textures_[i].used) return static_cast<int32_t>(i);
    textures_.emplace_back();
    return static_cast<int32_t>(textures_.size()) - 1;
}

// Returns a slot id or -1. A packed image with pixels tries an atlas page first; otherwise, or
// when no page has room, it gets its own texture, which may be left unfilled when rgba is null.
// Both sizes equal the stored sizes, so the width and height ratios are 1 for textures made here.
int32_t Renderer::TextureCreateAndFill(int32_t w, int32_t h, const uint8_t* rgba, bool bgra, bool packed) {
    if (!program_ || w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return -1;
    const int32_t id = NewSlot();
    RTexture& t = textures_[static_cast<size_t>(id)];
    t.w = t.wt = w;
    t.h = t.ht = h;
    // A page takes the image in space no pending draw reads (freeing flushes): the batch goes on.
    if (packed && rgba && PlaceOnPage(t, rgba, bgra)) {
        t.used = true;
        return id;
    }
    Flush();
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    // Earlier errors are drained so the check after the upload sees only this upload's errors.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The slot goes back to unused, so NewSlot hands it out again.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &t.tex);
        t = RTexture{};
        return -1;
    }
    t.used = true;
    return id;
}

// Allocates a side×side RGBA texture and clears it to transparent black through copyFbo_,
// restoring the draw framebuffer binding and the scissor test afterwards; returns 0 on failure.
uint32_t Renderer::NewPageTexture(int32_t side) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        pageSide_ = 0;  // the device cannot hold a page: everything stands alone from now on
        return 0;
    }
    // Clear pixels: a page shows nothing that was not put on it.
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    // copyFbo_ is made on first use and shared with CopyFromPage.
    if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    return tex;
}

// Starts at 256 (or pageSide_ when that is smaller) and doubles until the padded image fits or the
// largest side is reached: a 600-pixel image with a pad of at most 212 goes 256, 512, 1024.
// Returns -1 at the page limit or when the texture cannot be made.
int32_t Renderer::NewPage(int32_t w, int32_t h) {
    if (pageSide_ <= 0 || pages_.size() >= kMaxAtlasPages) return -1;
    Page p;
    p.side = std::min(kMinAtlasSide, pageSide_);
    while (p.side < pageSide_ && std::max(w, h) > p.side - 2 * kAtlasPad) p.side *= 2;
    p.tex = NewPageTexture(p.side);
    if (!p.tex) return -1;
    p.packer = std::make_unique<AtlasPacker>(p.side);
    pages_.push_back(std::move(p));
    return static_cast<int32_t>(pages_.size()) - 1;
}

// Copies a w×h block at (sx, sy) of any texture into dst at (dx, dy) on the GPU, by attaching the
// source to copyFbo_ as the read framebuffer; dst stays bound to GL_TEXTURE_2D and the previous
// read binding is restored.
void Renderer::CopyFromPage(uint32_t page, int32_t sx, int32_t sy, int32_t w, int32_t h, uint32_t dst,
                            int32_t dx, int32_t dy) {
    // Through a read framebuffer on the page; the drawing target stays bound for drawing.
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, page, 0);
    glBindTexture(GL_TEXTURE_2D, dst);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, w, h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
}

// Builds a fresh page of the given side and places every image of the page on it again, each
// copied with its padding border; images that no longer fit get their own textures. Returns false
// only when the fresh texture cannot be made, and the page is then left as it was.
bool Renderer::RepackPage(int32_t page, int32_t side) {
    const GLuint fresh = NewPageTexture(side);
    if (!fresh) return false;
    Flush();  // pending draws read the old places
    Page& p = pages_[static_cast<size_t>(page)];
    std::vector<int32_t> ids;
    for (size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].used && textures_[i].page == page) ids.push_back(static_cast<int32_t>(i));
    // Tallest first packs a skyline tightly.
    std::sort(ids.begin(), ids.end(), [this](int32_t a, int32_t b) {
        const RTexture &ta = textures_[static_cast<size_t>(a)], &tb = textures_[static_cast<size_t>(b)];
        // Equal heights go widest first.
        return ta.h != tb.h ? ta.h > tb.h : ta.w > tb.w;
    });
    auto packer = std::make_unique<AtlasPacker>(side);
    for (int32_t id : ids) {
        RTexture& t = textures_[static_cast<size_t>(id)];
        int32_t x = 0, y = 0;
        if (packer->Place(t.w, t.h, x, y)) {
            CopyFromPage(p.tex, t.ax - kAtlasPad, t.ay - kAtlasPad, t.w + 2 * kAtlasPad, t.h + 2 * kAtlasPad,
                         fresh, x - kAtlasPad, y - kAtlasPad);
            t.ax = x;
            t.ay = y;
        } else {
            OwnTexture(t);  // packed in another order it no longer fits: it stands alone
            // With page -1 the image is a standalone texture from now on, and TextureFree no
            // longer releases a page place for it.
            t.page = -1;
        }
    }
    // The old page is deleted only after the loop, because OwnTexture above copies from it.
    glDeleteTextures(1, &p.tex);
    p.tex = fresh;
    p.side = side;
    p.packer = std::move(packer);
    return true;
}

// Returns the page index and the place in x, y, or -1 when no page can take the image.
int32_t Renderer::FindPlace(int32_t w, int32_t h, int32_t& x, int32_t& y) {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].packer->Place(w, h, x, y)) return static_cast<int32_t>(i);
    // A page that freed images left mostly empty is packed anew; then a page below the largest
    // side grows; only then comes another page.
    const int64_t need = AtlasPacker::Area(w, h);
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Repacking needs at least half the page and twice the request free: a 2048 page of
        // 4194304 texels needs 2097152 free, and a request of area 10000 needs 20000.
        const int64_t unused = pages_[i].packer->FreeArea(), whole = int64_t{pages_[i].side} * pages_[i].side;
        if (unused >= whole / 2 && unused >= 2 * need &&
            RepackPage(static_cast<int32_t>(i), pages_[i].side) && pages_[i].packer->Place(w, h, x, y))
            return static_cast<int32_t>(i);
    }
    // Each page below pageSide_ doubles, one repack per step, until the image fits or the page
    // reaches the largest side; a failed repack ends that page's growth.
    for (size_t i = 0; i < pages_.size(); ++i)
        while (pages_[i].side < pageSide_ && RepackPage(static_cast<int32_t>(i), pages_[i].side * 2))
            if (pages_[i].packer->Place(w, h, x, y)) return static_cast<int32_t>(i);
    // Last comes a new page sized for this image; -1 when the page limit is reached or the device
    // refuses the texture.
    const int32_t page = NewPage(w, h);
    return page >= 0 && pages_[static_cast<size_t>(page)].packer->Place(w, h, x, y) ? page : -1;
}

// An image whose padded size exceeds the largest page side never goes on a page. On success t
// records its page and the place of its top-left texel; the upload covers that place with a
// kAtlasPad border around it.
bool Renderer::PlaceOnPage(RTexture& t, const uint8_t* rgba, bool bgra) {
    if (pageSide_ <= 0 || t.w > pageSide_ - 2 * kAtlasPad || t.h > pageSide_ - 2 * kAtlasPad) return false;
    int32_t x = 0, y = 0;
    const int32_t page = FindPlace(t.w, t.h, x, y);
    if (page < 0) return false;
    // The image with its border of repeated edge texels.
    const int32_t pw = t.w + 2 * kAtlasPad, ph = t.h + 2 * kAtlasPad;
    std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph * 4);
    for (int32_t py = 0; py < ph; ++py) {
        // Clamped row and column indices repeat the edge texels into the border, so linear
        // filtering at the image's edge reads the image's own colours, not a neighbour's.
        const int32_t sy = std::clamp(py - kAtlasPad, 0, t.h - 1);
        const uint8_t* src = rgba + static_cast<size_t>(sy) * t.w * 4;
        uint8_t* dst = padded.data() + static_cast<size_t>(py) * pw * 4;
        for (int32_t px = 0; px < pw; ++px)
            std::memcpy(dst + static_cast<size_t>(px) * 4,
                        src + static_cast<size_t>(std::clamp(px - kAtlasPad, 0, t.w - 1)) * 4, 4);
    }
    Page& p = pages_[static_cast<size_t>(page)];
    glBindTexture(GL_TEXTURE_2D, p.tex);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - kAtlasPad, y - kAtlasPad, pw, ph, bgra ? GL_BGRA : GL_RGBA,
                    GL_UNSIGNED_BYTE, padded.data());
    // The place goes back to the packer, and the caller falls back to a standalone texture.
    if (glGetError() != GL_NO_ERROR) {
        p.packer->Release(t.w, t.h);
        return false;
    }
    t.page = page;
    t.ax = x;
    t.ay = y;
    return true;
}

// On first need, gives a page image its own texture by copying its texels, without the border, off
// the page; later calls and standalone images return t.tex as it is. The page place stays reserved
// until TextureFree or a repack.
uint32_t Renderer::OwnTexture(RTexture& t) {
    if (t.tex || t.page < 0) return t.tex;
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w, t.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    CopyFromPage(pages_[static_cast<size_t>(t.page)].tex, t.ax, t.ay, t.w, t.h, t.tex, 0, 0);
    return t.tex;
}

// True when every corner's coordinates, scaled by wt and ht to texels, lie within the w×h image,
// edges included, so sampling stays on the image's place. With wt = w = 100, u = 1.0 is inside and
// u = 1.01 is not.
bool Renderer::InsideImage(const RTexture& t, const TexVertex* c, int32_t n) const {
    const double us = t.wt, vs = t.ht;
    for (int32_t i = 0; i < n; ++i) {
        const double u = c[i].u * us, v = c[i].v * vs;
        if (!(u >= 0 && u <= t.w && v >= 0 && v <= t.h)) return false;
    }
    return true;
}

// A plain texture is filled with transparent zeros through TextureCreateAndFill; a render target
// gets its own texture, framebuffer and depth buffer.
int32_t Renderer::TextureCreateEmpty(int32_t w, int32_t h, bool rendertarget) {
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return -1;
    if (!rendertarget) {
        std::vector<uint8_t> zero(static_cast<size_t>(w) * h * 4, 0);
        return TextureCreateAndFill(w, h, zero.data());
    }
    if (!program_) return -1;
    Flush();
    const int32_t id = NewSlot();
    RTexture& t = textures_[static_cast<size_t>(id)];
    if (!MakeTarget(t, w, h)) {
        if (t.tex) glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = RTexture{};
        // MakeTarget leaves the new framebuffer bound, so both paths rebind the current drawing
        // target.
        BindTarget();
        return -1;
    }
    t.used = true;
    BindTarget();
    return id;
}

namespace {

// The depth buffer's side: the smallest of 4, 8, 16, … that holds n.
int32_t DepthSide(int32_t n) {
    // For example n = 600 gives 1024, and n = 3 gives 4.
    int32_t p = 4;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

// Fills t with texture, framebuffer and depth renderbuffer and clears them. On failure it returns
// false and leaves whatever objects it made in t, for the caller to delete.
bool Renderer::MakeTarget(RTexture& t, int32_t w, int32_t h) {
    t.w = t.wt = w;
    t.h = t.ht = h;
    t.rendertarget = true;
    while (glGetError() != GL_NO_ERROR) {
    }
    // No pixels are sent: a clear makes the contents, so a large target costs no memory of ours.
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    // 24-bit depth with stencil first, 16-bit depth when the device refuses that.
    t.depthW = DepthSide(w);
    t.depthH = DepthSide(h);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    bool ok = false;
    for (const GLenum format : {GLenum{GL_DEPTH24_STENCIL8}, GLenum{GL_DEPTH_COMPONENT16}}) {
        glRenderbufferStorage(GL_RENDERBUFFER, format, t.depthW, t.depthH);
        if (glGetError() != GL_NO_ERROR) continue;
        const GLenum at = format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, at, GL_RENDERBUFFER, t.depth);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        t.depthBinding = {t.depth, at, t.depthW, t.depthH, true, {}};
        if (ok) break;
        // A refused attachment is removed before the 16-bit attempt.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    if (!ok) return false;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // The depth clear needs depth writes on; the mask then goes back to the current setting.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
    // The clear used the target's whole size; the current viewport comes back here.
    glViewport(viewport_.x, viewport_.y, viewport_.w, viewport_.h);
    AttachDepth(t.depthBinding, depthTest_);
    return glGetError() == GL_NO_ERROR;
}

// Leaves scratchTex_ bound to GL_TEXTURE_2D in every case, which the copies that follow rely on,
// and reallocates its storage only when the size changes.
void Renderer::SizeScratch(int32_t w, int32_t h) {
    if (!scratchTex_) glGenTextures(1, &scratchTex_);
    glBindTexture(GL_TEXTURE_2D, scratchTex_);
    if (w == scratchW_ && h == scratchH_) return;
    scratchW_ = w;
    scratchH_ = h;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Returns the texture name a draw of image id should read: for the current target a copy in
// scratchTex_, for any other image its own texture, made from its page when needed.
uint32_t Renderer::Sampled(RTexture& t, int32_t id) {
    if (id != target_) return OwnTexture(t);
    // A target cannot be read while it is drawn into: the draw reads a copy of it as it is now.
    Flush();
    SizeScratch(t.w, t.h);
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t.w, t.h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return scratchTex_;
}

bool Renderer::IsRenderTarget(int32_t id) const {
    const RTexture* t = Texture(id);
    return t && t->fbo != 0;
}

// For -1 or an id without a framebuffer, drawing goes to the region's fbo_.
uint32_t Renderer::TargetFbo() const {
    const RTexture* t = Texture(target_);
    return t && t->fbo ? t->fbo : fbo_;
}

// id -1 selects the region, and any other id must be a render target. The batch is flushed before
// the switch because it was built for the old target.
bool Renderer::SetTarget(int32_t id) {
    if (id >= 0 && !IsRenderTarget(id)) return false;
    if (id == target_) return true;
    Flush();
    target_ = id;
    BindTarget();
    return true;
}

// Clips the request to the target: negative x and y move to 0 without shrinking w and h, and the
// far edges stop at the target's size; x = -10, w = 50 on a 30-wide target gives outW = 30. Rows
// come bottom first, as GL reads them.
bool Renderer::ReadTarget(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint8_t>& rgba,
                          int32_t& outW, int32_t& outH) {
    if (!program_ || !IsRenderTarget(id)) return false;
    const RTexture& t = textures_[static_cast<size_t>(id)];
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x0} + w, t.w));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y0} + h, t.h));
    if (x1 <= x0 || y1 <= y0) return false;
    Flush();
    outW = x1 - x0;
    outH = y1 - y0;
    rgba.assign(static_cast<size_t>(outW) * outH * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glReadPixels(x0, y0, outW, outH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // BindTarget restores the read binding along with the draw binding.
    BindTarget();
    return true;
}

// Copies a w×h block of render target src into texture dst; a page image first gets its own
// texture, and the copy goes there.
bool Renderer::CopyTarget(int32_t dst, int32_t dx, int32_t dy, int32_t src, int32_t sx, int32_t sy, int32_t w,
                          int32_t h) {
    if (!program_ || !IsRenderTarget(src) || !TextureExists(dst) || w <= 0 || h <= 0) return false;
    Flush();
    RTexture& d = textures_[static_cast<size_t>(dst)];
    const uint32_t name = OwnTexture(d);
    if (!name) return false;
    // A copy within one texture goes through the scratch copy: the areas may overlap.
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, textures_[static_cast<size_t>(src)].fbo);
    if (src == dst) {
        const RTexture& s = textures_[static_cast<size_t>(src)];
        SizeScratch(s.w, s.h);
        // SizeScratch sized scratchTex_ to the whole source and bound it, and the block lands at
        // its corner 0, 0.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sx, sy, w, h);
        // CopyFromPage takes any texture as its source, here the scratch copy.
        CopyFromPage(scratchTex_, 0, 0, w, h, name, dx, dy);
    } else {
        glBindTexture(GL_TEXTURE_2D, name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, w, h);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    return true;
}

// Builds white pixels that carry the given alpha, one byte per pixel, so alpha must hold w·h
// bytes.
int32_t Renderer::TextureCreateFromAlpha(int32_t w, int32_t h, const uint8_t* alpha, bool packed) {
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return -1;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) rgba[i * 4 + 3] = alpha[i];
    return TextureCreateAndFill(w, h, rgba.data(), false, packed);
}

// The flush comes first because pending draws may read this image, and freeing the current target
// sends drawing back to the region. A page image's place goes back to the packer, and the slot
// becomes free for NewSlot.
void Renderer::TextureFree(int32_t id) {
    if (!TextureExists(id)) return;
    Flush();
    if (id == target_) SetTarget(-1);
    RTexture& t = textures_[static_cast<size_t>(id)];
    if (t.tex) glDeleteTextures(1, &t.tex);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.page >= 0) pages_[static_cast<size_t>(t.page)].packer->Release(t.w, t.h);
    t = RTexture{};
}

bool Renderer::TextureExists(int32_t id) const {
    return id >= 0 && id < static_cast<int32_t>(textures_.size()) && textures_[static_cast<size_t>(id)].used;
}

const RTexture* Renderer::Texture(int32_t id) const {
    return TextureExists(id) ? &textures_[static_cast<size_t>(id)] : nullptr;
}

// w over wt: 1 for textures made here and for ids that do not exist.
double Renderer::TextureWidthRatio(int32_t id) const {
    const RTexture* t = Texture(id);
    return t ? static_cast<double>(t->w) / t->wt : 1.0;
}

double Renderer::TextureHeightRatio(int32_t id) const {
    const RTexture* t = Texture(id);
    return t ? static_cast<double>(t->h) / t->ht : 1.0;
}

// Only records the factors; they reach GL through the Key of later draws, so nothing is flushed
// here.
void Renderer::SetBlend(int32_t src, int32_t dest) {
    blendSrc_ = src;
    blendDest_ = dest;
}

// A different key, or too little room left for more vertices or moreIndices indices, flushes first
// and takes the new key. The draw hook hears true on each draw and false in each Flush.
void Renderer::Begin(const Key& key, size_t more, size_t moreIndices) {
    if (drawHook_) drawHook_(true);
    if (!(key == key_) || batch_.size() + more > kBatchFlushAt ||
        indices_.size() + moreIndices > kBatchFlushAt * 3 / 2) {
        Flush();
        key_ = key;
    }
}

void Renderer::AddTriangle(uint32_t base, uint32_t a, uint32_t b, uint32_t c) {
    indices_.push_back(base + a);
    indices_.push_back(base + b);
    indices_.push_back(base + c);
}

// Accepts kind 1 to 6 only. The key's texture comes from Sampled before Begin, so a page image
// drawn here gets its own texture, and drawing the current target copies it first; an unknown
// texture id draws untextured.
void Renderer::Draw(int32_t kind, int32_t texture, const TexVertex* v, int32_t count) {
    if (!program_ || count <= 0 || kind < 1 || kind > 6) return;
    RTexture* t = TextureExists(texture) ? &textures_[static_cast<size_t>(texture)] : nullptr;
    Key key{t ? Sampled(*t, texture) : 0u, Cls::Triangles, blendSrc_, blendDest_, texBlending_, repeat_,
            interpolation_};
    const size_t n = static_cast<size_t>(count);
    switch (kind) {
        case pr_pointlist:
            key.cls = Cls::Points;
            Begin(key, n);
            batch_.insert(batch_.end(), v, v + n);
            break;
        case pr_linelist:
            key.cls = Cls::Lines;
            Begin(key, n);
            // An odd trailing vertex is dropped.
            batch_.insert(batch_.end(), v, v + (n & ~size_t{1}));
            break;
        case pr_linestrip:
            key.cls = Cls::Lines;
            // A strip of n points becomes n-1 separate segments of 2(n-1) vertices; 2n is
            // reserved.
            Begin(key, 2 * n);
            for (size_t i = 1; i < n; ++i) {
                batch_.push_back(v[i - 1]);
                batch_.push_back(v[i]);
            }
            break;
        case pr_trianglelist: {
            // Vertices past a multiple of 3 are dropped: 7 vertices draw 2 triangles.
            const size_t m = n - n % 3;
            Begin(key, m, m);
            const auto base = static_cast<uint32_t>(batch_.size());
            batch_.insert(batch_.end(), v, v + m);
            for (uint32_t i = 0; i < m; ++i) indices_.push_back(base + i);
            break;
        }
        case pr_trianglestrip:
        case pr_trianglefan: {
            if (n < 3) break;
            // n vertices make n-2 triangles of 3(n-2) indices; fewer than 3 draw nothing.
            Begin(key, n, 3 * (n - 2));
            const auto base = static_cast<uint32_t>(batch_.size());
            batch_.insert(batch_.end(), v, v + n);
            // For a strip with i = 3 the triangle is 2, 1, 3; for a fan it is 0, 2, 3.
            for (uint32_t i = 2; i < n; ++i) {
                if (kind == pr_trianglefan)
                    AddTriangle(base, 0, i - 1, i);
                else if (i % 2)  // every other triangle of a strip is turned back to keep the winding
                    AddTriangle(base, i - 1, i - 2, i);
                else
                    AddTriangle(base, i - 2, i - 1, i);
            }
            break;
        }
        default:
            break;
    }
}

// Used by DrawQuad for quads whose four vertex alphas are all 0. True only when the source factor
// is zero or source alpha (codes 1, 5) and the destination factor is one or one minus source alpha
// (codes 2, 6), so each fragment leaves dst as it was.
bool Renderer::ClearFragmentsChangeNothing(bool textured) const {
    // A fragment of alpha 0 (texture alpha times a vertex alpha of 0) adds src·0 and keeps dst·1,
    // exactly, in 8-bit blending; it writes no depth when depth writes are off or the alpha test
    // drops it. Without texture blending the alpha is the texture's own.
    const bool srcZeroed = blendSrc_ == 1 || blendSrc_ == 5, dstKept = blendDest_ == 2 || blendDest_ == 6;
    return srcZeroed && dstKept && (texBlending_ || !textured) && (!depthTest_ || !depthWrite_ || alphaRef_ >= 0);
}

// Inverts the matrix's x and y: clip x = m[0]·x + m[12] lies within ±mx for x between (-mx -
// m[12])/m[0] and (mx - m[12])/m[0]. A 640-wide viewport gives mx = 1 + 4/640 = 1.00625, two
// pixels past each edge, since a pixel spans 2/640 in clip units.
void Renderer::UpdateViewBox() {
    // Only for the flat, unturned projections of 2D drawing: there the room rectangle that maps
    // into the clip volume is a box. A margin of two pixels covers rounding: what lies wholly
    // beyond one side of the clip volume is clipped away whole and makes no fragment.
    const Mat4& m = active_;
    // Column-major entries: this accepts only matrices where z does not feed x or y, with no shear
    // between x and y, a bottom row of 0, 0, 0, 1 (no perspective) and nonzero x and y scales.
    viewBox_.on = m[1] == 0 && m[4] == 0 && m[8] == 0 && m[9] == 0 && m[3] == 0 && m[7] == 0 && m[11] == 0 &&
                  m[15] == 1 && m[0] != 0 && m[5] != 0;
    if (!viewBox_.on) return;
    const double mx = 1 + 4.0 / std::max(viewport_.w, 1), my = 1 + 4.0 / std::max(viewport_.h, 1);
    const double x0 = (-mx - m[12]) / m[0], x1 = (mx - m[12]) / m[0];
    const double y0 = (-my - m[13]) / m[5], y1 = (my - m[13]) / m[5];
    viewBox_.left = static_cast<float>(std::min(x0, x1)), viewBox_.right = static_cast<float>(std::max(x0, x1));
    viewBox_.top = static_cast<float>(std::min(y0, y1)), viewBox_.bottom = static_cast<float>(std::max(y0, y1));
}

// Rejects a quad only when the box around its four corners lies wholly beyond one side of the view
// box; it always returns false while the matrix is not flat.
bool Renderer::OutsideViewport(const TexVertex* c) const {
    if (!viewBox_.on) return false;
    const float x0 = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
    const float x1 = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
    const float y0 = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
    const float y1 = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
    return (x1 < viewBox_.left) | (x0 > viewBox_.right) | (y1 < viewBox_.top) | (y0 > viewBox_.bottom);
}

// Skips quads that cannot show, then reads the page texture directly when the image is on a page,
// repeat is off and the coordinates stay within the image; otherwise it reads through Sampled.
// Corners 0 to 3 run around the quad.
void Renderer::DrawQuad(int32_t texture, const TexVertex* c) {
    if (!program_) return;
    RTexture* t = TextureExists(texture) ? &textures_[static_cast<size_t>(texture)] : nullptr;
    // Quads that cannot change a pixel (faded-out or off-view particles and sprites) are left out.
    const bool clear = (c[0].color | c[1].color | c[2].color | c[3].color) >> 24 == 0;
    if ((clear && ClearFragmentsChangeNothing(t != nullptr)) || OutsideViewport(c)) return;
    const bool onPage = t && t->page >= 0 && !repeat_ && InsideImage(*t, c, 4);
    const uint32_t name = !t ? 0u : onPage ? pages_[static_cast<size_t>(t->page)].tex : Sampled(*t, texture);
    Key key{name, Cls::Triangles, blendSrc_, blendDest_, texBlending_, repeat_, interpolation_};
    TexVertex q[4] = {c[0], c[1], c[2], c[3]};
    if (onPage) {
        // Page coordinates: the texel position in the image, moved to the image's place on the page.
        const int32_t side = pages_[static_cast<size_t>(t->page)].side;
        const double ax = t->ax, ay = t->ay, wt = t->wt, ht = t->ht;
        // A power of two shares no bit with one less than itself: 1024 & 1023 = 0, while 768 & 767
        // = 512.
        if ((side & (side - 1)) == 0) {
            // A power-of-two side's reciprocal is exact: multiplying by it divides without rounding.
            const double per = 1.0 / side;
            for (TexVertex& v : q) {
                // With ax = 100, u = 0.5, wt = 64 and side 512 this gives (100 + 32)/512 =
                // 0.2578125.
                v.u = static_cast<float>((ax + static_cast<double>(v.u) * wt) * per);
                v.v = static_cast<float>((ay + static_cast<double>(v.v) * ht) * per);
            }
        } else {
            for (TexVertex& v : q) {
                v.u = static_cast<float>((ax + static_cast<double>(v.u) * wt) / side);
                v.v = static_cast<float>((ay + static_cast<double>(v.v) * ht) / side);
            }
        }
    }
    Begin(key, 4, 6);
    const auto base = static_cast<uint32_t>(batch_.size());
    batch_.insert(batch_.end(), q, q + 4);
    // Always these two triangles: the rasteriser interpolates texture coordinates per triangle, so
    // any other cut of the same quad (the other diagonal, a point sprite, a tighter outline) puts
    // some bilinear samples one step off wherever corners fall between its subpixel positions.
    AddTriangle(base, 0, 1, 2);
    AddTriangle(base, 0, 2, 3);
}

void Renderer::UseProgramFor(const Key& key) {
    // Program index: 0 untextured, 1 texture times colour, 2 texture alone, plus 3 while the alpha
    // test is on. Each program takes the projection and alpha uniforms again only when their
    // version counters have moved since its last upload.
    const int m = (key.texture == 0 ? 0 : (key.texBlending ? 1 : 2)) + (alphaRef_ >= 0 ? 3 : 0);
    glUseProgram(programs_[m]);
    if (projUploaded_[m] != projVersion_) {
        glUniformMatrix4fv(uProj_[m], 1, GL_FALSE, active_.data());
        projUploaded_[m] = projVersion_;
    }
    if (alphaUploaded_[m] != alphaVersion_) {
        glUniform1f(uAlphaRef_[m], alphaRef_);
        alphaUploaded_[m] = alphaVersion_;
    }
}

// Returns the same name a draw would read, including the copy made for the current target.
uint32_t Renderer::TextureForDraw(int32_t id) {
    if (!program_ || !TextureExists(id)) return 0;
    return Sampled(textures_[static_cast<size_t>(id)], id);
}

void Renderer::ApplyBlend(int32_t src, int32_t dest) {
    glBlendFunc(BlendFactor(src), BlendFactor(dest));
}

void Renderer::SetDepthState(bool test, bool write) {
    if (!program_) return;
    Flush();
    if (test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // The depth comparison is LEQUAL whenever the test is on, so a fragment at equal depth still
    // passes.
    glDepthFunc(GL_LEQUAL);
    depthTest_ = test;
    depthWrite_ = write;
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    BindTarget();
}

void Renderer::SetAlphaTest(bool on) {
    // alphaRef_ holds the state: 0 means on, so the shader drops alpha ≤ 0, and -1 means off. The
    // new alphaVersion_ makes each program take the value on its next use.
    if (!program_ || (alphaRef_ >= 0) == on) return;
    Flush();
    alphaRef_ = on ? 0.0f : -1.0f;
    alphaVersion_ += 1;
}

// The new projVersion_ makes each program upload the matrix on its next use, and the view box that
// culls quads follows the new matrix.
void Renderer::SetActiveMatrix(const Mat4& m) {
    active_ = m;
    projVersion_ += 1;
    UpdateViewBox();
}

// Sends the batch with the state its key records: program, blend, texture on unit 0, and a sampler
// from the filter and wrap bits. Triangles draw indexed, while points and lines draw the vertices
// in order. With an empty batch or no program the vectors are only cleared.
void Renderer::Flush() {
    if (drawHook_) drawHook_(false);
    if (batch_.empty() || !program_) {
        batch_.clear();
        indices_.clear();
        return;
    }
    UseProgramFor(key_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A new store each time: the driver never waits for the previous draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(TexVertex)), batch_.data(),
                 GL_STREAM_DRAW);
    glBlendFunc(BlendFactor(key_.blendSrc), BlendFactor(key_.blendDest));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, key_.texture);
    glBindSampler(0, samplers_[(key_.interpolation ? 1 : 0) | (key_.repeat ? 2 : 0)]);
    if (key_.cls == Cls::Triangles) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)),
                     indices_.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    } else {
        glDrawArrays(key_.cls == Cls::Points ? GL_POINTS : GL_LINES, 0, static_cast<GLsizei>(batch_.size()));
    }
    drawCalls_ += 1;
    frameDrawCalls_ += 1;
    batch_.clear();
    indices_.clear();
}

void Renderer::Submit() {
    if (!program_) return;
    Flush();
    // glFlush hands the queued commands to the driver without waiting for them to finish.
    glFlush();
}

// Sizes clamp to 1..kMaxTextureSide. The same size with a region in place only resets the view;
// otherwise the colour texture and the 24-bit depth with stencil are allocated again and cleared
// to opaque black at depth 1. Returns false when the framebuffer is incomplete, with the new sizes
// already recorded.
bool Renderer::SetRegion(int32_t w, int32_t h) {
    w = std::clamp(w, 1, kMaxTextureSide);
    h = std::clamp(h, 1, kMaxTextureSide);
    Flush();
    if (w == regionW_ && h == regionH_ && fbo_) {
        ResetView();
        return true;
    }
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &colorTex_);
        glGenRenderbuffers(1, &depthRb_);
    }
    glBindTexture(GL_TEXTURE_2D, colorTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    regionW_ = w;
    regionH_ = h;
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
    regionDepth_ = {depthRb_, GL_DEPTH_STENCIL_ATTACHMENT, w, h, true, {}};
    AttachDepth(regionDepth_, depthTest_);
    ResetView();
    return ok;
}

void Renderer::BindRegion() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void Renderer::BindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFbo());
    SyncDepth();
}

void Renderer::ApplyViewport() {
    BindTarget();
    // Targets keep their top row at GL's y = 0.
    glViewport(viewport_.x, viewport_.y, viewport_.w, viewport_.h);
}

void Renderer::SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    Flush();
    // Negative sizes become 0; the view box margin depends on the viewport, so the box is worked
    // out again.
    viewport_ = {x, y, std::max(w, 0), std::max(h, 0)};
    ApplyViewport();
    UpdateViewBox();
}

void Renderer::SetProjection(const Mat4& m) {
    Flush();
    proj_ = m;
    SetActiveMatrix(proj_);
}

void Renderer::ResetView() {
    // The viewport covers the whole region, and the projection comes from Projection_View for the
    // region's size.
    SetViewport(0, 0, regionW_, regionH_);
    SetProjection(Projection_View(0, 0, regionW_, regionH_, 0, regionW_, regionH_));
}

void Renderer::Clear(uint32_t argb, bool color, bool depth) {
    if (!program_) return;
    Flush();
    ApplyViewport();
    glEnable(GL_SCISSOR_TEST);
    // The scissor keeps the colour clear within the viewport; the depth clear goes through
    // ClearDepth.
    glScissor(viewport_.x, viewport_.y, viewport_.w, viewport_.h);
    // argb puts alpha in the top byte, then red, green and blue, so 0x80FF0000 is half-transparent
    // red.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    if (color) glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (depth) ClearDepth();
}

bool Renderer::ReadRegion(int32_t x, int32_t y, int32_t w, int32_t h, std::vector<uint8_t>& rgba) {
    if (!program_) return false;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The far edges come from x and y, not the clipped x0 and y0: x = -10, w = 50 reads columns 0
    // to 39.
    const int32_t x1 = std::min<int64_t>(int64_t{x} + w, regionW_), y1 = std::min<int64_t>(int64_t{y} + h, regionH_);
    if (x1 <= x0 || y1 <= y0) return false;
    Flush();
    // Always the region, whatever the drawing target.
    BindRegion();
    const int32_t rw = x1 - x0, rh = y1 - y0;
    rgba.assign(static_cast<size_t>(rw) * rh * 4, 0);
    // Rows come bottom first, as GL reads them, and are not turned over, unlike ReadWindow.
    glReadPixels(x0, y0, rw, rh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    BindTarget();
    return true;
}

bool Renderer::CopyRegionTo(int32_t id) {
    if (!program_ || !IsRenderTarget(id)) return false;
    const RTexture& t = textures_[static_cast<size_t>(id)];
    Flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    const bool same = t.w == regionW_ && t.h == regionH_;
    // Scales the whole region onto the whole target, nearest when the sizes match and linear
    // otherwise.
    glBlitFramebuffer(0, 0, regionW_, regionH_, 0, 0, t.w, t.h, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    // What the region shows has no transparency, whatever its alpha channel kept.
    glViewport(0, 0, t.w, t.h);
    // Only the alpha channel is written by this clear.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The draw framebuffer was left on the target; ApplyViewport rebinds the drawing target and
    // its viewport.
    ApplyViewport();
    return true;
}

void Renderer::PresentToWindow(int32_t clientW, int32_t clientH, const IRect& dst, int32_t windowColor,
                               bool smooth) {
    if (!program_) return;
    Flush();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glViewport(0, 0, clientW, clientH);
    // windowColor keeps red in the low byte, then green, then blue, the reverse of Clear's argb.
    glClearColor((windowColor & 0xFF) / 255.0f, ((windowColor >> 8) & 0xFF) / 255.0f,
                 ((windowColor >> 16) & 0xFF) / 255.0f, 1.0f);
    // Only the client area: the window's buffer may be larger (a headless window's is the screen).
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, clientW, clientH);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Filtering is linear only when smooth is asked for and the size changes.
    const bool same = dst.w == regionW_ && dst.h == regionH_;
    // The window's buffer keeps its top row at the top: the region is turned over on the way.
    glBlitFramebuffer(0, 0, regionW_, regionH_, dst.x, clientH - dst.y, dst.x + dst.w, clientH - dst.y - dst.h,
                      GL_COLOR_BUFFER_BIT, (smooth && !same) ? GL_LINEAR : GL_NEAREST);
    ApplyViewport();
}

// Reads the window's back buffer, whatever the drawing target, and FlipRows turns GL's
// bottom-first rows top-first.
bool Renderer::ReadWindow(int32_t clientW, int32_t clientH, std::vector<uint8_t>& rgba) {
    if (!program_ || clientW <= 0 || clientH <= 0) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    rgba.assign(static_cast<size_t>(clientW) * clientH * 4, 0);
    glReadPixels(0, 0, clientW, clientH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    FlipRows(rgba, clientW, clientH);
    BindTarget();
    return true;
}

// Saves blend and sampling settings and switches to alpha blending (codes 5, 6), nearest filtering
// and no repeat on the window's own framebuffer, with a projection in client pixels;
// EndWindowOverlay restores them.
void Renderer::BeginWindowOverlay(int32_t clientW, int32_t clientH) {
    if (!program_) return;
    Flush();
    overlaySaved_ = {blendSrc_, blendDest_, interpolation_, texBlending_, repeat_};
    SetBlend(5, 6);
    interpolation_ = false;
    texBlending_ = true;
    repeat_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);  // the overlay is flat, whatever 3D mode left on
    glViewport(0, 0, clientW, clientH);
    // The window's buffer keeps its top row at the top: the region's projection turned over,
    // with whole coordinates on pixel edges, so that a rectangle covers exactly its pixels.
    Mat4 m = Projection_View(0, 0, clientW, clientH, 0, clientW, clientH);
    // 1/clientW is half a pixel in clip units, since a pixel spans 2/clientW: for clientW = 800
    // the shift is 0.00125.
    m[12] -= static_cast<float>(1.0 / std::max(clientW, 1));
    // Negating the y scale and offset turns y over about the clip centre, and the added 1/clientH
    // is the half-pixel shift in y.
    m[5] = -m[5];
    m[13] = -m[13] + static_cast<float>(1.0 / std::max(clientH, 1));
    SetActiveMatrix(m);
}

void Renderer::EndWindowOverlay() {
    if (!program_) return;
    Flush();
    SetBlend(overlaySaved_.blendSrc, overlaySaved_.blendDest);
    interpolation_ = overlaySaved_.interpolation;
    texBlending_ = overlaySaved_.texBlending;
    repeat_ = overlaySaved_.repeat;
    // Depth testing comes back only from depthTest_, the last SetDepthState setting.
    if (depthTest_) glEnable(GL_DEPTH_TEST);
    ApplyViewport();
    // The matrix goes back to proj_, the one last given to SetProjection.
    SetActiveMatrix(proj_);
}

}  // namespace brindle

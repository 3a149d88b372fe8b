/*
 * Builds two GL programs from one vertex and one fragment source, one interpolating the vertex
 * colour flat and one smooth, and uses them for batched and buffered 3D draws. Queue appends
 * world-space vertices to a batch keyed by primitive class, texture, sampler, blending and the
 * state version. Flush sends that batch with an identity world matrix. DrawBuffer first sends
 * pending 2D work and the batch, then draws a static buffer with its own world matrix. Setup picks
 * the program by the smooth flag, re-sends the shared uniforms only when the state version has
 * moved, and sets the per-draw ones.
 */
#include "graphics/d3d_device.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>

namespace brindle {

namespace {

// Lighting is per vertex, in world space, as the device did it: the vertex colour is the
// material's colour for both the ambient and the diffuse terms; a directional light's vector is
// the way its light travels; a point light reaches as far as its range, fading as 1 + 4·d/range.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_world;
uniform mat3 u_normal;
uniform mat4 u_view;
uniform mat4 u_viewProj;
uniform bool u_lighting;
uniform vec3 u_ambient;
uniform int u_lightKind[8];
uniform vec3 u_lightVec[8];
uniform vec3 u_lightColor[8];
uniform float u_lightRange[8];
FLAT out vec4 v_color;
out vec2 v_uv;
out float v_eyeZ;
void main() {
    vec4 world = u_world * vec4(a_pos, 1.0);
    gl_Position = u_viewProj * world;
    v_eyeZ = (u_view * world).z;
    v_uv = a_uv;
    v_color = a_color;
    if (u_lighting) {
        vec3 n = u_normal * a_normal;
        float len = length(n);
        n = len > 0.0 ? n / len : vec3(0.0);
        vec3 sum = u_ambient;
        for (int i = 0; i < 8; ++i) {
            if (u_lightKind[i] == 1) {
                sum += u_lightColor[i] * max(dot(n, -u_lightVec[i]), 0.0);
            } else if (u_lightKind[i] == 2) {
                vec3 l = u_lightVec[i] - world.xyz;
                float d = length(l);
                if (d > 0.0 && d <= u_lightRange[i])
                    sum += u_lightColor[i] * max(dot(n, l / d), 0.0) / (1.0 + 4.0 / u_lightRange[i] * d);
            }
        }
        v_color.rgb = a_color.rgb * min(sum, vec3(1.0));
    }
}
)";

// Fog is per pixel by the depth in view space (the distance along the camera's axis), so it
// reads the same under orthographic and perspective projections.
constexpr const char* kFragmentShader = R"(
FLAT in vec4 v_color;
in vec2 v_uv;
in float v_eyeZ;
uniform sampler2D u_tex;
uniform int u_texMode;
uniform bool u_alphaTest;
uniform bool u_fog;
uniform vec3 u_fogColor;
uniform float u_fogStart;
uniform float u_fogEnd;
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (u_texMode == 1) c = texture(u_tex, v_uv) * c;
    else if (u_texMode == 2) c = texture(u_tex, v_uv);
    if (u_alphaTest && c.a < 0.5 / 255.0) discard;
    if (u_fog) {
        float f = u_fogEnd > u_fogStart ? clamp((u_fogEnd - v_eyeZ) / (u_fogEnd - u_fogStart), 0.0, 1.0)
                                        : (v_eyeZ < u_fogEnd ? 1.0 : 0.0);
        c.rgb = mix(u_fogColor, c.rgb, f);
    }
    o_color = c;
}
)";

// Prepends the version line and a FLAT macro, so one source serves both interpolation modes. A
// stage that fails to compile is deleted and 0 is returned, without reading its log.
GLuint CompileStage(GLenum kind, const char* src, bool flat) {
    const char* parts[2] = {
        flat ? "#version 330 core\n#define FLAT flat\n" : "#version 330 core\n#define FLAT\n", src};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 if either stage or the link fails. The stage objects are deleted in every case after
// linking, which leaves a linked program usable.
GLuint MakeProgram(bool flat) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexShader, flat);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, kFragmentShader, flat);
    GLuint p = 0;
    if (vs && fs) {
        p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) glDeleteProgram(p), p = 0;
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return p;
}

// Game colours keep red in the low byte, so that byte becomes the first component.
void SetColor3(GLint loc, uint32_t rgb) {
    glUniform3f(loc, (rgb & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, ((rgb >> 16) & 0xFF) / 255.0f);
}

GLint Loc(GLuint p, const std::string& name) {
    return glGetUniformLocation(p, name.c_str());
}

// Reads D3DVertex as a position at byte 0, a normal at 12, a 4-byte colour at 24 and texture
// coordinates at 28. A 0xAARRGGBB word stored little-endian lies in memory as B, G, R, A, which
// the GL_BGRA size swizzles back to red, green, blue, alpha.
void SetAttributes() {
    const auto stride = static_cast<GLsizei>(sizeof(D3DVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
}

// Queue flushes before adding n vertices would take the batch past this count. 98304 divides by
// both 2 and 3, so it holds whole lines and triangles.
constexpr size_t kBatchLimit = 3 * 32768;

}  // namespace

// If either program fails, both are dropped. Ready then tests false, every drawing entry returns
// early, and the VAO, stream buffer and batch reserve are never made.
D3DDevice::D3DDevice(Renderer& r) : r_(r) {
    program_[0] = MakeProgram(true);
    program_[1] = MakeProgram(false);
    if (!program_[0] || !program_[1]) {
        for (uint32_t& p : program_)
            if (p) glDeleteProgram(p), p = 0;
        return;
    }
    for (GLuint p : program_) {
        glUseProgram(p);
        // Both programs sample unit 0, which Setup binds before each draw.
        glUniform1i(Loc(p, "u_tex"), 0);
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // Flat shading takes the colour of a triangle's first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    batch_.reserve(kBatchLimit);
}

D3DDevice::~D3DDevice() {
    for (uint32_t p : program_)
        if (p) glDeleteProgram(p);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Every field that changes how the vertices must be drawn goes in the key. The sampler packs
// interpolation in bit 0 and repeat in bit 1, so both on gives 3. The version stands for all
// uniforms taken from D3DState.
D3DDevice::Key D3DDevice::MakeKey(Graphics& g, D3DClass cls, int32_t texture) {
    Key k;
    k.cls = cls;
    k.texture = r_.TextureForDraw(texture);
    k.sampler = static_cast<uint8_t>((r_.Interpolation() ? 1 : 0) | (r_.TextureRepeat() ? 2 : 0));
    k.texBlending = r_.TextureBlending();
    k.blendSrc = r_.BlendSrc();
    k.blendDest = r_.BlendDest();
    k.version = D3D_Of(g).version;
    return k;
}

void D3DDevice::Queue(Graphics& g, D3DClass cls, int32_t texture, const D3DVertex* v, size_t n) {
    if (!Ready() || n == 0) return;
    if (r_.HasPending()) r_.Flush();  // 2D drawing queued before goes out first
    const Key k = MakeKey(g, cls, texture);
    // The old batch goes out under its own key before the new key replaces it. A batch that would
    // overflow is also sent and restarted under the same key.
    if (!(k == key_) || batch_.size() + n > kBatchLimit) {
        Flush(g);
        key_ = k;
    }
    batch_.insert(batch_.end(), v, v + n);
}

void D3DDevice::Flush(Graphics& g) {
    if (batch_.empty()) return;
    // Batched vertices are already in world space, so the world matrix is the identity.
    Setup(g, key_, DMat_Identity());
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto bytes = static_cast<GLsizeiptr>(batch_.size() * sizeof(D3DVertex));
    // The stream buffer is specified anew at each flush. uploaded_ counts these bytes for
    // UploadedBytes.
    glBufferData(GL_ARRAY_BUFFER, bytes, batch_.data(), GL_STREAM_DRAW);
    uploaded_ += static_cast<uint64_t>(bytes);
    SetAttributes();
    Issue(key_.cls, batch_.size());
    batch_.clear();
}

// Uniforms belong to a program, so each program keeps the version it last received. The many
// lookups and uploads below run only when the state's version differs from it.
void D3DDevice::UploadStates(Graphics& g, int prog) {
    const D3DState& s = D3D_Of(g);
    const GLuint p = program_[prog];
    if (uploadedVersion_[prog] == s.version) return;
    uploadedVersion_[prog] = s.version;
    glUniformMatrix4fv(Loc(p, "u_view"), 1, GL_FALSE, DMat_ToFloat(s.view).data());
    glUniformMatrix4fv(Loc(p, "u_viewProj"), 1, GL_FALSE, DMat_ToFloat(s.viewProjGL).data());
    glUniform1i(Loc(p, "u_lighting"), s.lighting ? 1 : 0);
    SetColor3(Loc(p, "u_ambient"), s.ambient);
    for (int i = 0; i < kD3DLights; ++i) {
        const D3DLight& l = s.lights[static_cast<size_t>(i)];
        const std::string n = "[" + std::to_string(i) + "]";
        // 0 turns the slot off in the shader, 1 is directional and 2 is a point light. A light
        // that is undefined or disabled gives 0.
        const int kind = !(l.defined && l.enabled) ? 0 : l.point ? 2 : 1;
        glUniform1i(Loc(p, "u_lightKind" + n), kind);
        double x = l.x, y = l.y, z = l.z;
        const double len = std::sqrt(x * x + y * y + z * z);
        // The shader takes a directional vector as given in its dot product, so it is normalised
        // here. A point light's vector is its position and stays as it is, and so does a zero
        // vector.
        if (!l.point && len > 0) x /= len, y /= len, z /= len;
        glUniform3f(Loc(p, "u_lightVec" + n), float(x), float(y), float(z));
        SetColor3(Loc(p, "u_lightColor" + n), l.color);
        glUniform1f(Loc(p, "u_lightRange" + n), float(l.range));
    }
    glUniform1i(Loc(p, "u_fog"), s.fog ? 1 : 0);
    SetColor3(Loc(p, "u_fogColor"), s.fogColor);
    glUniform1f(Loc(p, "u_fogStart"), float(s.fogStart));
    glUniform1f(Loc(p, "u_fogEnd"), float(s.fogEnd));
    // The alpha test, which discards pixels with alpha below half a step of 1/255, is on only when
    // both mode and hidden are set.
    glUniform1i(Loc(p, "u_alphaTest"), s.mode && s.hidden ? 1 : 0);
}

void D3DDevice::Setup(Graphics& g, const Key& key, const DMat& world) {
    const D3DState& s = D3D_Of(g);
    // Index 1 is the smooth program, 0 the flat one, matching program_.
    const int prog = s.smooth ? 1 : 0;
    const GLuint p = program_[prog];
    glUseProgram(p);
    UploadStates(g, prog);
    glUniformMatrix4fv(Loc(p, "u_world"), 1, GL_FALSE, DMat_ToFloat(world).data());
    // Only the upper 3×3 goes up: indices 0–2, 4–6 and 8–10 are its rows in m[4·r + c] order,
    // which GL reads untransposed just as it reads the 4×4.
    const DMat n = DMat_NormalMatrix(world);
    const float n3[9] = {float(n[0]), float(n[1]), float(n[2]), float(n[4]), float(n[5]),
                         float(n[6]), float(n[8]), float(n[9]), float(n[10])};
    glUniformMatrix3fv(Loc(p, "u_normal"), 1, GL_FALSE, n3);
    // 0 draws the vertex colour alone, 1 the texture times the vertex colour, and 2 the texture
    // alone when texture blending is off.
    glUniform1i(Loc(p, "u_texMode"), key.texture == 0 ? 0 : key.texBlending ? 1 : 2);
    r_.ApplyBlend(key.blendSrc, key.blendDest);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, key.texture);
    glBindSampler(0, r_.SamplerName(key.sampler));
    glBindVertexArray(vao_);
    // Back faces go whatever the projection's handedness: a projection that turns the picture
    // over (as the default one does, so that y grows downwards) turns the winding over too.
    if (s.culling && key.cls == D3DClass::Triangles) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // A negative determinant of view × proj means the transform mirrors, so clockwise becomes
        // the front winding.
        glFrontFace(DMat_Det(DMat_Mul(s.view, s.proj)) < 0 ? GL_CW : GL_CCW);
    }
}

// Culling is switched off after every draw, so each Setup starts from culling off and enables it
// only for triangles.
void D3DDevice::Issue(D3DClass cls, size_t n) {
    const GLenum mode = cls == D3DClass::Points  ? GL_POINTS
                        : cls == D3DClass::Lines ? GL_LINES
                                                 : GL_TRIANGLES;
    glDrawArrays(mode, 0, static_cast<GLsizei>(n));
    glDisable(GL_CULL_FACE);
    r_.CountDrawCall();
}

// Earlier GL errors are drained first, so the check after glBufferData sees only that call's
// failure. On failure the buffer name is deleted and 0 is returned.
uint32_t D3DDevice::MakeBuffer(const D3DVertex* v, size_t n) {
    if (!Ready() || n == 0) return 0;
    GLuint b = 0;
    glGenBuffers(1, &b);
    glBindBuffer(GL_ARRAY_BUFFER, b);
    while (glGetError() != GL_NO_ERROR) {
    }
    const auto bytes = static_cast<GLsizeiptr>(n * sizeof(D3DVertex));
    glBufferData(GL_ARRAY_BUFFER, bytes, v, GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &b);
        return 0;
    }
    uploaded_ += static_cast<uint64_t>(bytes);
    return b;
}

void D3DDevice::FreeBuffer(uint32_t vbo) {
    if (vbo) glDeleteBuffers(1, &vbo);
}

// Pending 2D drawing and the 3D batch go out first to keep the drawing order. The key built here
// is not stored, so key_ stays as it was and only the now-empty batch is touched.
void D3DDevice::DrawBuffer(Graphics& g, uint32_t vbo, D3DClass cls, size_t n, int32_t texture,
                           const DMat& world) {
    if (!Ready() || !vbo || n == 0) return;
    if (r_.HasPending()) r_.Flush();
    Flush(g);
    const Key k = MakeKey(g, cls, texture);
    Setup(g, k, world);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    SetAttributes();
    Issue(cls, n);
}

}  // namespace brindle

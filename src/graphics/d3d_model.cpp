/*
 * Keeps models as lists of recorded entries, each a kind and ten numbers, and replays an entry
 * list once into a D3DRecorder to get vertex arrays, then draws those from static device buffers.
 * Indices are positions in the model list, and freed slots are reused. Model_Draw records on first
 * use. Clearing or loading drops the recorded mesh, and a change of plain colour frees its buffers
 * so the next draw makes them anew. Models also go to and from a text form: a 100 header, a count,
 * and one line per entry.
 */
#include "graphics/d3d_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "graphics/d3d_device.h"
#include "graphics/d3d_shapes.h"
#include "host/files.h"

namespace brindle {

// Buffers are freed only once a draw has set device. Freeing a zero name does nothing.
D3DRecorder::~D3DRecorder() {
    if (!device) return;
    device->FreeBuffer(triVB);
    device->FreeBuffer(lineVB);
    device->FreeBuffer(pointVB);
}

namespace {

// The names are zeroed even without a device, so the next draw makes fresh buffers.
void FreeBuffers(D3DRecorder& r) {
    if (r.device) {
        r.device->FreeBuffer(r.triVB);
        r.device->FreeBuffer(r.lineVB);
        r.device->FreeBuffer(r.pointVB);
    }
    r.triVB = r.lineVB = r.pointVB = 0;
}

// The model list is made the first time any model function asks for it.
D3DModels& Models(Graphics& g) {
    D3DState& s = D3D_Of(g);
    if (!s.models) s.models = std::make_unique<D3DModels>();
    return *s.models;
}

}  // namespace

void Recorder_Add(D3DRecorder& r, int32_t kind, const D3DVertex* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!(v[i].color & 1u)) r.usesColour = true;
    // Line strips share the line list, and every other kind, strips and fans among them, goes to
    // triangles after D3D_Expand takes it apart.
    std::vector<D3DVertex>& out = kind == pr_pointlist                            ? r.point
                                  : (kind == pr_linelist || kind == pr_linestrip) ? r.line
                                                                                  : r.tri;
    D3D_Expand(kind, v, n, out);
}

int32_t Model_Create(Graphics& g) {
    D3DModels& m = Models(g);
    // Reuses the first emptied slot: with slots [A, empty, B], the new model gets index 1.
    for (size_t i = 0; i < m.list.size(); ++i)
        if (!m.list[i]) {
            m.list[i] = std::make_unique<C3D_Model>();
            return static_cast<int32_t>(i);
        }
    m.list.push_back(std::make_unique<C3D_Model>());
    return static_cast<int32_t>(m.list.size()) - 1;
}

C3D_Model* Model_Find(Graphics& g, int64_t ind) {
    D3DModels& m = Models(g);
    // An index out of range gives null, and so does a destroyed slot, whose pointer is empty.
    if (ind < 0 || ind >= static_cast<int64_t>(m.list.size())) return nullptr;
    return m.list[static_cast<size_t>(ind)].get();
}

void Model_Destroy(Graphics& g, int64_t ind) {
    if (Model_Find(g, ind)) Models(g).list[static_cast<size_t>(ind)].reset();
}

void Model_Clear(Graphics& g, int64_t ind) {
    if (C3D_Model* m = Model_Find(g, ind)) {
        m->entries.clear();
        m->mesh.reset();
    }
}

void Model_Add(Graphics& g, int64_t ind, int32_t kind, const double* args, int32_t count) {
    C3D_Model* m = Model_Find(g, ind);
    if (!m) return;
    REntry e;
    e.kind = kind;
    // Arguments past the tenth are dropped, and arguments not given keep their initial values.
    for (int32_t i = 0; i < count && i < 10; ++i) e.arg[static_cast<size_t>(i)] = args[i];
    m->entries.push_back(e);
}

namespace {

// Rounds to the nearest whole number, clamps it to lo…hi, and maps a value that is not a number to
// 0. Whole(2.6, 3, 128) gives 3, and Whole(200.4, 3, 128) gives 128.
int32_t Whole(double v, int32_t lo, int32_t hi) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), double(lo), double(hi)));
}

// Replays one entry through the primitive and shape operations.
void Replay(Graphics& g, const REntry& e, int32_t texture) {
    const auto& a = e.arg;
    // A non-finite value or one of 9e18 or more in size gives 0, which keeps the int64 cast in
    // range. Otherwise the value is rounded and its low 24 bits kept, so −1 gives 0xFFFFFF.
    auto colour = [](double v) {
        return std::isfinite(v) && std::fabs(v) < 9e18
                   ? static_cast<int32_t>(static_cast<int64_t>(std::nearbyint(v)) & 0xFFFFFF)
                   : 0;
    };
    const D3DBox box{a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
    switch (e.kind) {
        case me_primitive_begin:
            // The primitive kind is held to −1…100 before it reaches D3D_PrimitiveBegin.
            D3D_PrimitiveBegin(g, Whole(a[0], -1, 100), texture);
            break;
        case me_primitive_end:
            D3D_PrimitiveEnd(g);
            break;
        case me_vertex:
            // Vertices without their own colour pass false, a colour of 0 and alpha 1.
            D3D_Vertex(g, a[0], a[1], a[2], 0, 0, 0, 0, 0, false, 0, 1);
            break;
        case me_vertex_color:
            D3D_Vertex(g, a[0], a[1], a[2], 0, 0, 0, 0, 0, true, colour(a[3]), a[4]);
            break;
        case me_vertex_texture:
            D3D_Vertex(g, a[0], a[1], a[2], 0, 0, 0, a[3], a[4], false, 0, 1);
            break;
        case me_vertex_texture_color:
            D3D_Vertex(g, a[0], a[1], a[2], 0, 0, 0, a[3], a[4], true, colour(a[5]), a[6]);
            break;
        case me_vertex_normal:
            D3D_Vertex(g, a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, false, 0, 1);
            break;
        case me_vertex_normal_color:
            D3D_Vertex(g, a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, true, colour(a[6]), a[7]);
            break;
        case me_vertex_normal_texture:
            D3D_Vertex(g, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], false, 0, 1);
            break;
        case me_vertex_normal_texture_color:
            D3D_Vertex(g, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], true, colour(a[8]), a[9]);
            break;
        case me_block:
            D3D_DrawBlock(g, box, texture);
            break;
        case me_cylinder:
            // a[8] ≥ 0.5 acts as the boolean flag, and a[9] is a step count held to 3…128.
            D3D_DrawCylinder(g, box, texture, a[8] >= 0.5, Whole(a[9], 3, 128));
            break;
        case me_cone:
            D3D_DrawCone(g, box, texture, a[8] >= 0.5, Whole(a[9], 3, 128));
            break;
        case me_ellipsoid:
            D3D_DrawEllipsoid(g, box, texture, Whole(a[8], 3, 128));
            break;
        case me_wall:
            D3D_DrawWall(g, box, texture);
            break;
        case me_floor:
            D3D_DrawFloor(g, box, texture);
            break;
        default:
            break;
    }
}

// While s.recording points at the new recorder, the entries are replayed with texture −1. The
// texture used is the one Model_Draw is given.
void Record(Graphics& g, C3D_Model& m) {
    D3DState& s = D3D_Of(g);
    auto rec = std::make_unique<D3DRecorder>();
    // The plain colour at recording time, which ChangeColour later compares vertices against.
    rec->colour = D3D_PlainColour(g);
    // The game's own primitive in progress is kept aside while the entries replay.
    const int32_t kind = s.primKind, tex = s.primTexture;
    std::vector<D3DVertex> prim;
    prim.swap(s.prim);
    s.recording = rec.get();
    for (const REntry& e : m.entries) Replay(g, e, -1);
    s.recording = nullptr;
    s.prim.swap(prim);
    s.primKind = kind;
    s.primTexture = tex;
    // Only the triangle list is shrunk.
    rec->tri.shrink_to_fit();
    m.mesh = std::move(rec);
}

// Vertices still holding the recorded plain colour are rewritten, including any that were given
// that same colour explicitly. The buffers are freed so the next draw uploads the new colours.
void ChangeColour(D3DRecorder& r, uint32_t col) {
    for (auto* list : {&r.tri, &r.line, &r.point})
        for (D3DVertex& v : *list)
            if (v.color == r.colour) v.color = col;
    FreeBuffers(r);
    r.colour = col;
}

}  // namespace

void Model_Draw(Graphics& g, int64_t ind, double x, double y, double z, int32_t texture) {
    C3D_Model* m = Model_Find(g, ind);
    if (!m) return;
    if (!m->mesh) Record(g, *m);
    D3DState& s = D3D_Of(g);
    // The device is made on the first model draw that finds a renderer.
    if (!s.device && g.renderer) s.device = std::make_unique<D3DDevice>(*g.renderer);
    D3DDevice* dev = s.device && s.device->Ready() ? s.device.get() : nullptr;
    if (!dev) return;
    D3DRecorder& r = *m->mesh;
    const uint32_t now = D3D_PlainColour(g);
    if (r.usesColour && now != r.colour) ChangeColour(r, now);
    // Storing the device lets the recorder's destructor free its buffers.
    r.device = dev;
    // Buffers are made only when missing. A refused buffer stays 0, so DrawBuffer skips it and the
    // next draw tries again.
    if (!r.triVB && !r.tri.empty()) r.triVB = dev->MakeBuffer(r.tri.data(), r.tri.size());
    if (!r.lineVB && !r.line.empty()) r.lineVB = dev->MakeBuffer(r.line.data(), r.line.size());
    if (!r.pointVB && !r.point.empty()) r.pointVB = dev->MakeBuffer(r.point.data(), r.point.size());
    // The translation applies before the current world matrix. A non-finite result draws nothing.
    const DMat world = DMat_Mul(DMat_Translation(x, y, z), s.world);
    if (!DMat_Finite(world)) return;
    // Shapes in a model were made with texture repeat on.
    const bool rep = g.renderer->TextureRepeat();
    g.renderer->SetTextureRepeat(true);
    dev->DrawBuffer(g, r.triVB, D3DClass::Triangles, r.tri.size(), texture, world);
    dev->DrawBuffer(g, r.lineVB, D3DClass::Lines, r.line.size(), texture, world);
    dev->DrawBuffer(g, r.pointVB, D3DClass::Points, r.point.size(), texture, world);
    // Restores the caller's repeat setting after the three draws.
    g.renderer->SetTextureRepeat(rep);
}

namespace {

// Integers (colours among them) exactly; other numbers rounded to 10 significant digits; both
// with 4 decimals. Values that are not finite are written as 0.
void AppendNumber(std::string& out, double v) {
    char buf[64];
    if (!std::isfinite(v)) v = 0;
    // A %.9e round trip rounds to 10 significant digits, so 1/3 becomes 3.333333333e-01 and is
    // written as " 0.3333". Integers below 2^53 skip it and are exact.
    if (v != std::trunc(v) || std::fabs(v) >= 9007199254740992.0) {
        std::snprintf(buf, sizeof buf, "%.9e", v);
        v = std::strtod(buf, nullptr);
    }
    if (std::fabs(v) >= 1e20) {
        std::snprintf(buf, sizeof buf, " %.9e", v);  // beyond fixed notation's sense
    } else {
        std::snprintf(buf, sizeof buf, " %.4f", v);
        // Small negatives such as −0.00001 would print as −0.0000 and are written as 0.0000
        // instead.
        if (std::string_view(buf) == " -0.0000") std::snprintf(buf, sizeof buf, " 0.0000");
    }
    out += buf;
}

// The smallest entry line: the kind and ten numbers of one character, blank-separated.
constexpr size_t kMinEntryBytes = 21;

struct Reader {
    std::string_view t;
    size_t pos = 0;
    // Skips blanks, then reads one number. It fails at the end of the text, on a bad or non-finite
    // number, or when anything but a blank follows the number. A leading + is stepped over, since
    // from_chars does not accept it.
    bool Next(double& v) {
        while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n')) ++pos;
        if (pos >= t.size()) return false;
        const char* b = t.data() + pos;
        const char* e = t.data() + t.size();
        if (*b == '+') ++b;  // written by hand
        auto [p, ec] = std::from_chars(b, e, v);
        if (ec != std::errc() || !std::isfinite(v)) return false;
        pos = static_cast<size_t>(p - t.data());
        return pos >= t.size() || t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n';
    }
};

}  // namespace

std::string Model_ToText(const C3D_Model& m) {
    // Lines end in CR LF, and each entry line has its kind followed by ten numbers.
    std::string out = "100\r\n" + std::to_string(m.entries.size()) + "\r\n";
    for (const REntry& e : m.entries) {
        out += std::to_string(e.kind);
        for (double v : e.arg) AppendNumber(out, v);
        out += "\r\n";
    }
    return out;
}

void Model_FromText(C3D_Model& m, std::string_view text) {
    m.entries.clear();
    m.mesh.reset();
    Reader rd{text};
    double v = 0;
    // The first number must be 100, or the model stays empty.
    if (!rd.Next(v) || v != 100) return;
    double count = 0;
    if (!rd.Next(count) || count < 0 || count != std::trunc(count)) return;
    // A count is never trusted: one the text cannot hold is refused.
    if (count > static_cast<double>(text.size() / kMinEntryBytes + 1)) return;
    m.entries.resize(static_cast<size_t>(count));
    for (REntry& e : m.entries) {
        double kind = 0;
        if (!rd.Next(kind)) return;
        // A kind beyond ±1e9 becomes −1, and any other fraction is truncated towards zero.
        e.kind = kind >= -1e9 && kind <= 1e9 ? static_cast<int32_t>(kind) : -1;
        for (double& a : e.arg)
            if (!rd.Next(a)) {
                a = 0;
                return;
            }
    }
}

namespace {

// Model files past this size are read as far as it (a 100,000-triangle model takes about 30 MB).
constexpr size_t kMaxModelFile = size_t{64} << 20;

}  // namespace

void Model_Save(Graphics& g, int64_t ind, const std::string& path, bool secure) {
    C3D_Model* m = Model_Find(g, ind);
    // Saving in secure mode needs Files_SecureNameOk to accept the path.
    if (!m || (secure && !Files_SecureNameOk(path))) return;
    const int fd = Files_Open(secure, path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return;
    const std::string text = Model_ToText(*m);
    size_t done = 0;
    // Loops over short writes. A failed write stops quietly and leaves a partial file.
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(fd);
}

void Model_Load(Graphics& g, int64_t ind, const std::string& path) {
    C3D_Model* m = Model_Find(g, ind);
    if (!m) return;
    // The model is emptied before the open, so a failed open or read leaves it with no entries.
    m->entries.clear();
    m->mesh.reset();
    // Reading is allowed anywhere, as for the game's other files.
    const int fd = Files_Open(false, path, O_RDONLY);
    if (fd < 0) return;
    std::string text;
    char buf[65536];
    // Reads 64 KiB at a time until end of file, an error, or the cap. The last read can take the
    // text up to just under the cap plus 64 KiB.
    while (text.size() < kMaxModelFile) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    Model_FromText(*m, text);
}

}  // namespace brindle

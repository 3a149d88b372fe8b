#pragma once
// Models: recorded lists of 3D drawing calls, their text files, and the recording a model's
// first draw makes of them (plain lists of points, lines and triangles in static vertex buffers
// of the device, so that drawing a model again costs a few draw calls and no upload).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/d3d_state.h"

namespace brindle {

// Entry kinds, in the order of the model functions (primitive_begin 0 … floor 15).
enum D3DEntryKind : int32_t {
    me_primitive_begin,
    me_primitive_end,
    me_vertex,
    me_vertex_color,
    me_vertex_texture,
    me_vertex_texture_color,
    me_vertex_normal,
    me_vertex_normal_color,
    me_vertex_normal_texture,
    me_vertex_normal_texture_color,
    me_block,
    me_cylinder,
    me_cone,
    me_ellipsoid,
    me_wall,
    me_floor,
    me_count
};

struct REntry {
    int32_t kind = 0;
    std::array<double, 10> arg{};
};

struct D3DRecorder {
    std::vector<D3DVertex> tri, line, point;
    uint32_t colour = 0xFFFFFFFE;                 // the drawing colour recorded into plain vertices
    bool usesColour = false;                      // some vertex took the drawing colour
    uint32_t triVB = 0, lineVB = 0, pointVB = 0;  // device buffers, 0 until drawn
    D3DDevice* device = nullptr;
    ~D3DRecorder();
};

struct C3D_Model {
    std::vector<REntry> entries;
    std::unique_ptr<D3DRecorder> mesh;
};

struct D3DModels {
    std::vector<std::unique_ptr<C3D_Model>> list;
};

// Appends the primitives of one end to a recording.
void Recorder_Add(D3DRecorder& r, int32_t kind, const D3DVertex* v, int32_t n);

int32_t Model_Create(Graphics& g);
C3D_Model* Model_Find(Graphics& g, int64_t ind);
void Model_Destroy(Graphics& g, int64_t ind);
void Model_Clear(Graphics& g, int64_t ind);
void Model_Add(Graphics& g, int64_t ind, int32_t kind, const double* args, int32_t count);
void Model_Draw(Graphics& g, int64_t ind, double x, double y, double z, int32_t texture);

// The text form: "100", the count, one line per entry; lines end in CR LF.
std::string Model_ToText(const C3D_Model& m);
// Reads the text form into m (cleared first). A first number other than 100 leaves it empty; a
// read error ends the reading with the entries read so far and zeros for the rest, as long as
// the text could have held that many entries (a larger count is refused: the model stays empty).
void Model_FromText(C3D_Model& m, std::string_view text);
void Model_Save(Graphics& g, int64_t ind, const std::string& path, bool secure);
void Model_Load(Graphics& g, int64_t ind, const std::string& path);

}  // namespace brindle

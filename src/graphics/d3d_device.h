#pragma once
// The GL side of 3D drawing: a program of our own that does what the game's fixed-function device
// did (world, view and projection transforms, up to eight directional or point lights with an
// ambient term, flat or smooth shading, linear fog, the texture combined with the vertex colour,
// the alpha test), a batch of vertices already in world space, and static vertex buffers for
// models.
//
// Batching: immediate primitives and shapes are transformed into world space on the CPU as they
// are queued, so consecutive draws with the same texture, primitive class and render states go
// out in one draw call whatever their world transforms. Any change of a state the program reads
// raises D3DState::version and ends the batch.
#include <cstdint>
#include <vector>

#include "graphics/d3d_state.h"

namespace brindle {

// Primitive classes after strips, fans and line strips are taken apart.
enum class D3DClass : uint8_t { Points, Lines, Triangles };

class D3DDevice {
  public:
    explicit D3DDevice(Renderer& r);
    ~D3DDevice();
    D3DDevice(const D3DDevice&) = delete;
    D3DDevice& operator=(const D3DDevice&) = delete;
    bool Ready() const { return program_[0] != 0; }

    // Queues vertices already in world space.
    void Queue(Graphics& g, D3DClass cls, int32_t texture, const D3DVertex* v, size_t n);
    void Flush(Graphics& g);

    // Static buffers of a recorded model; 0 when the device refuses the buffer.
    uint32_t MakeBuffer(const D3DVertex* v, size_t n);
    void FreeBuffer(uint32_t vbo);
    void DrawBuffer(Graphics& g, uint32_t vbo, D3DClass cls, size_t n, int32_t texture, const DMat& world);

    // Vertex data sent to the device since the start (bytes), for the benchmarks and tests.
    uint64_t UploadedBytes() const { return uploaded_; }

  private:
    struct Key {
        D3DClass cls = D3DClass::Triangles;
        uint32_t texture = 0;
        uint8_t sampler = 0;
        bool texBlending = true;
        int32_t blendSrc = 5, blendDest = 6;
        uint64_t version = 0;
        bool operator==(const Key&) const = default;
    };
    Key MakeKey(Graphics& g, D3DClass cls, int32_t texture);
    void Setup(Graphics& g, const Key& key, const DMat& world);
    void UploadStates(Graphics& g, int prog);
    void Issue(D3DClass cls, size_t n);

    Renderer& r_;
    uint32_t program_[2] = {};  // flat, smooth
    uint64_t uploadedVersion_[2] = {};
    uint32_t vao_ = 0, vbo_ = 0;
    std::vector<D3DVertex> batch_;
    Key key_;
    uint64_t uploaded_ = 0;
};

}  // namespace brindle

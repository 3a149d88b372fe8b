// 3D drawing on a real headless GL context: models draw from their own buffers, and shapes with
// their own transforms share a draw call.
#include <gtest/gtest.h>

#include "graphics/d3d_device.h"
#include "graphics/d3d_model.h"
#include "graphics/d3d_shapes.h"
#include "graphics/d3d_state.h"
#include "headless_renderer.h"

namespace brindle {
namespace {

class D3DDevice3D : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenHeadlessRenderer(p_, g_);
        D3D_Of(g_);
        GR_D3D_SetViewProjection(g_, 0, 0, 32, 24, 0, 32, 24);
    }
    void TearDown() override {
        g_.d3d.reset();
        g_.renderer.reset();
    }
    std::unique_ptr<platform::Platform> p_;
    Graphics g_;
};

TEST_F(D3DDevice3D, AModelIsRecordedOnceAndDrawnWithoutUploadingAgain) {
    const int32_t m = Model_Create(g_);
    const double block[8] = {0, 0, 0, 10, 10, 10, 1, 1};
    for (int i = 0; i < 50; ++i) Model_Add(g_, m, me_block, block, 8);
    Model_Draw(g_, m, 0, 0, 0, -1);
    D3DDevice& dev = *D3D_Of(g_).device;
    const uint64_t uploaded = dev.UploadedBytes();
    EXPECT_EQ(uploaded, 50u * 36 * sizeof(D3DVertex)) << "six faces of two triangles per block";
    const uint64_t calls = g_.renderer->DrawCalls();
    for (int i = 0; i < 10; ++i) Model_Draw(g_, m, i, 0, 0, -1);
    EXPECT_EQ(dev.UploadedBytes(), uploaded);
    EXPECT_EQ(g_.renderer->DrawCalls() - calls, 10u);
    // A new drawing colour rewrites the plain vertices once, and only once.
    Graphics_SetColour(g_.state, 0xFF);
    Model_Draw(g_, m, 0, 0, 0, -1);
    Model_Draw(g_, m, 0, 0, 0, -1);
    EXPECT_EQ(dev.UploadedBytes(), 2 * uploaded);
}

TEST_F(D3DDevice3D, ShapesWithTheirOwnTransformsShareADrawCall) {
    const uint64_t calls = g_.renderer->DrawCalls();
    for (int i = 0; i < 200; ++i) {
        D3D_TransformSet(g_, DMat_Translation(i % 20, i / 20, 0));
        D3D_DrawBlock(g_, {0, 0, 0, 1, 1, 1, 1, 1}, -1);
    }
    g_.renderer->Flush();
    EXPECT_EQ(g_.renderer->DrawCalls() - calls, 1u);
    // A state the shader reads ends the batch.
    D3D_DrawBlock(g_, {0, 0, 0, 1, 1, 1, 1, 1}, -1);
    D3D_SetLighting(g_, true);
    D3D_DrawBlock(g_, {0, 0, 0, 1, 1, 1, 1, 1}, -1);
    g_.renderer->Flush();
    EXPECT_EQ(g_.renderer->DrawCalls() - calls, 3u);
}

TEST_F(D3DDevice3D, APrimitiveKeepsAtMostItsLargestVertexCount) {
    D3D_PrimitiveBegin(g_, pr_pointlist, -1);
    for (int i = 0; i < 40000; ++i) D3D_Vertex(g_, i % 32, i % 24, 0, 0, 0, 0, 0, 0, false, 0, 1);
    EXPECT_EQ(D3D_Of(g_).prim.size(), 32001u);
    D3D_PrimitiveEnd(g_);
    EXPECT_TRUE(D3D_Of(g_).prim.empty());
}

}  // namespace
}  // namespace brindle

// The depth buffers of the drawing targets: attached while the depth test needs them, their
// clears kept until then.
#include <epoxy/gl.h>

#include <algorithm>

#include "graphics/renderer.h"

namespace brindle {

namespace {

// Distinct clears a detached buffer keeps (one for each view is the common case); past them it is
// cleared at once.
constexpr size_t kMaxWaitingClears = 32;

void ClearDepthRect(const IRect& r, bool depthWrite) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.w, r.h);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

DepthBinding& Renderer::TargetDepth() {
    if (TextureExists(target_)) {
        RTexture& t = textures_[static_cast<size_t>(target_)];
        if (t.fbo) return t.depthBinding;
    }
    return regionDepth_;
}

void Renderer::AttachDepth(DepthBinding& d, bool on) {
    if (!d.rb || d.attached == on) return;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, d.attachment, GL_RENDERBUFFER, on ? d.rb : 0);
    d.attached = on;
    if (!on) return;
    for (const IRect& r : d.clears) ClearDepthRect(r, depthWrite_);
    d.clears.clear();
}

void Renderer::SyncDepth() {
    AttachDepth(TargetDepth(), depthTest_);
}

void Renderer::ClearDepth() {
    DepthBinding& d = TargetDepth();
    if (d.attached) {
        ClearDepthRect(viewport_, depthWrite_);
        return;
    }
    const IRect& r = viewport_;
    if (r.w <= 0 || r.h <= 0) return;
    if (r.x <= 0 && r.y <= 0 && int64_t{r.x} + r.w >= d.w && int64_t{r.y} + r.h >= d.h) d.clears.clear();
    if (std::find(d.clears.begin(), d.clears.end(), r) == d.clears.end()) d.clears.push_back(r);
    if (d.clears.size() <= kMaxWaitingClears) return;
    AttachDepth(d, true);
    AttachDepth(d, false);
}

}  // namespace brindle

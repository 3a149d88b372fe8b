#pragma once
// A renderer on a real headless GL context, with a 32×24 region cleared to black.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/graphics.h"
#include "graphics/renderer.h"
#include "platform/platform.h"

namespace brindle {

inline void OpenHeadlessRenderer(std::unique_ptr<platform::Platform>& p, Graphics& g) {
    std::string error;
    p = platform::Platform::Create(platform::Mode::Headless, &error);
    ASSERT_TRUE(p) << error;
    platform::Window* w = p->OpenMainWindow(true, &error);
    ASSERT_TRUE(w && w->CreateGLContext(&error)) << error;
    w->MakeCurrent();
    g.renderer = std::make_unique<Renderer>();
    ASSERT_TRUE(g.renderer->Init(&error)) << error;
    ASSERT_TRUE(g.renderer->SetRegion(32, 24));
    g.renderer->Clear(0xFF000000, true, true);
}

}  // namespace brindle

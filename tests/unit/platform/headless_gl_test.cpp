/*
 * Checks the headless platform backend in one test that runs in order: create the platform, open
 * the main window, make a GL context current and read back a cleared pixel, then deliver queued
 * and window-system events through the sink, then answer message boxes from a queue. The GL calls
 * come after MakeCurrent and the sink is set before Wait and PumpMessages, since each step builds
 * on the one before.
 */
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace bp = brindle::platform;

// One end-to-end check of the headless backend: a real GL context without a display, whose
// clear colour reads back, and scripted input and dialog answers going through the pump.
TEST(HeadlessPlatform, GLContextClearsAndReadsBackAndScriptsFlow) {
    std::string error;
    auto p = bp::Platform::Create(bp::Mode::Headless, &error);
    ASSERT_TRUE(p) << error;
    // The first platform is still alive here, so a second Create is expected to fail.
    EXPECT_FALSE(bp::Platform::Create(bp::Mode::Headless, &error)) << "only one platform at a time";

    bp::Window* w = p->OpenMainWindow(true, &error);
    ASSERT_TRUE(w) << error;
    ASSERT_TRUE(w->CreateGLContext(&error)) << error;
    w->MakeCurrent();
    // epoxy_gl_version reports major times ten plus minor, so 33 asks for GL 3.3 or later.
    EXPECT_GE(epoxy_gl_version(), 33);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {};
    // Reads the bottom-left pixel as four bytes; 1.0 gives 255, 0.0 gives 0, and 0.5 gives 127.5,
    // which a driver may round either way, hence the tolerance of 1 on green.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);

    std::vector<bp::Event> seen;
    p->SetEventSink([&](const bp::Event& e) { seen.push_back(e); });
    const bp::Event key{.kind = bp::EventKind::KeyDown, .key = 27};
    p->QueueEvent(key);
    // The test expects the headless clock to stand at exactly the waited amount afterwards, and
    // the queued key to reach the sink during the wait.
    p->Wait(33333);
    EXPECT_EQ(p->clock().Now(), 33333);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], key);

    // Window-system events come out as records with the game's codes, before scripted ones.
    seen.clear();
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&down);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 5;
    click.button.y = 7;
    SDL_PushEvent(&click);
    p->QueueEvent(key);
    p->PumpMessages();
    // Backspace yields both a KeyDown and a Char with code 8, the right button becomes button 2
    // with its position kept, and the scripted key, queued after the SDL events were pushed, still
    // comes last.
    const std::vector<bp::Event> want = {{.kind = bp::EventKind::KeyDown, .key = 8},
                                         {.kind = bp::EventKind::Char, .ch = 8},
                                         {.kind = bp::EventKind::MouseDown, .button = 2, .x = 5, .y = 7},
                                         key};
    EXPECT_EQ(seen, want);

    p->QueueAnswer(bp::MessageAnswer::No);
    EXPECT_EQ(p->ShowMessage("Quit?", bp::MessageButtons::YesNo, bp::MessageAnswer::Yes),
              bp::MessageAnswer::No);
    // The queued No is used up by the first box, so the second has nothing queued and returns the
    // default passed in, Yes.
    EXPECT_EQ(p->ShowMessage("Quit?", bp::MessageButtons::YesNo, bp::MessageAnswer::Yes),
              bp::MessageAnswer::Yes);
}

// Taking input is part of every step: keys, typed text, the mouse and the wheel must cost no
// allocation once the game runs (counted through the address sanitizer's allocation hooks).
#include <gtest/gtest.h>

#include <cstddef>

#include "world_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime calls these hooks on every allocation and free once they are installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace brindle::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Allocations are counted only while this is set, so warm-up and teardown don't count.
bool g_counting = false;
long g_allocations = 0;
// Counts calls only; the size is ignored.
void OnMalloc(const volatile void*, size_t) {
    if (g_counting) ++g_allocations;
}
// Frees are not counted; only new allocations matter to this test.
void OnFree(const volatile void*) {}
#endif

TEST(InputAllocations, TakingInputEveryStepAllocatesNothing) {
#if !defined(__SANITIZE_ADDRESS__)
    // Counting needs the address sanitizer's runtime hooks, so other builds skip the test.
    GTEST_SKIP() << "allocations are counted in the sanitizer build";
#else
    TestWorld t;
    const int32_t obj = t.AddObject("button");
    int events = 0;
    // Each pair is an event type and number on the button. Every handler bumps `events`, so the
    // test can tell input reached the instance.
    const std::pair<int32_t, int32_t> handled[] = {{ev_keyboard, 37}, {ev_keypress, 37}, {ev_keyrelease, 37},
                                                   {ev_mouse, ev_left_press}, {ev_mouse, ev_left_release},
                                                   {ev_mouse, ev_mouse_enter}, {ev_mouse, ev_mouse_wheel_up}};
    for (auto [type, numb] : handled) t.On(obj, type, numb, [&events](CInstance*, CInstance*) { ++events; });
    // A point counts as on the button when x < 50. The mouse moves by x = step*7 % 100, so it
    // passes on and off the button.
    t.w.hooks.collision_point = [](Game&, CInstance&, double x, double, bool) { return x < 50; };
    CRoomRecord rec;
    rec.r_instances = {TestWorld::Placed(obj, 100001)};
    t.AddRoom("room0", rec);
    t.w.last_instance_id = 100100;
    t.Start();
    using platform::Event;
    using platform::EventKind;
    // Builds a fixed array each step. Odd steps release the key and button, even steps press them.
    // Every third step (step % 3 == 0) types backspace (8) instead of a letter, and a multi-byte
    // euro sign follows each time.
    auto feed = [&t](int step) {
        const Event batch[] = {
            {.kind = step % 2 ? EventKind::KeyUp : EventKind::KeyDown, .key = 37},
            {.kind = EventKind::Char, .ch = static_cast<char32_t>(step % 3 ? 'a' + step % 26 : 8)},
            {.kind = EventKind::Char, .ch = 0x20AC},
            {.kind = EventKind::MouseMove, .x = static_cast<double>(step * 7 % 100), .y = 3},
            {.kind = step % 2 ? EventKind::MouseUp : EventKind::MouseDown, .button = 1},
            {.kind = EventKind::MouseWheel, .wheel = 1},
        };
        for (const Event& e : batch) Input_Apply(t.w.input, e);
    };
    // The typed string reaches its longest (and its capacity) first.
    for (int step = 0; step < 1200; step++) {
        feed(step);
        t.Step();
    }
    // A static local runs once, so the hooks are installed only once even if the test body runs
    // again. A nonzero return counts as installed.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(installed);
    // Both counters are reset so the checks cover only the 60 measured steps.
    events = 0;
    g_allocations = 0;
    g_counting = true;
    for (int step = 0; step < 60; step++) {
        feed(step);
        t.Step();
    }
    g_counting = false;
    // More events than steps shows that input was handled, so zero allocations can't come from
    // ignored input.
    EXPECT_GT(events, 60) << "the input reached the events";
    EXPECT_EQ(g_allocations, 0);
#endif
}

}  // namespace
}  // namespace brindle::test

/*
 * Checks the input functions against InputState directly. The fixture feeds raw key, character,
 * mouse and wheel calls into game.world.input, reads the results through the script functions with
 * Real, Str and Call, and ends a step with Input_ClearStep. Flags that last one step are checked
 * before and after that call, while held state must survive it. Joysticks come from a hook the
 * test installs, so both the no-joystick and one-joystick answers are covered.
 */
#include <gtest/gtest.h>

#include "../library_fixture.h"
#include "world/input_state.h"

namespace brindle::test {
namespace {

// Gives tests direct access to the world's input state next to the script calls that read it.
class InputFunctions : public LibraryTest {
  protected:
    InputState& in() { return game.world.input; }
    // Ends a step the way the game does, dropping the pressed, released and wheel flags that last
    // one step.
    void EndStep() { Input_ClearStep(in()); }
};

TEST_F(InputFunctions, HeldPressedAndReleasedAcrossSteps) {
    EXPECT_EQ(Real("keyboard_check", {R(0)}), 1) << "vk_nokey with nothing held";
    EXPECT_EQ(Real("keyboard_check", {R(1)}), 0) << "vk_anykey with nothing held";
    Input_KeyDown(in(), 37);
    // Each row is {held, pressed, released} for one step: the first step sees the press, and the
    // second, after EndStep, sees only the key held.
    const double seen[][3] = {{1, 1, 0}, {1, 0, 0}};
    for (const auto& s : seen) {
        EXPECT_EQ(Real("keyboard_check", {R(37)}), s[0]);
        EXPECT_EQ(Real("keyboard_check_pressed", {R(37)}), s[1]);
        EXPECT_EQ(Real("keyboard_check_released", {R(37)}), s[2]);
        Input_KeyDown(in(), 37);  // the key repeats while held: pressed only once
        EndStep();
    }
    Input_KeyUp(in(), 37);
    EXPECT_EQ(Real("keyboard_check", {R(37)}), 0);
    EXPECT_EQ(Real("keyboard_check_released", {R(37)}), 1);
    // Key 1 also reports the release of key 37 in the same step.
    EXPECT_EQ(Real("keyboard_check_released", {R(1)}), 1);
    // A key code past the tracked range reads 0 instead of failing.
    EXPECT_EQ(Real("keyboard_check", {R(300)}), 0);
}

TEST_F(InputFunctions, KeyMapTranslatesIncomingKeys) {
    // Maps incoming key 37 to 65, so the key is stored under 65 and 37 itself stays clear.
    Call("keyboard_set_map", {R(37), R(65)});
    EXPECT_EQ(Real("keyboard_get_map", {R(37)}), 65);
    // A key with no mapping maps to itself.
    EXPECT_EQ(Real("keyboard_get_map", {R(999)}), 999);
    Input_KeyDown(in(), 37);
    EXPECT_EQ(Real("keyboard_check", {R(65)}), 1);
    EXPECT_EQ(Real("keyboard_check", {R(37)}), 0);
    // The last key is recorded after mapping.
    EXPECT_EQ(in().keyboard_lastkey, 65);
    Input_KeyUp(in(), 37);
    Call("keyboard_unset_map", {});
    EXPECT_EQ(Real("keyboard_get_map", {R(37)}), 37);
}

TEST_F(InputFunctions, TypedStringKeepsItsLimitAndBackspace) {
    // 1100 characters go in, but only the last 1025 stay. The last one is 'a' + 1099 % 26 = 'a' +
    // 7 = 'h'.
    for (int i = 0; i < 1100; i++) Input_Char(in(), static_cast<char32_t>('a' + i % 26));
    EXPECT_EQ(in().keyboard_string.size(), 1025u) << "the last 1025 characters";
    EXPECT_EQ(in().keyboard_string.back(), 'a' + 1099 % 26);
    Input_Char(in(), 8);  // trimmed to 1024 first, then one removed
    EXPECT_EQ(in().keyboard_string.size(), 1023u);
    EXPECT_EQ(in().keyboard_lastchar, "\b");
    in().keyboard_string = "h\xC3\xA9";  // "hé"
    Input_Char(in(), 8);
    EXPECT_EQ(in().keyboard_string, "h") << "backspace removes a whole character";
    // The euro sign is stored as its three UTF-8 bytes E2 82 AC.
    Input_Char(in(), 0x20AC);
    Input_Char(in(), 1);  // other control characters add nothing
    EXPECT_EQ(in().keyboard_string, "h\xE2\x82\xAC");
    Call("io_clear", {});
    EXPECT_EQ(in().keyboard_string, "");
}

TEST_F(InputFunctions, MouseButtonsAndWheel) {
    Input_MouseDown(in(), 1);
    Input_MouseDown(in(), 2);
    Input_MouseUp(in(), 2);
    EXPECT_EQ(in().mouse_button, 0) << "releasing any button clears mouse_button";
    EXPECT_EQ(Real("mouse_check_button", {R(1)}), 1);
    // Button -1 asks for any button; button 0 reads false while one is held.
    EXPECT_EQ(Real("mouse_check_button", {R(-1)}), 1);
    EXPECT_EQ(Real("mouse_check_button", {R(0)}), 0);
    // Button 2 went down and up in the same step and still reports as released.
    EXPECT_EQ(Real("mouse_check_button_released", {R(2)}), 1);
    EXPECT_EQ(Real("mouse_wheel_up", {}), 0);
    Input_Wheel(in(), 1);
    EXPECT_EQ(Real("mouse_wheel_up", {}), 1);
    // After the step ends, the wheel flag and the press of button 1 are gone, but the held state
    // stays until mouse_clear.
    EndStep();
    EXPECT_EQ(Real("mouse_wheel_up", {}), 0);
    EXPECT_EQ(Real("mouse_check_button_pressed", {R(1)}), 0);
    Call("mouse_clear", {R(1)});
    EXPECT_EQ(Real("mouse_check_button", {R(1)}), 0);
}

TEST_F(InputFunctions, NumLockAndInjectedKeys) {
    EXPECT_EQ(Real("keyboard_get_numlock", {}), 0);
    Call("keyboard_set_numlock", {R(1)});
    EXPECT_EQ(Real("keyboard_get_numlock", {}), 1);
    // Setting num lock on again leaves it on rather than toggling it.
    Call("keyboard_set_numlock", {R(1)});
    EXPECT_EQ(Real("keyboard_get_numlock", {}), 1);
    Call("keyboard_key_press", {R(66)});
    EXPECT_EQ(Real("keyboard_check_direct", {R(66)}), 1);
    Call("keyboard_key_release", {R(66)});
    EXPECT_EQ(Real("keyboard_check", {R(66)}), 0);
    // keyboard_clear also drops the released flag that keyboard_key_release left for this step.
    Call("keyboard_clear", {R(66)});
    EXPECT_EQ(Real("keyboard_check_released", {R(66)}), 0);
}

TEST_F(InputFunctions, JoysticksWithNoneAndWithOne) {
    EXPECT_EQ(Real("joystick_exists", {R(1)}), 0);
    // With no joystick, direction reads 101 and pov reads -1.
    EXPECT_EQ(Real("joystick_direction", {R(1)}), 101);
    EXPECT_EQ(Real("joystick_pov", {R(2)}), -1);
    EXPECT_EQ(Str("joystick_name", {R(1)}), "");
    JoystickState stick;
    stick.name = "Pad";
    stick.axes = 4;
    stick.buttons = 10;
    // The expected axis values fit (v − 32767) / 32767: y 0 gives −1, and z 65535 gives 32768 /
    // 32767 ≈ 1.0000305.
    stick.pos = {32767, 0, 65535, 0, 0, 0};
    // Only bit 2 is set, so button 3 (counting from 1) reads pressed; button 33 lies past the bits
    // and reads 0.
    stick.button_bits = 0b100;
    // A pov of 9000 is read back as 90.
    stick.pov = 9000;
    stick.has_pov = true;
    // The hook fills `out` only for index 1 and returns false for every other index.
    game.world.hooks.joystick_state = [&](Game&, int32_t j, JoystickState& out) {
        if (j != 1) return false;
        out = stick;
        return true;
    };
    EXPECT_EQ(Real("joystick_exists", {R(7)}), 1) << "every id but 2 is the first joystick";
    EXPECT_EQ(Real("joystick_exists", {R(2)}), 0);
    EXPECT_EQ(Real("joystick_direction", {R(1)}), 104) << "pushed straight up";
    EXPECT_EQ(Real("joystick_ypos", {R(1)}), -1);
    EXPECT_NEAR(Real("joystick_zpos", {R(1)}), 1.0000305, 1e-6);
    EXPECT_EQ(Real("joystick_check_button", {R(1), R(3)}), 1);
    EXPECT_EQ(Real("joystick_check_button", {R(1), R(33)}), 0);
    EXPECT_EQ(Real("joystick_pov", {R(1)}), 90);
    EXPECT_EQ(Str("joystick_name", {R(1)}), "Pad");
}

}  // namespace
}  // namespace brindle::test

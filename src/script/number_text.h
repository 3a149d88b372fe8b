#pragma once
// Reals as text and text as reals, the way game code sees them (string, string_format, real,
// show_debug_message). Digits are rounded half away from zero, as the original runtime's decimal
// conversion did.
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// Fixed notation with `decimals` decimals and at most `precision` significant digits; a value with
// more integer digits than that switches to exponent notation ("1.5E15"). None for NaN and
// infinities.
std::optional<std::string> Real_FormatFixed(double x, int precision, int decimals);

// string(x) of a real: a whole number as that integer ("-17"), otherwise two decimals and at most
// ten significant digits ("2.50"); "ERROR" when the value has no text.
std::string Real_ToString(double x);

// A real as a debug message: a whole number without decimals, otherwise two decimals.
std::string Real_ToDebugString(double x);

// real(x) of a string: blanks around the text are ignored, the empty text is 0, otherwise a
// decimal number with "." as separator and an optional exponent. None when it is not a number.
std::optional<double> Real_Parse(std::string_view text);

}  // namespace brindle

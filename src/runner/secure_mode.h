#pragma once
// Secure mode: fixed once at program start. It forbids writing, deleting and creating files and
// folders outside the current folder, running programs and writing registry entries outside the
// game's own key. A player turns it on with `brindle run --secure`; otherwise the preferences of
// the development tool in the registry decide.
#include <functional>
#include <optional>
#include <string_view>

namespace brindle {

// The registry key of the development tool's preferences (under the current user's root).
inline constexpr std::string_view kSecurePrefsKey = "\\Software\\Brindle\\Version 8.1\\Preferences";

// Reads one value of kSecurePrefsKey as an integer; none when the key or the value is missing.
using SecurePrefsLookup = std::function<std::optional<long long>(std::string_view value)>;

// The start-up rule: "Warning" turns secure mode on (non-zero), and then "BrindleRunning", when
// present, must be non-zero too. No key or no values: off.
bool SecureMode_Determine(const SecurePrefsLookup& lookup);

// The one place where start-up reads the preferences from the registry store. Until the store
// keeps values on this system, nothing is found there and a game started on its own runs with
// secure mode off.
std::optional<long long> SecureMode_ReadPreference(std::string_view value);

// Secure mode at program start: forced on by the player (--secure), or by the registry rule.
bool SecureMode_AtStart(bool forcedOn);

}  // namespace brindle

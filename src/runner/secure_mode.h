#pragma once
// Secure mode: fixed once at program start. It forbids writing, deleting and creating files and
// folders outside the current folder, running programs and writing registry entries outside the
// game's own key. A player turns it on with `brindle run --secure`; otherwise the development
// tool's preferences in the registry store decide.
#include <functional>
#include <optional>
#include <string_view>

namespace brindle {

class RegistryStore;

// The registry key of the development tool's preferences (under the current user's root).
inline constexpr std::string_view kSecurePrefsRoot = "HKEY_CURRENT_USER";
inline constexpr std::string_view kSecurePrefsKey = "\\Software\\Brindle\\Version 8.1\\Preferences";

// Reads one value of kSecurePrefsKey as a Boolean; none when the key or the value is missing.
using SecurePrefsLookup = std::function<std::optional<bool>(std::string_view value)>;

// The start-up rule: "Warning" turns secure mode on (when true), and then "BrindleRunning", when
// present, must be true too. No key or no values: off.
bool SecureMode_Determine(const SecurePrefsLookup& lookup);

// Secure mode at program start: forced on by the player (--secure), or by the rule above over
// the preferences in the registry store.
bool SecureMode_AtStart(bool forcedOn, const RegistryStore& store);

}  // namespace brindle

/*
 * Decides secure mode once at start: either the player forces it on, or SecureMode_AtStart turns
 * the registry store's preference values into a lookup that SecureMode_Determine applies.
 */
#include "runner/secure_mode.h"

#include "host/registry.h"

namespace brindle {

bool SecureMode_Determine(const SecurePrefsLookup& lookup) {
    bool secure = false;
    if (!lookup) return secure;
    if (std::optional<bool> warning = lookup("Warning")) secure = *warning;
    // Read only when secure mode is already on.
    if (secure) {
        // If "BrindleRunning" is missing, secure mode stays on. If it is present and false, secure
        // mode goes off.
        if (std::optional<bool> running = lookup("BrindleRunning")) secure = *running;
    }
    return secure;
}

bool SecureMode_AtStart(bool forcedOn, const RegistryStore& store) {
    if (forcedOn) return true;
    // Without the preferences key, no values are read and secure mode is off.
    if (!store.KeyExists(kSecurePrefsRoot, kSecurePrefsKey)) return false;
    return SecureMode_Determine([&store](std::string_view name) -> std::optional<bool> {
        std::optional<RegistryValue> value = store.Read(kSecurePrefsRoot, kSecurePrefsKey, name);
        if (!value) return std::nullopt;
        return Registry_ValueAsBoolean(*value);
    });
}

}  // namespace brindle

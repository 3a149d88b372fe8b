#include "runner/secure_mode.h"

namespace brindle {

bool SecureMode_Determine(const SecurePrefsLookup& lookup) {
    bool secure = false;
    if (!lookup) return secure;
    if (std::optional<long long> warning = lookup("Warning")) secure = *warning != 0;
    // Read only when secure mode is already on.
    if (secure) {
        if (std::optional<long long> running = lookup("BrindleRunning")) secure = *running != 0;
    }
    return secure;
}

std::optional<long long> SecureMode_ReadPreference(std::string_view) {
    return std::nullopt;
}

bool SecureMode_AtStart(bool forcedOn) {
    return forcedOn || SecureMode_Determine(SecureMode_ReadPreference);
}

}  // namespace brindle

/*
 * Checks how secure mode is decided: SecureMode_Determine applies the rule to named true/false
 * values from a lookup, and SecureMode_AtStart applies it to values in the registry store, with
 * the --secure switch turning it on whatever the store holds.
 */
#include "runner/secure_mode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/registry.h"

namespace brindle {
namespace {

// Secure mode needs Warning set true, and BrindleRunning either missing or true; BrindleRunning
// alone does nothing.
TEST(SecureMode, RegistryRuleAndTheSwitch) {
    struct Case {
        std::map<std::string, bool> values;
        bool expect;
    } cases[] = {
        {{}, false},
        {{{"Warning", true}}, true},
        {{{"Warning", false}}, false},
        {{{"Warning", true}, {"BrindleRunning", true}}, true},
        {{{"Warning", true}, {"BrindleRunning", false}}, false},
        {{{"Warning", false}, {"BrindleRunning", true}}, false},
        {{{"BrindleRunning", true}}, false},
    };
    for (const Case& c : cases) {
        // A name absent from the case reads as unset, not as false.
        auto lookup = [&](std::string_view name) -> std::optional<bool> {
            auto it = c.values.find(std::string(name));
            if (it == c.values.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(SecureMode_Determine(lookup), c.expect) << c.values.size();
    }
}

// Start-up reads the preferences from the registry store that game code also uses.
TEST(SecureMode, AtStartReadsTheRegistryStore) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brindle_secure_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    RegistryStore store(dir.string());
    EXPECT_FALSE(SecureMode_AtStart(false, store));  // no store at all
    EXPECT_TRUE(SecureMode_AtStart(true, store));    // --secure
    RegistryValue on;
    on.type = RegistryValue::Type::Binary;
    // Binary values of {1, 0, 0, 0} and {0, 0, 0, 0} stand for on and off.
    on.binary = {1, 0, 0, 0};
    RegistryValue off = on;
    off.binary = {0, 0, 0, 0};
    RegistryValue text;
    text.string = "1";
    const std::string root(kSecurePrefsRoot), key(kSecurePrefsKey);
    ASSERT_TRUE(store.CreateKey(root, key));
    EXPECT_FALSE(SecureMode_AtStart(false, store));  // the key without values
    ASSERT_TRUE(store.Write(root, key, "Warning", on));
    EXPECT_TRUE(SecureMode_AtStart(false, store));
    ASSERT_TRUE(store.Write(root, key, "BrindleRunning", off));
    EXPECT_FALSE(SecureMode_AtStart(false, store));
    // The switch overrides BrindleRunning being off.
    EXPECT_TRUE(SecureMode_AtStart(true, store));
    // A string "1" for BrindleRunning leaves secure mode on.
    ASSERT_TRUE(store.Write(root, key, "BrindleRunning", text));
    EXPECT_TRUE(SecureMode_AtStart(false, store));
    ASSERT_TRUE(store.Write(root, key, "Warning", off));
    EXPECT_FALSE(SecureMode_AtStart(false, store));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace brindle

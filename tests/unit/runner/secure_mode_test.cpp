#include "runner/secure_mode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace brindle {
namespace {

TEST(SecureMode, RegistryRuleAndTheSwitch) {
    struct Case {
        std::map<std::string, long long> values;
        bool expect;
    } cases[] = {
        {{}, false},
        {{{"Warning", 1}}, true},
        {{{"Warning", 0}}, false},
        {{{"Warning", 5}, {"BrindleRunning", 1}}, true},
        {{{"Warning", 1}, {"BrindleRunning", 0}}, false},
        {{{"Warning", 0}, {"BrindleRunning", 1}}, false},
        {{{"BrindleRunning", 1}}, false},
    };
    for (const Case& c : cases) {
        auto lookup = [&](std::string_view name) -> std::optional<long long> {
            auto it = c.values.find(std::string(name));
            if (it == c.values.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(SecureMode_Determine(lookup), c.expect) << c.values.size();
    }
    EXPECT_TRUE(SecureMode_AtStart(true));
}

}  // namespace
}  // namespace brindle

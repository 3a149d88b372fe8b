#pragma once
// Calls built-in functions by name through the registry, as compiled code would, and collects the
// runtime errors they report.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/game.h"
#include "runner/families.h"
#include "script/functions.h"

namespace brindle::test {

inline RValue R(double v) {
    return RValue(v);
}
inline RValue S(const char* s) {
    return RValue(std::string(s));
}

// One call and its expected result, for tables of cases.
struct RealCase {
    const char* name;
    std::initializer_list<RValue> args;
    double expect;
};

struct StrCase {
    const char* name;
    std::initializer_list<RValue> args;
    const char* expect;
};

class LibraryTest : public ::testing::Test {
  protected:
    LibraryTest() { Functions_RegisterAll(registry); }

    // Calls `name`; the reported errors of the call land in `errors`.
    RValue Call(const char* name, std::initializer_list<RValue> args) {
        int32_t index = registry.FindBuiltIn(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        if (index < 0) return result;
        const RFunction& f = registry.At(index);
        if (f.f_argnumb >= 0) {
            EXPECT_EQ(static_cast<int32_t>(args.size()), f.f_argnumb) << name;
        }
        std::vector<RValue> argv(args);
        argv.resize(kMaxArguments);
        CallContext ctx{game, nullptr, nullptr};
        ::testing::internal::CaptureStderr();
        f.f_routine(ctx, static_cast<int>(args.size()), argv.data(), result);
        errors = ::testing::internal::GetCapturedStderr();
        return result;
    }

    double Real(const char* name, std::initializer_list<RValue> args) {
        RValue v = Call(name, args);
        EXPECT_TRUE(v.isReal()) << name;
        return v.val;
    }

    std::string Str(const char* name, std::initializer_list<RValue> args) {
        RValue v = Call(name, args);
        EXPECT_TRUE(v.isString()) << name;
        return v.str();
    }

    Game game;
    FunctionRegistry registry;
    std::string errors;
};

}  // namespace brindle::test

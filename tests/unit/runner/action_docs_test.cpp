// The guide names the arguments of every action function from actions/actions_docs.cpp; the
// registry has only their counts. Each registered action has its line, with as many names as it
// takes arguments, and each line belongs to a registered action.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runner/families.h"
#include "script/functions.h"

namespace brindle {
namespace {

// Registered action functions and their argument counts.
std::map<std::string, int32_t> RegisteredActions() {
    FunctionRegistry registry;
    Functions_RegisterAll(registry);
    std::map<std::string, int32_t> out;
    for (int32_t i = 0; i < registry.Count(); ++i) {
        const RFunction& f = registry.At(i);
        if (f.f_name.starts_with("action_")) out[f.f_name] = f.f_argnumb;
    }
    return out;
}

// "x, y, speed" → {"x", "y", "speed"}; "" → {}.
std::vector<std::string> Names(std::string_view args) {
    std::vector<std::string> out;
    if (args.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t comma = args.find(", ", start);
        out.emplace_back(args.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 2;
    }
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

TEST(ActionDocs, EveryActionHasAsManyNamesAsArguments) {
    std::map<std::string, const FunctionDoc*> docs;
    for (const FunctionDoc& doc : Functions_ActionDocs()) docs[doc.name] = &doc;
    const auto actions = RegisteredActions();
    ASSERT_GT(actions.size(), 100u);
    for (const auto& [name, count] : actions) {
        const auto it = docs.find(name);
        if (it == docs.end()) {
            ADD_FAILURE() << name << " has no line in actions/actions_docs.cpp";
            continue;
        }
        const auto names = Names(it->second->args);
        EXPECT_EQ(static_cast<int32_t>(names.size()), count) << name << "(" << it->second->args << ")";
        for (const std::string& arg : names) EXPECT_TRUE(IsIdentifier(arg)) << name << ": \"" << arg << "\"";
        const std::set<std::string> distinct(names.begin(), names.end());
        EXPECT_EQ(distinct.size(), names.size()) << name << " names an argument twice";
    }
}

TEST(ActionDocs, EveryLineBelongsToOneRegisteredAction) {
    const auto actions = RegisteredActions();
    std::set<std::string> seen;
    for (const FunctionDoc& doc : Functions_ActionDocs()) {
        EXPECT_TRUE(actions.contains(doc.name)) << doc.name << " is not a registered action function";
        EXPECT_TRUE(seen.insert(doc.name).second) << doc.name << " has two lines";
        const std::string_view about = doc.about;
        EXPECT_FALSE(about.empty()) << doc.name;
        // The line goes into a Markdown table.
        EXPECT_EQ(about.find('|'), std::string_view::npos) << doc.name;
        EXPECT_EQ(about.find('\n'), std::string_view::npos) << doc.name;
    }
}

}  // namespace
}  // namespace brindle

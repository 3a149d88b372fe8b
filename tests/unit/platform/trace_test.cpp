/*
 * Tests the trace switch and the trace log: Trace_Requested decides from an argument list and an
 * environment value whether tracing is on, and Trace_Setup enables or disables appending banner,
 * message and exception lines to a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trace.h"

using brindle::Trace_Requested;

// The flag counts only when some argument follows it and only in this exact case; the environment
// value turns tracing on only when it is exactly "1".
TEST(Trace, SwitchComesFromTheEnvironmentOrAnArgumentBeforeTheLast) {
    const struct {
        std::vector<const char*> args;
        const char* env;
        bool on;
    } cases[] = {
        {{"game", "--VXTrace"}, nullptr, false},  // the only argument is also the last one
        {{"game", "--VXTrace", "x"}, nullptr, true},
        {{"game", "a", "--VXTrace", "b"}, nullptr, true},
        {{"game", "a", "--vxtrace", "b"}, nullptr, false},
        {{"game"}, "1", true},
        {{"game"}, "0", false},
        {{"game"}, "11", false},
        {{"game"}, "", false},
    };
    for (const auto& c : cases) {
        // The vector's data and size stand in for argv and argc.
        EXPECT_EQ(Trace_Requested(static_cast<int>(c.args.size()), c.args.data(), c.env), c.on)
            << c.args.size() << " args, env " << (c.env ? c.env : "unset");
    }
}

TEST(Trace, BannerAndExceptionLinesAreAppended) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("brindle-trace-" + std::to_string(getpid()) + ".log"))
            .string();
    std::filesystem::remove(path);
    brindle::Trace_Setup(false, path);
    brindle::Trace_Write("not written");
    // While tracing is off, Trace_Write does not even create the file.
    EXPECT_FALSE(std::filesystem::exists(path));

    brindle::Trace_Setup(true, path);
    brindle::Trace_Banner();
    brindle::Trace_Write("Loading sprites");
    brindle::Trace_Exception("boom");
    // Setup goes back to disabled with the default file name, so later tests do not append to this
    // temporary file.
    brindle::Trace_Setup(false, "Trace.log");

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(path);
    // At least six lines, so the indexing below stays in range; the exception may write more after
    // "Stack Trace".
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(86, '*'));
    EXPECT_NE(lines[1].find("141"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], std::string(86, '*'));
    EXPECT_EQ(lines[3], "Loading sprites");
    EXPECT_EQ(lines[4], "Unhandled Exception - boom");
    EXPECT_EQ(lines[5], "Stack Trace");
}

/*
 * Keeps one process-wide trace switch and file path, set by Trace_Setup after Trace_Requested has
 * read the command line and environment, and read by every writer. Trace_Write appends a line only
 * while the switch is on, so callers need no check of their own; the banner, the exception report
 * and the terminate handler are all built on it.
 */
#include "platform/trace.h"

#include <execinfo.h>

#include <fmt/format.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace brindle {

namespace {

struct TraceState {
    bool enabled = false;
    std::string path = "Trace.log";
};

// The one process-wide log: tracing is decided once at program entry and every layer writes to
// the same file.
TraceState& State() {
    // A function-local static, built on first use, so a call that comes before Trace_Setup still
    // finds state: the defaults, with tracing off.
    static TraceState state;
    return state;
}

const std::string kAsterisks(86, '*');

}  // namespace

bool Trace_Requested(int argc, const char* const* argv, const char* envValue) {
    if (envValue && std::strcmp(envValue, "1") == 0) return true;
    // Stops before argc - 1: with argc 3 only argv[1] is looked at, never argv[2].
    for (int i = 1; i < argc - 1; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--VXTrace") == 0) return true;
    }
    return false;
}

void Trace_Setup(bool enabled, std::string path) {
    State().enabled = enabled;
    State().path = std::move(path);
}

bool Trace_Enabled() {
    return State().enabled;
}

const std::string& Trace_Path() {
    return State().path;
}

void Trace_Write(std::string_view line) {
    if (!State().enabled) return;
    platform::AppendLine(State().path, std::string(line));
}

void Trace_Banner() {
    Trace_Write(kAsterisks);
    Trace_Write(fmt::format("Brindle runtime {} (build {})", BRINDLE_VERSION, kBuildNumber));
    Trace_Write(kAsterisks);
}

void Trace_Exception(std::string_view what) {
    if (!State().enabled) return;
    Trace_Write(fmt::format("Unhandled Exception - {}", what));
    Trace_Write("Stack Trace");
    void* frames[64];
    const int n = backtrace(frames, 64);
    // backtrace_symbols returns one malloc'd block, freed below; when it returns null, the raw
    // frame addresses are written instead.
    char** names = backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        Trace_Write(names ? fmt::format("  {}", names[i]) : fmt::format("  {}", frames[i]));
    }
    std::free(names);
}

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

void Trace_InstallTerminateHandler() {
    std::set_terminate([] {
        // Nothing caught it, so the stack still shows where it was thrown.
        std::string text = ExceptionText(std::current_exception());
        if (text.empty()) text = "terminate called";
        Trace_Exception(text);
        std::fprintf(stderr, "Unhandled exception: %s\n", text.c_str());
        std::fflush(stderr);
        // _Exit ends the process at once, without destructors or atexit handlers, which is why
        // stderr is flushed by hand just before.
        std::_Exit(EXIT_FAILURE);
    });
}

}  // namespace brindle

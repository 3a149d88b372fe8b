#pragma once
// The trace log: "Trace.log" beside the executable, written only when tracing was asked for.
// Each line is appended with the file opened and closed around it, so that the log is complete
// up to the last line even when the program dies.
#include <exception>
#include <string>
#include <string_view>

namespace brindle {

constexpr int kBuildNumber = 141;

// Tracing is on when VXLOG_TRACE is "1" or one of the arguments 1 to argc-2 is "--VXTrace"; the
// last argument never counts (it is the game's own when the runtime is started by a launcher).
bool Trace_Requested(int argc, const char* const* argv, const char* envValue);

// Sets the switch and the file; the path is usually the executable's folder + "Trace.log".
void Trace_Setup(bool enabled, std::string path);
bool Trace_Enabled();
const std::string& Trace_Path();
void Trace_Write(std::string_view line);
// Three lines: asterisks, the version line with the build number, asterisks.
void Trace_Banner();

// The exception handler: "Unhandled Exception - " and the text, "Stack Trace", then the stack.
void Trace_Exception(std::string_view what);
// The text of an exception in flight ("" when it is not a std::exception).
std::string ExceptionText(const std::exception_ptr& e);
// Sends exceptions that nothing catches to Trace_Exception before the process ends.
void Trace_InstallTerminateHandler();

}  // namespace brindle

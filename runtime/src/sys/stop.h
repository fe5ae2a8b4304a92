#pragma once
// Ending the run on an unrecoverable error. A stop never unwinds: the installed handler
// reports it on the stopping thread and ends the process with exit code 1.
#include <functional>
#include "runtime/src/sys/source_location.h"
#include <string>
#include <string_view>

namespace recomp {

// Must not return. The default handler prints the report and calls _exit(1); tests install one
// that throws.
using StopHandler = void (*)(const std::string& message, const std::source_location& where);

[[noreturn]] void stop(std::string message, std::source_location where = std::source_location::current());

// One line on standard output when RECOMP_TRACE is set: a mended fault's path or an ignored
// request, seen only when tracing.
void trace_note(std::string_view line);

// Work run once by stop() before the handler, such as flushing the game's own buffered files so
// a log keeps its last lines. Keyed by owner, which removes its entry before it goes away.
void add_stop_flush(const void* owner, std::function<void()> flush);
void remove_stop_flush(const void* owner);

// Returns the previous handler.
StopHandler set_stop_handler(StopHandler handler);

// Installs the report to standard error ("{program} stopped with an error: ...") and routes
// escaped C++ exceptions to stop().
void install_default_stop_handler(std::string program_name);

// The report text of the default handler, without the process exit.
std::string format_stop_report(const std::string& program, const std::string& message,
                               const std::source_location& where);

}  // namespace recomp

#pragma once
// Ending the run on an unrecoverable error. A stop never unwinds: the installed handler
// reports it on the stopping thread and ends the process with exit code 1.
#include <source_location>
#include <string>

namespace recomp {

// Must not return. The default handler prints the report and calls _exit(1); tests install one
// that throws.
using StopHandler = void (*)(const std::string& message, const std::source_location& where);

[[noreturn]] void stop(std::string message, std::source_location where = std::source_location::current());

// Returns the previous handler.
StopHandler set_stop_handler(StopHandler handler);

// Installs the report to standard error ("{program} stopped with an error: ...") and routes
// escaped C++ exceptions to stop().
void install_default_stop_handler(std::string program_name);

// The report text of the default handler, without the process exit.
std::string format_stop_report(const std::string& program, const std::string& message,
                               const std::source_location& where);

}  // namespace recomp

#pragma once
// The one way the runtime ends the process on purpose.

namespace recomp {

// Flushes standard output and standard error, then _exit(code): diagnostic lines on standard
// output are never lost, and other threads can't run static destructors meanwhile.
[[noreturn]] void end_process(int code);

}  // namespace recomp

#pragma once
// The automation script's step runner, called from every message fetch of the game.
#include <cstdint>

namespace recomp {

struct CpuContext;
struct RuntimeState;

// Runs every step that is due; returns when the steps are used up or a wait lies ahead.
void run_script_step(CpuContext& c);

// Puts run_script_step into the message fetch's script slot.
void install_script_step(RuntimeState& runtime);

// How a step ends the process (quit, a failed check). Tests install one that throws; the
// default is end_process. Returns the previous one.
using ScriptExit = void (*)(int code);
ScriptExit set_script_exit(ScriptExit exit);

// Forgets the pictures kept by "shot" and the profile start of this thread.
void reset_script_thread_state();

}  // namespace recomp

#pragma once
// The main window's queue lives with the window model.
#include "runtime/src/host/user32/window_state.h"

#include "engine/renderer/scene/tests/scene_guest.h"

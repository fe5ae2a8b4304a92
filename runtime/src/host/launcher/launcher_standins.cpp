// Stand-ins for the launcher window and its picture until they are built: no window opens, so
// the settings stay as start-up settled them.
#include "runtime/src/host/launcher/launcher.h"

namespace recomp {

LauncherResult launcher_loop(const GameDescription&, LauncherSettings&) { return LauncherResult::NoWindow; }

void launcher_picture(const GameDescription&, const LauncherSettings&) {}

}  // namespace recomp

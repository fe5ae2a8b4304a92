// The fixture every framework test stands on: each module's runtime and framework natives, the
// service stand-ins, and guest integer arithmetic that wraps.
#include "modules/framework/testing/module_guest.h"

#include <cstdint>
#include <limits>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"

namespace recomp::fw::testing {
namespace {

template <class P>
class ModuleGuestTest : public ::testing::Test {};
using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
TYPED_TEST_SUITE(ModuleGuestTest, Profiles);

TYPED_TEST(ModuleGuestTest, PrintAndErrorStandInsFormatThroughTheRuntime) {
  ModuleGuest<TypeParam> g;
  const uint32_t print = g.print_stub("developer");
  const uint32_t error = g.error_stub();
  g.template call_c(print, g.put_text("%s has %d"), g.put_text("list"), 3);
  EXPECT_EQ(g.printed, (std::vector<Printed>{{"developer", "list has 3"}}));
  try {
    g.template call_c(error, 1, g.put_text("bad index %d"), 7);
    ADD_FAILURE() << "the error stand-in returned";
  } catch (const Reported& r) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "bad index 7");
  }
}

// The stand-ins of a service table fill only the slots a test names.
TEST(ModuleGuest, ServiceSlotsHoldTheirStandInsAndNothingElse) {
  ModuleGuest<game::GameFw> g;
  const uint32_t s = g.print_service(1, "developer");
  EXPECT_EQ(r32(g.c, game::kEngineImports + 4), s);
  EXPECT_EQ(r32(g.c, game::kEngineImports + 8), 0u);
}

// Module code is built so that signed overflow wraps as the guest processor's does.
[[gnu::noinline]] int32_t add(int32_t a, int32_t b) { return a + b; }
TEST(ModuleGuest, SignedArithmeticWraps) {
  volatile int32_t top = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(add(top, 1), std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace recomp::fw::testing

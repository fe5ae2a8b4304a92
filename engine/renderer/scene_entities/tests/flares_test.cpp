// Lens flares: placing, projection, the cone and visibility tests, the element squares and the
// fading glare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <tuple>
#include <cstring>
#include <string>

#include "engine/data/supplied.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/scene/scene.h"
#include "engine/renderer/view/view.h"
#include "engine/renderer/world/walk.h"
#include "engine/renderer/scene_entities/flares.h"
#include "engine/renderer/scene_entities/lighting.h"
#include "engine/renderer/scene_entities/tests/shadow_guest.h"

namespace recomp::engine::testing {
namespace {


// Identity world and projection matrices, so a point's clip coordinates are its own; the viewer
// at the origin looking along +x; the flare at (0.5, 0.2, 0.1) with two elements.
struct FlareRun {
  ShadowGuest s;
  uint32_t flare = kSunFlare;
  float fraction = 1.0f;
  uint32_t surface_flags = 0;
  std::vector<std::vector<uint32_t>> traces;  // start, end of each trace

  FlareRun() {
    for (uint32_t k = 0; k < 4; ++k) {
      s.g.f32(kCurrentOrientation + Orientation::kModelMatrix + 20 * k, 1.0f);
      s.g.f32(kCurrentView + ViewRecord::kProjection + 20 * k, 1.0f);
    }
    s.g.f32(kViewAt + Orientation::kAxis, 1.0f);
    w32(s.c, kTimeAt, 5000);
    s.d.routine(service::kSetBatchColor, "SetBatchColor", 4);
    s.d.routine(service::kStartImmediateBatch, "StartBatch", 2);
    s.d.routine(service::kSetBatchTexCoords, "TexCoords", 2);
    s.d.routine(service::kAddBatchVertex2, "Vertex", 2);
    s.d.routine(service::kFlushBatchAsStrip, "Flush", 0);
    s.d.import(renderer_import::kSweepBoxThroughMap, [this](CpuContext& x) {
      traces.push_back({arg(x, 2), arg(x, 3)});
      s.g.f32(arg(x, 1) + FlareTrace::kFraction, fraction);
      w32(x, arg(x, 1) + FlareTrace::kSurfaceFlags, surface_flags);
      ret(x);
    });
    f(LensFlare::kConeCosine, 0.8f);
    f(LensFlare::kGlareIntensity, 0.5f);
    for (uint32_t k = 0; k < 4; ++k) f(LensFlare::kColor + 4 * k, k == 3 ? 0.5f : 1.0f);  // alpha scale 0.5
    element(0, 0.1f, 0.0f, 0x7100, 1.0f);
    element(1, 0.2f, 1.0f, 0x7200, 0.5f);
    w32(s.c, flare + LensFlare::kElementCount, 2);
    place(0.5f, 0.2f, 0.1f);
  }
  void f(uint32_t field, float v) { s.g.f32(flare + field, v); }
  float f(uint32_t field) { return load<float>(s.c, flare + field); }
  void element(uint32_t i, float size, float axis, uint32_t shader, float alpha) {
    const uint32_t at = flare + LensFlare::kElements + FlareElement::kSize * i;
    s.g.f32(at + FlareElement::kHalfSize, size);
    s.g.f32(at + FlareElement::kAxisPosition, axis);
    w32(s.c, at + FlareElement::kShader, shader);
    s.g.f32(at + FlareElement::kAlpha, alpha);
  }
  void place(float x, float y, float z) {
    const uint32_t p = s.g.alloc(12);
    s.g.f32(p, x), s.g.f32(p + 4, y), s.g.f32(p + 8, z);
    SetFlarePosition(s.c, flare, p);
  }
  void draw() { DrawFlare(s.c, flare); }
  std::vector<Call> of(const std::string& name) { return s.d.of(name); }
};

TEST(DrawFlare, ElementsRunFromThePointThroughTheCentreAndArmTheGlare) {
  FlareRun r;
  r.draw();
  ASSERT_EQ(r.traces.size(), 1u);
  EXPECT_EQ(r.traces[0][1], r.flare + LensFlare::kTraceTarget);
  const double cosine = r.f(LensFlare::kViewCosine);
  EXPECT_NEAR(cosine, 0.5 / std::sqrt(0.30), 1e-3);
  const double fade = (cosine - 0.8) / 0.2;
  const auto colors = r.of("SetBatchColor");
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(colors[0].args[3]), float(1.0 * 0.5 * fade));
  EXPECT_FLOAT_EQ(std::bit_cast<float>(colors[1].args[3]), float(0.5 * 0.5 * fade));
  EXPECT_EQ(r.of("StartBatch"), (std::vector<Call>{{"StartBatch", {0x7100, 0}}, {"StartBatch", {0x7200, 0}}}));
  // Axis position 0 is centred on the point (0.5, 0.2); 1 on the screen's centre.
  const auto v = r.of("Vertex");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].args, (std::vector<uint32_t>{fbits(0.5f - 0.1f), fbits(0.2f + 0.1f)}));
  EXPECT_EQ(v[3].args, (std::vector<uint32_t>{fbits(0.5f + 0.1f), fbits(0.2f - 0.1f)}));
  EXPECT_EQ(v[4].args, (std::vector<uint32_t>{fbits(-0.2f), fbits(0.2f)}));
  EXPECT_EQ(r.of("TexCoords")[2].args, (std::vector<uint32_t>{fbits(0.0f), fbits(1.0f)}));
  EXPECT_EQ(r.of("Flush").size(), 2u);
  EXPECT_EQ(r32(r.s.c, r.flare + LensFlare::kGlareActive), 1u);
  EXPECT_EQ(r32(r.s.c, r.flare + LensFlare::kLastVisibleTime), 5000u);
  EXPECT_FLOAT_EQ(r.f(LensFlare::kGlareAlpha), float(fade * fade * 0.5));
}

TEST(DrawFlare, ABlockWithoutElementsStillArmsTheGlare) {
  FlareRun r;
  w32(r.s.c, r.flare + LensFlare::kElementCount, 0);
  r.draw();
  EXPECT_TRUE(r.of("StartBatch").empty());
  EXPECT_EQ(r32(r.s.c, r.flare + LensFlare::kGlareActive), 1u);
}

TEST(DrawFlare, OnTheConeBorderNothingIsDrawn) {
  FlareRun r;
  r.draw();
  const float border = r.f(LensFlare::kViewCosine);
  FlareRun t;
  t.f(LensFlare::kConeCosine, border);
  t.draw();
  EXPECT_TRUE(t.traces.empty());
  EXPECT_TRUE(t.of("StartBatch").empty());
  EXPECT_EQ(r32(t.s.c, t.flare + LensFlare::kGlareActive), 0u);
}

TEST(DrawFlare, VisibilityByTraceAndPortalSurface) {
  struct Case {
    uint8_t portal;
    float fraction;
    uint32_t flags;
    bool drawn;
  };
  for (const Case& k : {Case{0, 1.0f, 0, true}, Case{0, 0.5f, 0, false}, Case{0, 0.5f, 4, false},
                        Case{1, 1.0f, 0, false}, Case{1, 0.5f, 4, true}, Case{1, 1.0f, 0x7b, false}}) {
    FlareRun r;
    w8(r.s.c, r.flare + LensFlare::kInPortalView, k.portal);
    r.fraction = k.fraction;
    r.surface_flags = k.flags;
    r.draw();
    EXPECT_EQ(r.of("StartBatch").size(), k.drawn ? 2u : 0u) << int(k.portal) << " " << k.fraction << " " << k.flags;
  }
}

TEST(ProjectFlare, OutsideTheClipVolumeFailsButStoresTheScreenPosition) {
  for (auto [z, inside] : {std::pair{0.1f, 1}, {1.0f, 0}, {-1.5f, 0}}) {
    FlareRun r;
    r.place(0.5f, 0.25f, z);
    EXPECT_EQ(ProjectFlare(r.s.c, r.flare), inside) << z;
    EXPECT_EQ(r.f(LensFlare::kScreenPosition), 0.5f);
    EXPECT_EQ(r.f(LensFlare::kScreenPosition + 4), 0.25f);
  }
  FlareRun r;
  r.place(2.0f, 0, 0);
  r.draw();
  EXPECT_TRUE(r.traces.empty());
}

TEST(SetFlarePosition, APortalPointIsTurnedIntoTheViewAndTracedAlongItsOwnDirection) {
  FlareRun r;
  w8(r.s.c, r.flare + LensFlare::kInPortalView, 1);
  const uint32_t view = kSceneDefinition;
  for (uint32_t k = 0; k < 3; ++k) {
    r.s.g.f32(view + SceneDefinition::kOrigin + 4 * k, float(10 * (k + 1)));  // (10, 20, 30)
    r.s.g.f32(view + SceneDefinition::kSkyOrigin + 4 * k, float(k + 1));    // (1, 2, 3)
  }
  // Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  r.s.g.f32(view + SceneDefinition::kSkyAxis + 4, 1.0f);
  r.s.g.f32(view + SceneDefinition::kSkyAxis + 12, -1.0f);
  r.s.g.f32(view + SceneDefinition::kSkyAxis + 32, 1.0f);
  r.place(4, 2, 7);  // d = (3, 0, 4)
  EXPECT_EQ(r.f(LensFlare::kPosition), 10.0f);
  EXPECT_EQ(r.f(LensFlare::kPosition + 4), 20.0f - 3.0f);
  EXPECT_EQ(r.f(LensFlare::kPosition + 8), 30.0f + 4.0f);
  EXPECT_FLOAT_EQ(r.f(LensFlare::kTraceTarget), float(10 + kFlareProbeDistance * 0.6));
  EXPECT_FLOAT_EQ(r.f(LensFlare::kTraceTarget + 4), 20.0f);
  EXPECT_FLOAT_EQ(r.f(LensFlare::kTraceTarget + 8), float(30 + kFlareProbeDistance * 0.8));
}

TEST(DrawFlareGlare, FadesLinearlyAndEnds) {
  struct Case {
    int32_t duration;
    int32_t elapsed;
    uint32_t shader;
    float alpha;  // < 0: nothing drawn
    uint32_t active_after;
  };
  for (const Case& k : {Case{100, 50, 0x7300, 0.25f, 1}, Case{100, 0, 0x7300, 0.5f, 1}, Case{100, 101, 0x7300, -1, 0},
                        Case{100, 100, 0x7300, -1, 0}, Case{0, 0, 0x7300, -1, 0}, Case{100, 50, 0, -1, 1}}) {
    FlareRun r;
    w32(r.s.c, r.flare + LensFlare::kGlareShader, k.shader);
    w32(r.s.c, r.flare + LensFlare::kGlareDuration, static_cast<uint32_t>(k.duration));
    w32(r.s.c, r.flare + LensFlare::kGlareActive, 1);
    w32(r.s.c, r.flare + LensFlare::kLastVisibleTime, static_cast<uint32_t>(5000 - k.elapsed));
    r.f(LensFlare::kGlareAlpha, 0.5f);
    DrawFlareGlare(r.s.c, r.flare);
    const auto colors = r.of("SetBatchColor");
    if (k.alpha < 0) {
      EXPECT_TRUE(colors.empty()) << k.duration << " " << k.elapsed;
    } else {
      ASSERT_EQ(colors.size(), 1u);
      EXPECT_EQ(std::bit_cast<float>(colors[0].args[3]), k.alpha);
      EXPECT_EQ(r.of("StartBatch"), (std::vector<Call>{{"StartBatch", {k.shader, 0}}}));
      EXPECT_EQ(r.of("Vertex").size(), 4u);
      EXPECT_TRUE(r.of("TexCoords").empty());
    }
    EXPECT_EQ(r32(r.s.c, r.flare + LensFlare::kGlareActive), k.active_after) << k.duration << " " << k.elapsed;
  }
}

// The corona decides on its own, after the flare: a flare outside its cone still gets its
// corona, centred on the projected point at the setting's half size, without fade.
TEST(DrawCoronaFlare, DrawnAfterTheFlareAndAlsoOutsideItsCone) {
  for (float cone : {0.8f, 0.99f}) {
    FlareRun r;
    r.flare = kCoronaFlare;
    r.f(LensFlare::kConeCosine, cone);
    for (uint32_t k = 0; k < 4; ++k) r.f(LensFlare::kColor + 4 * k, k == 3 ? 0.5f : 1.0f);
    r.element(0, 0.1f, 0.0f, 0x7100, 1.0f);
    w32(r.s.c, r.flare + LensFlare::kElementCount, 1);
    w32(r.s.c, r.flare + LensFlare::kCoronaShader, 0x7400);
    r.place(0.5f, 0.2f, 0.1f);
    w32(r.s.c, flare_setting_slot(r.s.c, FlareSetting::CoronaSize), r.s.d.variable(r.s.g.alloc(4), 0));
    r.s.g.f32(r32(r.s.c, flare_setting_slot(r.s.c, FlareSetting::CoronaSize)) + ConsoleVariable::kFloat, 0.25f);
    DrawCoronaFlare(r.s.c, r.flare);
    std::vector<Call> starts{{"StartBatch", {0x7100, 0}}, {"StartBatch", {0x7400, 0}}};
    if (cone > 0.9f) starts.erase(starts.begin());
    EXPECT_EQ(r.of("StartBatch"), starts) << cone;
    EXPECT_EQ(r.of("SetBatchColor").back().args[3], fbits(0.5f));
    EXPECT_EQ(r.of("Vertex").back().args, (std::vector<uint32_t>{fbits(0.75f), fbits(0.2f - 0.25f)}));
  }
}

TEST(SunFlarePoint, KeptInTheStateAndMarked) {
  FlareRun r;
  const uint32_t p = r.s.g.alloc(12);
  r.s.g.f32(p, 1.5f), r.s.g.f32(p + 4, -2.0f), r.s.g.f32(p + 8, 3.0f);
  SetSunFlarePoint(r.s.c, p);
  EXPECT_EQ(r8(r.s.c, kSunFlarePointSet), 1u);
  const uint32_t kept = scene_building_state(r.s.c) + SceneBuildingState::kSunFlarePoint;
  EXPECT_EQ(load<float>(r.s.c, kept + 4), -2.0f);
  EXPECT_EQ(load<float>(r.s.c, kept + 8), 3.0f);
  SetSunFlareInPortal(r.s.c);
  EXPECT_EQ(r8(r.s.c, kSunFlare + LensFlare::kInPortalView), 1u);
}

TEST(ResetDepthFlares, ClearsThePoolAndChainsItFromTheLastRecord) {
  FlareRun r;
  const uint32_t state = scene_building_state(r.s.c);
  w32(r.s.c, state + SceneBuildingState::kActiveDepthFlares, kDepthFlarePool);
  w32(r.s.c, kDepthFlarePool + 60 * 5 + DepthFlare::kIntensity, 0x3f800000);
  w32(r.s.c, kDepthFlarePool + 60 * 128, 0xabcd);  // past the pool: left alone
  r.s.g.call_c<void>(kResetDepthFlares.address);
  EXPECT_EQ(r32(r.s.c, state + SceneBuildingState::kActiveDepthFlares), 0u);
  EXPECT_EQ(r32(r.s.c, kDepthFlarePool + 60 * 5 + DepthFlare::kIntensity), 0u);
  EXPECT_EQ(r32(r.s.c, kDepthFlarePool + 60 * 128), 0xabcdu);
  uint32_t at = r32(r.s.c, state + SceneBuildingState::kFreeDepthFlares), count = 0;
  EXPECT_EQ(at, kDepthFlarePool + 60 * 127);
  for (; at != 0 && count < 200; at = r32(r.s.c, at)) ++count;
  EXPECT_EQ(count, 128u);
}

}  // namespace
}  // namespace recomp::engine::testing

namespace recomp::engine::testing {
namespace {

// The flare file as the test writes it; LoadFile hands out a copy, shaders are numbered by lookup.
struct FlareFile {
  FlareRun r;
  std::string text;
  bool present = true;
  std::vector<std::string> shaders;
  int frees = 0;

  FlareFile() {
    std::memcpy(guest_span(r.s.c, kSunFlareName, 4), "sun", 4);
    r.s.d.print_words = 2;
    r.s.g.stub_at(service::kLoadFile, [this](CpuContext& x) {
      if (!present) {
        w32(x, arg(x, 2), 0);
        x.eax = static_cast<uint32_t>(-1);
      } else {
        w32(x, arg(x, 2), r.s.g.put_text(text));
        x.eax = static_cast<uint32_t>(text.size());
      }
      ret(x);
    });
    r.s.g.stub_at(service::kFreeFile, [this](CpuContext& x) { ++frees, ret(x); });
    r.s.g.stub_at(service::kLookUpShader, [this](CpuContext& x) {
      shaders.emplace_back(reinterpret_cast<const char*>(guest_span(x, arg(x, 1), 1)));
      EXPECT_EQ(arg(x, 2), 0xffffffffu);
      x.eax = 0x9000 + static_cast<uint32_t>(shaders.size());
      ret(x);
    });
  }
  void load(const std::string& name) {
    r.s.g.call_this<void>(kLoadFlareDefinition.address, r.flare, r.s.g.put_text(name));
  }
  uint32_t word(uint32_t field) { return r32(r.s.c, r.flare + field); }
  std::vector<std::pair<Supplied, uint32_t>> printed() {
    std::vector<std::pair<Supplied, uint32_t>> out;
    for (const Print& p : r.s.d.prints) {
      EXPECT_EQ(p.level, 3);
      for (uint32_t k = 0; k < kSuppliedCount; ++k)
        if (supplied(r.s.c, static_cast<Supplied>(k)) == p.format) out.push_back({static_cast<Supplied>(k), p.args[0]});
    }
    return out;
  }
};

TEST(LoadFlareDefinition, ReadsTheNamedBlock) {
  FlareFile f;
  f.text = "flare other\n{\n element 9 9 x\n}\nflare SUN\n{\n cone 0.5\n element 0.1 0.2 a 0.5\n element 0.3\n"
           " element 0.4 -1 b\n glareShader g\n glareDuration 40\n}\n";
  f.load("sun");
  EXPECT_EQ(f.word(LensFlare::kLoaded), 1u);
  EXPECT_EQ(f.r.f(LensFlare::kConeCosine), 0.5f);
  EXPECT_EQ(f.r.f(LensFlare::kGlareIntensity), 0.7f);
  ASSERT_EQ(f.word(LensFlare::kElementCount), 2u);
  EXPECT_EQ(f.shaders, (std::vector<std::string>{"a", "b", "g"}));
  const uint32_t e0 = LensFlare::kElements, e1 = e0 + FlareElement::kSize;
  EXPECT_EQ(f.r.f(e0 + FlareElement::kHalfSize), 0.1f);
  EXPECT_EQ(f.r.f(e0 + FlareElement::kAxisPosition), 0.2f);
  EXPECT_EQ(f.r.f(e0 + FlareElement::kAlpha), 0.5f);
  EXPECT_EQ(f.word(e0 + FlareElement::kShader), 0x9001u);
  EXPECT_EQ(f.r.f(e1 + FlareElement::kAxisPosition), -1.0f);
  EXPECT_EQ(f.r.f(e1 + FlareElement::kAlpha), 1.0f);  // no alpha given
  EXPECT_EQ(f.word(LensFlare::kGlareShader), 0x9003u);
  EXPECT_EQ(f.word(LensFlare::kGlareDuration), 40u);
  EXPECT_EQ(f.word(LensFlare::kLastVisibleTime), 5000u - 40u);
  EXPECT_EQ(f.printed(), (std::vector<std::pair<Supplied, uint32_t>>{{Supplied::FlareElementMissing, 1}}));
  EXPECT_EQ(f.frees, 1);
}

TEST(LoadFlareDefinition, FailuresAndMissingValues) {
  {
    FlareFile f;
    f.present = false;
    f.load("sun");
    EXPECT_EQ(f.word(LensFlare::kLoaded), 0u);
    ASSERT_EQ(f.printed().size(), 1u);
    EXPECT_EQ(f.printed()[0].first, Supplied::FlareFileMissing);
    EXPECT_EQ(f.frees, 0);
  }
  {
    FlareFile f;  // the name must share the keyword's line
    f.text = "flare\nsun\n{\n element 1 0 a\n}\n";
    w32(f.r.s.c, f.r.flare + LensFlare::kLoaded, 1);
    f.load("sun");
    EXPECT_EQ(f.word(LensFlare::kLoaded), 0u);
    EXPECT_EQ(f.printed()[0].first, Supplied::FlareNotFound);
    EXPECT_EQ(f.frees, 1);
  }
  {
    FlareFile f;  // values on the next line are not values; a block without elements still loads
    f.text = "flare sun {\n cone\n 0.3\n glareDuration\n";
    f.load("sun");
    EXPECT_EQ(f.word(LensFlare::kLoaded), 1u);
    EXPECT_EQ(f.r.f(LensFlare::kConeCosine), 0.8f);
    const auto printed = f.printed();
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[0].first, Supplied::FlareValueMissing);
    EXPECT_EQ(printed[1].first, Supplied::FlareValueMissing);
    EXPECT_EQ(printed[2].first, Supplied::FlareUnterminated);
    EXPECT_EQ(printed[3].first, Supplied::FlareNoElements);
    EXPECT_EQ(printed[4].first, Supplied::FlareNoGlare);
  }
}

TEST(LoadFlareDefinition, ElementLinesPastTwentyAreIgnoredWithOneMessage) {
  FlareFile f;
  f.text = "flare entity\n{\n";
  for (int k = 0; k < 22; ++k) f.text += " element 0.1 " + std::to_string(k) + " s\n";
  f.text += " glareDuration 7\n}\n";
  const uint32_t past = f.r.flare + LensFlare::kElements + 20 * FlareElement::kSize;  // the glare shader
  f.load("entity");
  EXPECT_EQ(f.word(LensFlare::kElementCount), 20u);
  EXPECT_EQ(f.shaders.size(), 20u);
  EXPECT_EQ(r32(f.r.s.c, past), 0u);
  EXPECT_EQ(f.word(LensFlare::kGlareDuration), 7u);
  EXPECT_EQ(f.r.f(LensFlare::kElements + 19 * FlareElement::kSize + FlareElement::kAxisPosition), 19.0f);
  EXPECT_EQ(f.printed(), (std::vector<std::pair<Supplied, uint32_t>>{
                             {Supplied::FlareTooManyElements, f.r.s.d.prints[0].args[0]}}));
}

}  // namespace
}  // namespace recomp::engine::testing

namespace recomp::engine::testing {
namespace {

inline constexpr uint32_t kSceneAt = kBackEndStateRecord + BackEndState::kViewDefinition;

// The three flare objects loaded, each with one element of its own shader; a scene of entities
// and lights whose points all project inside the view and are clear of the map.
struct PassRun {
  FlareRun r;
  uint32_t entities = r.s.g.alloc(SceneEntity::kSize * 4), lights = r.s.g.alloc(SceneLight::kSize * 4);
  std::vector<std::string> settings;  // SetConsoleVariable's texts

  PassRun() {
    for (auto [flare, shader] : {std::pair{kSunFlare, 0x7100u}, {kEntityFlare, 0x7200u}, {kCoronaFlare, 0x7300u}}) {
      r.flare = flare;
      r.f(LensFlare::kConeCosine, 0.8f);
      for (uint32_t k = 0; k < 4; ++k) r.f(LensFlare::kColor + 4 * k, 1.0f);
      r.element(0, 0.1f, 0.0f, shader, 1.0f);
      w32(r.s.c, flare + LensFlare::kElementCount, 1);
      w32(r.s.c, flare + LensFlare::kLoaded, 1);
    }
    w32(r.s.c, kCoronaFlare + LensFlare::kCoronaShader, 0x7400);
    std::memcpy(guest_span(r.s.c, kFlarePointFormat, 9), "%f %f %f", 9);
    w32(r.s.c, kSceneAt + SceneDefinition::kEntities, entities);
    w32(r.s.c, kSceneAt + SceneDefinition::kLights, lights);
    for (auto [cell, name, words] : std::initializer_list<std::tuple<uint32_t, const char*, uint32_t>>{
             {kGlPushMatrixCell, "glPushMatrix", 0}, {kGlPopMatrixCell, "glPopMatrix", 0},
             {kGlMatrixModeCell, "glMatrixMode", 1}, {kGlOrthoCell, "glOrtho", 12}})
      r.s.d.stdcall(cell, name, words);
    r.s.d.routine(kSetupWorldOrientation.address, "SetupWorldOrientation", 0);
    r.s.g.stub_at(service::kSetConsoleVariable, [this](CpuContext& x) {
      settings.emplace_back(reinterpret_cast<const char*>(guest_span(x, arg(x, 2), 1)));
      ret(x);
    });
  }
  void entity(uint32_t i, uint32_t flags) {
    const uint32_t at = entities + SceneEntity::kSize * i;
    w32(r.s.c, at + SceneEntity::kFlags, flags);
    r.s.g.f32(at + SceneEntity::kOrigin, 0.5f), r.s.g.f32(at + SceneEntity::kOrigin + 4, 0.2f);
    w32(r.s.c, at + SceneEntity::kColor, 0xff000033);  // red 0x33
    w32(r.s.c, kSceneAt + SceneDefinition::kEntityCount, i + 1);
  }
  void light(uint32_t i, uint32_t flags) {
    const uint32_t at = lights + SceneLight::kSize * i;
    w32(r.s.c, at + SceneLight::kWord, flags);
    r.s.g.f32(at + SceneLight::kOrigin, 0.5f), r.s.g.f32(at + SceneLight::kOrigin + 4, -0.2f);
    w32(r.s.c, kSceneAt + SceneDefinition::kLightCount, i + 1);
  }
  uint32_t setting(FlareSetting s, int32_t value, const std::string& text = "", const std::string& fallback = "") {
    const uint32_t variable = r.s.d.variable(flare_setting_slot(r.s.c, s), value, text);
    w32(r.s.c, variable + ConsoleVariable::kName, r.s.g.put_text("setting"));
    w32(r.s.c, variable + ConsoleVariable::kDefaultText, r.s.g.put_text(fallback.empty() ? text : fallback));
    return variable;
  }
  std::vector<uint32_t> shaders() {
    std::vector<uint32_t> out;
    for (const Call& call : r.of("StartBatch")) out.push_back(call.args[0]);
    return out;
  }
  void run() { r.s.g.call_c<void>(kDrawSceneFlares.address); }
};

TEST(DrawSceneFlares, EntityAndLightMarksInOrder) {
  PassRun p;
  p.entity(0, 0x108);
  p.entity(1, 0x4108);
  p.entity(2, 0x8);
  p.light(0, 0x1);
  p.light(1, 0x4);  // only bits above 0x2
  p.light(2, 0x2);
  p.run();
  EXPECT_EQ(p.shaders(), (std::vector<uint32_t>{0x7300, 0x7400, 0x7200, 0x7200, 0x7300, 0x7400, 0x7300, 0x7400}));
  // The corona takes the entity's colour bytes, then the light's colour.
  EXPECT_EQ(p.r.of("SetBatchColor")[0].args[0], fbits(float(0x33 * (1.0 / 255))));
  EXPECT_EQ(r32(p.r.s.c, TessellationBuffer::at(TessellationBuffer::kGlobalFogOff)), 0u);
  EXPECT_EQ(p.r.of("glOrtho").size(), 1u);
  EXPECT_EQ(p.r.s.d.names().back(), "glPopMatrix");
}

TEST(DrawSceneFlares, ASunFlareWithoutElementsOrInThePortalPassDisablesEverything) {
  for (int k = 0; k < 3; ++k) {
    PassRun p;
    p.entity(0, 0x108);
    if (k == 0) w32(p.r.s.c, kSunFlare + LensFlare::kElementCount, 0);
    if (k == 1) w32(p.r.s.c, kSunFlare + LensFlare::kLoaded, 0);
    if (k == 2) w32(p.r.s.c, kPortalCameraPass, 1);
    p.run();
    EXPECT_TRUE(p.r.s.d.calls.empty()) << k;
  }
}

TEST(DrawSceneFlares, SunFlareAtTheLevelPointOrAtTheTypedOne) {
  {
    PassRun p;  // the setting at its default and no level point: no sun flare
    p.setting(FlareSetting::SunPosition, 0, "0 0 0");
    p.run();
    EXPECT_TRUE(p.shaders().empty());
  }
  {
    PassRun p;
    const uint32_t point = p.r.s.g.alloc(12);
    p.r.s.g.f32(point, 0.5f), p.r.s.g.f32(point + 4, 0.1f);
    SetSunFlarePoint(p.r.s.c, point);
    p.run();
    EXPECT_EQ(p.shaders(), std::vector<uint32_t>{0x7100});
    EXPECT_EQ(p.r.f(LensFlare::kPosition + 4), 0.0f);  // r.flare is the corona: untouched
    EXPECT_EQ(load<float>(p.r.s.c, kSunFlare + LensFlare::kPosition + 4), 0.1f);
  }
  {
    PassRun p;
    p.setting(FlareSetting::SunPosition, 0, "0.5 0.3 0", "0 0 0");
    p.run();
    EXPECT_EQ(p.shaders(), std::vector<uint32_t>{0x7100});
    EXPECT_EQ(load<float>(p.r.s.c, kSunFlare + LensFlare::kPosition + 4), 0.3f);
  }
}

TEST(DrawSceneFlares, PlacementWritesTheAimedPointAndSuppressesTheGlare) {
  PassRun p;
  p.setting(FlareSetting::Placement, 1);
  p.setting(FlareSetting::SunPosition, 0, "0 0 0");
  w32(p.r.s.c, kSunFlare + LensFlare::kGlareShader, 0x7600);
  w32(p.r.s.c, kSunFlare + LensFlare::kGlareDuration, 1000);
  w32(p.r.s.c, kSunFlare + LensFlare::kGlareActive, 1);
  w32(p.r.s.c, kSunFlare + LensFlare::kLastVisibleTime, 4990);
  p.r.s.g.f32(kSunFlare + LensFlare::kGlareAlpha, 1.0f);
  // The trace hits nothing: its end is the probe's far end along +x.
  p.r.s.d.import(renderer_import::kSweepBoxThroughMap, [&p](CpuContext& x) {
    p.r.s.g.f32(arg(x, 1) + FlareTrace::kFraction, 1.0f);
    for (uint32_t k = 0; k < 3; ++k) w32(x, arg(x, 1) + FlareTrace::kEnd + 4 * k, r32(x, arg(x, 3) + 4 * k));
    ret(x);
  });
  p.run();
  ASSERT_EQ(p.settings.size(), 1u);
  float q[3] = {};
  ASSERT_EQ(std::sscanf(p.settings[0].c_str(), "%f %f %f", &q[0], &q[1], &q[2]), 3);
  EXPECT_FLOAT_EQ(q[0], float(kFlareProbeDistance - kFlarePullBack));
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_TRUE(p.shaders().empty());  // no glare while placing

  PassRun glare;  // the same glare without placement is drawn
  w32(glare.r.s.c, kSunFlare + LensFlare::kGlareShader, 0x7600);
  w32(glare.r.s.c, kSunFlare + LensFlare::kGlareDuration, 1000);
  w32(glare.r.s.c, kSunFlare + LensFlare::kGlareActive, 1);
  w32(glare.r.s.c, kSunFlare + LensFlare::kLastVisibleTime, 4990);
  glare.r.s.g.f32(kSunFlare + LensFlare::kGlareAlpha, 1.0f);
  glare.run();
  EXPECT_EQ(glare.shaders(), std::vector<uint32_t>{0x7600});
}

TEST(LoadSceneFlares, LoadsTheThreeObjectsAndForgetsTheSunPoint) {
  FlareRun r;
  w8(r.s.c, kSunFlarePointSet, 1);
  r.s.g.stub_at(service::kLoadOverlayObject, [&r](CpuContext& x) {
    r.s.d.calls.push_back({"Load", {x.ecx, arg(x, 1)}});
    ret(x, 4);
  });
  r.s.g.stub_at(kLoadShadedOverlayObject.address, [&r](CpuContext& x) {
    r.s.d.calls.push_back({"LoadShaded", {x.ecx, arg(x, 1)}});
    ret(x, 4);
  });
  r.s.g.call_c<void>(kLoadSceneFlares.address);
  EXPECT_EQ(r8(r.s.c, kSunFlarePointSet), 0u);
  EXPECT_EQ(r.s.d.calls, (std::vector<Call>{{"Load", {kSunFlare, kSunFlareName}},
                                            {"Load", {kEntityFlare, kEntityFlareName}},
                                            {"LoadShaded", {kCoronaFlare, kCoronaFlareName}}}));
}

}  // namespace
}  // namespace recomp::engine::testing

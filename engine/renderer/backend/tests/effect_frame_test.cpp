// The effect textures' frame: the time step, the element pass, the filters, the upload, and the
// particles' emission and motion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/renderer/backend/tests/effect_guest.h"

namespace recomp::engine::testing::effect_tests {
namespace {

using E = EffectElement;
using P = EffectParticle;
using T = EffectTexture;
using Pixels = std::vector<std::pair<int32_t, int32_t>>;

void update(EffectGuest& t, int32_t time = 0) { t.g.call_c(kUpdateEffectTextures.address, time); }
void update_elements(EffectGuest& t, uint32_t texture) { t.g.call_this(kUpdateEffectElements.address, texture); }
void filter(EffectGuest& t, uint32_t texture) { t.g.call_this(kFilterEffectPixels.address, texture); }

// ---- the time step and the upload ----

TEST(EffectFrame, TimeStepAndOneUploadPerTextureInOrder) {
  EffectGuest t;
  w32(t.c, kSceneTime, 500);
  w32(t.c, kEffectLastTime, 200);
  update(t, 2500);
  EXPECT_FLOAT_EQ(load<float>(t.c, kShaderTime), 2.5f);
  EXPECT_EQ(t.word(kEffectFrameDelta), 300u);
  EXPECT_EQ(t.word(kEffectLastTime), 500u);
  EXPECT_TRUE(t.calls.empty());

  const uint32_t a = t.texture(3, 2, "fx/a.fxt"), b = t.texture(4, 3, "fx/b.fxt");
  t.image(a, 0x500);
  t.image(b, 0x501);
  update(t);
  EXPECT_EQ(t.word(kEffectFrameDelta), 0u);
  const uint32_t rgba = 0x1908, bytes = 0x1401;
  EXPECT_EQ(t.calls, (std::vector<Call>{{"glBindTexture", {0xde1, 0x500}},
                                        {"glTexImage2D", {0xde1, 0, 3, 3, 2, 0, rgba, bytes, t.word(a + T::kPixels)}},
                                        {"glBindTexture", {0xde1, 0x501}},
                                        {"glTexImage2D", {0xde1, 0, 3, 4, 3, 0, rgba, bytes, t.word(b + T::kPixels)}}}));
}

TEST(EffectFrame, AListShrinkingUnderTheLoopIsABadIndex) {
  EffectGuest t;
  for (const char* name : {"fx/a.fxt", "fx/b.fxt"}) t.image(t.texture(2, 2, name), 0x600);
  t.stdcall(kGlBindTextureCell, "glBindTexture", 2, [](CpuContext& cx) {
    w32(cx, kEffectTextureList + 4, 0);
    return 0u;
  });
  const Reported r = t.g.report_of([&] { update(t); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.text, "bad index");
}

TEST(EffectFrame, TexturesWithoutTheirImageAreFilteredButNotUploaded) {
  EffectGuest t;
  const uint32_t never = t.texture(3, 3, "fx/never.FXT");  // never attached
  const uint32_t released = t.texture(3, 3, "fx/gone.fxt");
  const uint32_t image = t.image(released, 0x700);
  t.g.text(image + ImageRecord::kName, "textures/other");  // the record now holds another picture
  t.set_pixel(never, 0, 0, 0xff);
  const std::string trace = t.g.trace_of([&] { update(t); });
  EXPECT_TRUE(t.calls.empty());
  EXPECT_EQ(t.pixel(never, 0, 0), 0u);
  EXPECT_NE(trace.find("without an image"), std::string::npos);
  EXPECT_NE(trace.find("another name"), std::string::npos);

  // An image of that name attached again uploads once more.
  t.g.text(image + ImageRecord::kName, "fx/gone.fxt");
  t.g.call_c(kAttachEffectTextureImage.address, t.g.put_text("fx/gone.fxt"), image);
  update(t);
  EXPECT_EQ(t.names(), (std::vector<std::string>{"glBindTexture", "glTexImage2D"}));
}

// ---- the element pass ----

uint32_t point(EffectGuest& t, uint32_t texture, float x, float y, uint32_t color) {
  const uint32_t e = t.element(texture);
  t.vec(e + E::kOrigin, x, y);
  w32(t.c, e + E::kStartColor, color);
  return e;
}

// A particle of element e whose next drawn position is path.
uint32_t particle(EffectGuest& t, uint32_t e, float x, float y, float death = 100, uint32_t color = 0x123456) {
  const uint32_t p = t.zeroed(P::kSize);
  recomp::call_this<uint32_t, kConstructParticle>(
      t.c, p, effect::vec_arg({x, y, 0}), effect::vec_arg({0, 0, 0}), effect::vec_arg({0, 0, 0}), color, color, 0.0f,
      0u, 0.0f, 0.0f, death, 0.0f, effect::vec_arg({x, y, 0}), 0u, int32_t{0}, int32_t{0});
  effect::append_pointer(t.c, e + E::kParticles, p);
  return p;
}

TEST(EffectElements, HaltStopsTheLaterElementsButNotTheUpload) {
  EffectGuest t;
  const uint32_t texture = t.texture(4, 4);
  t.image(texture, 0x800);
  point(t, texture, 1, 1, 0xaa);
  w32(t.c, t.element(texture) + E::kHalt, 1);
  const uint32_t later = point(t, texture, 2, 2, 0xbb);
  const uint32_t p = particle(t, later, 2, 1);
  t.vec(p + P::kVelocity, 1, 0);
  w32(t.c, kSceneTime, 1000);
  update(t);
  EXPECT_EQ(t.lit(texture), (Pixels{{1, 1}}));
  EXPECT_EQ(t.fl(p + P::kPath), 2.0f);  // its particle did not move either
  EXPECT_EQ(t.names(), (std::vector<std::string>{"glBindTexture", "glTexImage2D"}));
}

TEST(EffectElements, NothingIsWrittenOutsideThePicture) {
  EffectGuest t;
  const uint32_t texture = t.texture(4, 4);
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{5, 1}, {-1, 1}, {1, -1}, {1, 4}, {4, 0}})
    point(t, texture, x, y, 0xcc);
  const std::string trace = t.g.trace_of([&] { update_elements(t, texture); });
  EXPECT_TRUE(t.lit(texture).empty());
  EXPECT_NE(trace.find("outside the picture"), std::string::npos);

  // An empty picture: its point and its border write nothing around the buffer.
  EffectGuest u;
  const uint32_t empty = u.texture(0, 0);
  const uint32_t guard = u.zeroed(12);
  for (uint32_t i = 0; i < 12; i += 4) w32(u.c, guard + i, 0xabababab);
  w32(u.c, empty + T::kPixels, guard + 4);
  point(u, empty, 0, 0, 0xcc);
  w32(u.c, empty + T::kFade, 1);
  const std::string empty_trace = u.g.trace_of([&] { update(u); });
  for (uint32_t i = 0; i < 12; i += 4) EXPECT_EQ(u.word(guard + i), 0xababababu) << i;
  EXPECT_NE(empty_trace.find("FilterEffectPixels"), std::string::npos);
}

TEST(EffectElements, BoltsFromTheElement) {
  struct Case {
    const char* what;
    int32_t length_min, length_max;
    float angle, speed;
    int32_t depth;
    Pixels lit;
    int32_t draws;
  };
  const Case cases[] = {
      {"first length 0: no bolt", 0, 1, 0, 1, 0, {}, 1},
      {"speed 0: one point", 5, 5, 0, 0, 2, {{1, 2}}, 7},
      {"angle 0: to the right", 4, 4, 0, 3, 0, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}, 4},
      {"angle 90: upward, clipped", 4, 4, 90, 3, 0, {{1, 0}, {1, 1}, {1, 2}}, 4},
  };
  for (const Case& k : cases) {
    EffectGuest t;
    const uint32_t texture = t.texture(8, 4);
    const uint32_t e = point(t, texture, 1, 2, 0xdd);
    w32(t.c, e + E::kBolt, 1);
    w32(t.c, e + E::kBoltLengthMin, static_cast<uint32_t>(k.length_min));
    w32(t.c, e + E::kBoltLengthMax, static_cast<uint32_t>(k.length_max));
    w32(t.c, e + E::kBoltDepth, static_cast<uint32_t>(k.depth));
    t.f(e + E::kAngle, k.angle);
    t.f(e + E::kSpeedMin, k.speed);
    t.f(e + E::kSpeedMax, k.speed);
    t.seed(3);
    update_elements(t, texture);
    EXPECT_EQ(t.lit(texture), k.lit) << k.what;
    EXPECT_EQ(t.next_draw(), t.draw_after(3, k.draws)) << k.what;
  }
}

// ---- filters ----

struct FilterCase {
  const char* what;
  int32_t w, h;
  uint32_t fade, fade_amount, blur, blur_amount;
  std::vector<uint32_t> before, after;  // row by row
};

TEST(EffectFilters, FadeBlurAndBorder) {
  const uint32_t A = 0xff000000;  // an alpha byte the filters drop
  const FilterCase cases[] = {
      {"fade wins over blur", 4, 3, 1, 16, 1, 0,
       {1, 2, 3, 4, 5, A | 0x102030, 0, 8, 9, 10, 11, 12},
       {0, 0, 0, 0, 0, 0x1020, 0, 0, 0, 0, 0, 0}},
      {"blur in place, left neighbour already blurred", 5, 3, 0, 0, 1, 1,
       {0, 0, 0, 0, 0, 40, A | 80, 0, 120, 60, 0, 8, 16, 4, 0},
       {0, 0, 0, 0, 0, 0, 31, 40, 55, 0, 0, 0, 0, 0, 0}},
      {"a blurred 0 keeps the pixel", 4, 3, 0, 0, 1, 200,
       {0, 0, 0, 0, 7, A | 9, A | 8, 7, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, A | 9, A | 8, 0, 0, 0, 0, 0}},
      {"two by two: only the border", 2, 2, 1, 0, 0, 0, {5, 6, 7, 8}, {0, 0, 0, 0}},
      {"one by three: only the border", 1, 3, 0, 0, 1, 0, {5, 6, 7}, {0, 0, 0}},
  };
  for (const FilterCase& k : cases) {
    EffectGuest t;
    const uint32_t texture = t.texture(k.w, k.h);
    t.g.words(texture + T::kBlur, {k.blur, k.fade, k.fade_amount, k.blur_amount});
    for (int32_t i = 0; i < k.w * k.h; ++i) t.set_pixel(texture, i % k.w, i / k.w, k.before[static_cast<size_t>(i)]);
    filter(t, texture);
    std::vector<uint32_t> after;
    for (int32_t i = 0; i < k.w * k.h; ++i) after.push_back(t.pixel(texture, i % k.w, i / k.w));
    EXPECT_EQ(after, k.after) << k.what;
  }
}

// ---- particles ----

TEST(EffectParticles, WholeIntervalsEmitLessOneOnAnExactMultiple) {
  struct Case {
    float interval, now;
    int32_t emitted;
    float last_emit;
  };
  const Case cases[] = {
      {0.25f, 1.25f, 0, 1.0f}, {0.25f, 1.5f, 1, 1.5f}, {0.25f, 1.625f, 2, 1.625f}, {0.0f, 3.0f, 0, 3.0f},
      {-0.25f, 3.0f, 0, 3.0f}};  // a negative interval would never be used up
  for (const Case& k : cases) {
    EffectGuest t;
    const uint32_t e = t.element(t.texture(8, 8));
    t.f(e + E::kIntervalMin, k.interval);
    t.f(e + E::kIntervalMax, k.interval);
    t.f(e + E::kLastEmitTime, 1.0f);
    recomp::call_this<void, kEmitParticles>(t.c, e, k.now);
    EXPECT_EQ(t.particles_of(e), k.emitted) << k.now;
    EXPECT_EQ(t.fl(e + E::kLastEmitTime), k.last_emit) << k.now;
  }
}

TEST(EffectParticles, ANewParticleIsDrawnAtTheOriginInItsStartColourWithoutAlpha) {
  EffectGuest t;
  const uint32_t texture = t.texture(8, 4);
  const uint32_t e = point(t, texture, 2, 1, 0xff0000ffu);
  w32(t.c, e + E::kEmitter, 1);
  w32(t.c, e + E::kEndColor, 0x00ff00);
  t.f(e + E::kIntervalMin, 0.25f);
  t.f(e + E::kIntervalMax, 0.25f);
  t.g.words(e + E::kLifeMin, {0x40000000, 0x40000000});  // 2.0
  t.f(e + E::kSpeedMin, 5);
  t.f(e + E::kSpeedMax, 5);
  w32(t.c, kSceneTime, 500);
  w32(t.c, kEffectFrameDelta, 100);
  update_elements(t, texture);
  ASSERT_EQ(t.particles_of(e), 1);
  const uint32_t p = t.particle_of(e, 1);
  EXPECT_EQ(t.lit(texture), (Pixels{{2, 1}}));
  EXPECT_EQ(t.pixel(texture, 2, 1), 0x0000ffu);
  EXPECT_EQ(t.fl(p + P::kBirthTime), 0.5f);
  EXPECT_EQ(t.fl(p + P::kDeathTime), 2.5f);
  EXPECT_EQ(t.fl(p + P::kWanderSpeed), 5.0f);
  EXPECT_FLOAT_EQ(t.fl(p + P::kPath), 2.5f);  // 5 pixels a second for 0.1 s to the right
}

TEST(EffectParticles, LeavingThePictureOrOutlivingRemoves) {
  EffectGuest t;
  const uint32_t texture = t.texture(4, 3);
  const uint32_t e = t.element(texture);
  w32(t.c, e + E::kEmitter, 1);  // a zero interval: it emits nothing
  w32(t.c, kSceneTime, 2000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  particle(t, e, 4, 1);                // x at the width
  const uint32_t kept = particle(t, e, 0, 0, 100, 0x11);
  particle(t, e, 1, 3);                // y at the height
  particle(t, e, 1, 1, 1.5f);          // dead before 2.0
  particle(t, e, nan, 1);
  const uint32_t last = particle(t, e, 3.9f, 2.9f, 100, 0x22);
  update_elements(t, texture);
  ASSERT_EQ(t.particles_of(e), 2);
  EXPECT_EQ(t.particle_of(e, 1), kept);
  EXPECT_EQ(t.particle_of(e, 2), last);
  EXPECT_EQ(t.lit(texture), (Pixels{{0, 0}, {3, 2}}));
  EXPECT_EQ(t.pixel(texture, 3, 2), 0x22u);
}

TEST(EffectParticles, StepMovesColoursAndWobbles) {
  EffectGuest t;
  const uint32_t e = t.element(t.texture(8, 8));
  const uint32_t p = particle(t, e, 1, 1);
  t.vec(p + P::kVelocity, 2, 0);
  t.vec(p + P::kAcceleration, 0, 8);
  t.g.words(p + P::kStartRgb, {200, 0, 10, 100, 0, 10});  // start, then end
  t.g.words(p + P::kColorDelta, {static_cast<uint32_t>(-100), 0, 0});
  t.f(p + P::kBirthTime, 0);
  t.f(p + P::kDeathTime, 2);
  t.f(p + P::kLifetime, 2);
  w32(t.c, kEffectFrameDelta, 500);
  recomp::call_this<void, kUpdateParticle>(t.c, p, 1.0f);
  EXPECT_EQ(std::vector<float>({t.fl(p + P::kPosition), t.fl(p + P::kPosition + 4), t.fl(p + P::kPath),
                                t.fl(p + P::kPath + 4), t.fl(p + P::kVelocity), t.fl(p + P::kVelocity + 4)}),
            (std::vector<float>{1, 1, 2, 2, 2, 4}));
  EXPECT_EQ(t.word(p + P::kColor), 150u | 10u << 16);

  // Wobble along the side direction: (amplitude + phase) x sin(now + phase).
  w32(t.c, p + P::kWobble, 1);
  t.vec(p + P::kSide, 0, 1);
  t.f(p + P::kWobbleAmplitude, 2);
  t.f(p + P::kWobblePhase, 0.5f);
  recomp::call_this<void, kUpdateParticle>(t.c, p, 1.0f);
  EXPECT_FLOAT_EQ(t.fl(p + P::kPosition), 2.0f);
  EXPECT_FLOAT_EQ(t.fl(p + P::kPosition + 4), static_cast<float>(2.0 + 2.5 * std::sin(1.5)));

  // No lifetime: the end colour.
  t.f(p + P::kLifetime, 0);
  const std::string trace = t.g.trace_of([&] { recomp::call_this<void, kUpdateParticle>(t.c, p, 1.0f); });
  EXPECT_EQ(t.word(p + P::kColor), 100u | 10u << 16);
  EXPECT_NE(trace.find("lifetime"), std::string::npos);
}

TEST(EffectParticles, WanderPullsHomeAndOddsOfZeroReaimEveryTime) {
  EffectGuest t;
  const uint32_t e = t.element(t.texture(8, 8));
  const uint32_t p = particle(t, e, 0, 0);
  t.g.words(p + P::kWander, {1, 1000000, 3});  // wander, odds, attraction
  t.vec(p + P::kHome, 5, 5, 5);
  t.vec(p + P::kPosition, 4, 5, 6);
  t.seed(1);  // the first draw is not 0: no re-aim
  recomp::call_this<void, kUpdateParticle>(t.c, p, 0.0f);
  // Below home pulls up; on it or above pushes down.
  EXPECT_EQ(std::vector<float>({t.fl(p + P::kVelocity), t.fl(p + P::kVelocity + 4), t.fl(p + P::kVelocity + 8)}),
            (std::vector<float>{3, -3, -3}));

  t.g.f32(kRandomPhaseScale, 0.0f);  // every re-aim draws 0: 2 x (0 - 0.5) x speed
  t.g.words(p + P::kWanderOdds, {0, 0});
  t.f(p + P::kWanderSpeed, 2);
  const std::string trace = t.g.trace_of([&] { recomp::call_this<void, kUpdateParticle>(t.c, p, 0.0f); });
  EXPECT_EQ(std::vector<float>({t.fl(p + P::kVelocity), t.fl(p + P::kVelocity + 4), t.fl(p + P::kVelocity + 8)}),
            (std::vector<float>{-2, -2, -2}));
  EXPECT_NE(trace.find("odds"), std::string::npos);
}

TEST(EffectParticles, ConstructionSideAndColours) {
  EffectGuest t;
  t.g.f32(kRandomPhaseScale, 0.0f);  // the phase draw gives -amplitude
  const uint32_t p = t.zeroed(P::kSize);
  recomp::call_this<uint32_t, kConstructParticle>(
      t.c, p, effect::vec_arg({1, 2, 3}), effect::vec_arg({3, 4, 0}), effect::vec_arg({0, 1, 0}), 0xff102030u,
      0x302010u, 0.0f, 1u, 1.5f, 2.0f, 5.0f, 7.0f, effect::vec_arg({1, 2, 3}), 1u, int32_t{4}, int32_t{2});
  EXPECT_NEAR(t.fl(p + P::kSide), -0.8f, 1e-6);
  EXPECT_NEAR(t.fl(p + P::kSide + 4), 0.6f, 1e-6);
  EXPECT_EQ(t.fl(p + P::kSide + 8), 0.0f);
  EXPECT_EQ(t.fl(p + P::kWobblePhase), -1.5f);
  EXPECT_EQ(t.fl(p + P::kLifetime), 3.0f);
  EXPECT_EQ(t.word(p + P::kColor), 0xff102030u);
  EXPECT_EQ(std::vector<uint32_t>({t.word(p + P::kStartRgb), t.word(p + P::kStartRgb + 8), t.word(p + P::kEndRgb),
                                   t.word(p + P::kColorDelta), t.word(p + P::kColorDelta + 4),
                                   t.word(p + P::kColorDelta + 8)}),
            (std::vector<uint32_t>{0x30, 0x10, 0x10, static_cast<uint32_t>(-0x20), 0, 0x20}));

  // No velocity: no side.
  const uint32_t q = t.zeroed(P::kSize);
  std::memset(t.c.memory + q, 0x7f, P::kSize);
  const std::string trace = t.g.trace_of([&] {
    recomp::call_this<uint32_t, kConstructParticle>(
        t.c, q, effect::vec_arg({1, 2, 3}), effect::vec_arg({0, 0, 0}), effect::vec_arg({0, 1, 0}), 0u, 0u, 0.0f, 0u,
        0.0f, 2.0f, 5.0f, 7.0f, effect::vec_arg({1, 2, 3}), 0u, int32_t{4}, int32_t{2});
  });
  EXPECT_EQ(std::vector<float>({t.fl(q + P::kSide), t.fl(q + P::kSide + 4), t.fl(q + P::kSide + 8)}),
            (std::vector<float>{0, 0, 0}));
  EXPECT_NE(trace.find("side"), std::string::npos);
}

}  // namespace
}  // namespace recomp::engine::testing::effect_tests

namespace recomp::engine::testing::effect_tests {
namespace {

// Ten frames of a file's emitter and bolt from one seed: the spare fields change nothing, the fade
// leaves no alpha and the border stays clear.
std::vector<uint32_t> animate(const std::string& spare_low, const std::string& spare_float, int32_t* live) {
  EffectGuest t;
  const std::string emitter = "16 16 0 16777215 255 " + spare_low +
                              " 9 0.05 0.1 1 2 0 180 90 10 5 20 1 3 0.5 1.5 1 1 0 " + spare_float +
                              " 0 0 0 0 0 1 3 1\n";
  const std::string bolt = "5 5 0 65280 0 " + spare_low + " 9 0 0 0 0 45 30 0 0 1 1 0 0 0 0 0 0 0 " + spare_float +
                           " 1 3 10 30 3 0 0 0\n";
  t.files["fx/spray.fxt"] = "fx 32 32 2 0 0 1 8\n" + emitter + bolt;
  const uint32_t out = t.g.alloc(12);
  t.g.call_c(kLoadEffectTextureFile.address, t.g.put_text("fx/spray.fxt"), out, out + 4, out + 8);
  const uint32_t texture = t.listed(1);
  t.seed(1234);
  for (int32_t frame = 1; frame <= 10; ++frame) {
    w32(t.c, kSceneTime, static_cast<uint32_t>(50 * frame));
    t.g.call_c(kUpdateEffectTextures.address, 50 * frame);
  }
  *live = t.particles_of(t.element_of(texture, 1));
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) pixels.push_back(t.pixel(texture, x, y));
  return pixels;
}

TEST(EffectFrames, SpareFieldsChangeNothingAndFadedPixelsHaveNoAlpha) {
  int32_t live = 0, live_other = 0;
  const std::vector<uint32_t> pixels = animate("1", "2.5", &live);
  EXPECT_EQ(animate("-7", "-100", &live_other), pixels);
  EXPECT_EQ(live_other, live);
  EXPECT_GT(live, 0);
  int32_t lit = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const auto x = static_cast<int32_t>(i % 32), y = static_cast<int32_t>(i / 32);
    EXPECT_EQ(pixels[i] >> 24, 0u) << x << "," << y;
    if (x == 0 || y == 0 || x == 31 || y == 31) {
      EXPECT_EQ(pixels[i], 0u) << x << "," << y;
    }
    lit += pixels[i] != 0;
  }
  EXPECT_GT(lit, 10);
}

}  // namespace
}  // namespace recomp::engine::testing::effect_tests

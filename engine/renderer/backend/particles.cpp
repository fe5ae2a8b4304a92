// Particles of effect textures: emission for the time passed, construction, and one step of
// motion, wobble, wander and colour.
#include <cmath>
#include <cstdint>

#include "engine/globals.h"
#include "engine/renderer/backend/effect_common.h"
#include "engine/renderer/backend/effects.h"
#include "engine/services.h"

namespace recomp::engine {

namespace effect {
namespace {

// low + (high - low) x R, one rand() call.
double between(CpuContext& c, double low, double high) { return low + (high - low) * rand_unit(c); }

// A direction in degrees spread at random, scaled by a random size: (cos r x s, -sin r x s).
Vec3 spread_direction(CpuContext& c, uint32_t e, uint32_t angle, uint32_t spread, uint32_t low, uint32_t high) {
  const double a = ldf(c, e + angle) + ldf(c, e + spread) * (Crt::rand(c) - 16383) * ldf(c, kRandScale);
  const double s = between(c, ldf(c, e + low), ldf(c, e + high));
  const double r = a * load<double>(c, kDegreesToRadians);
  return {std::cos(r) * s, -std::sin(r) * s, 0};
}

}  // namespace

void EmitParticles(CpuContext& c, uint32_t e, float now_arg) {
  using E = EffectElement;
  const double now = now_arg;
  const double interval = as_float(between(c, ldf(c, e + E::kIntervalMin), ldf(c, e + E::kIntervalMax)));
  double elapsed = as_float(now - ldf(c, e + E::kLastEmitTime));
  if (interval == ldf(c, kFloatZero)) {
    stf(c, e + E::kLastEmitTime, now);
    return;
  }
  if (interval < 0) {
    // Each pass would add to what is left instead of taking from it: the loop would never end.
    note_mended("EmitParticles", "a negative interval emits nothing, as 0 does");
    stf(c, e + E::kLastEmitTime, now);
    return;
  }
  if (!(elapsed > interval)) return;
  do {
    const uint32_t p = Crt::operator_new(c, EffectParticle::kSize);
    const double death = as_float(now + between(c, ldf(c, e + E::kLifeMin), ldf(c, e + E::kLifeMax)));
    const double amplitude = between(c, ldf(c, e + E::kWobbleMin), ldf(c, e + E::kWobbleMax));
    const double spare = between(c, ldf(c, e + E::kSpareRange), ldf(c, e + E::kSpareRange + 4));
    Vec3 accel = spread_direction(c, e, E::kAccelAngle, E::kAccelAngleSpread, E::kAccelMin, E::kAccelMax);
    const Vec3 base = load_vec(c, e + E::kBaseAccel);
    accel = {accel.x + base.x, accel.y + base.y, base.z};
    const Vec3 velocity = spread_direction(c, e, E::kAngle, E::kAngleSpread, E::kSpeedMin, E::kSpeedMax);
    if (p != 0) {
      const Vec3 origin = load_vec(c, e + E::kOrigin);
      call_this<uint32_t, kConstructParticle>(
          c, p, vec_arg(origin), vec_arg(velocity), vec_arg(accel), r32(c, e + E::kStartColor),
          r32(c, e + E::kEndColor), static_cast<float>(spare), r32(c, e + E::kWobble), static_cast<float>(amplitude),
          static_cast<float>(now), static_cast<float>(death), static_cast<float>(ldf(c, e + E::kSpeedMax)),
          vec_arg(origin), r32(c, e + E::kWander), static_cast<int32_t>(r32(c, e + E::kWanderOdds)),
          static_cast<int32_t>(r32(c, e + E::kAttraction)));
      append_pointer(c, e + E::kParticles, p);
    } else {
      // The guest code built and listed a particle at address 0.
      note_mended("EmitParticles", "a particle without memory is not listed");
    }
    elapsed = as_float(elapsed - interval);
    stf(c, e + E::kLastEmitTime, now);
  } while (elapsed > interval);
}

uint32_t ConstructParticle(CpuContext& c, uint32_t p, Slot<12> position, Slot<12> velocity, Slot<12> acceleration,
                           uint32_t start_color, uint32_t end_color, float spare, uint32_t wobble, float amplitude,
                           float birth_time, float death_time, float wander_speed, Slot<12> home, uint32_t wander,
                           int32_t wander_odds, int32_t attraction) {
  using P = EffectParticle;
  stf(c, p + P::kSide + 8, 0);
  const Vec3 at = load_vec(c, position.address), v = load_vec(c, velocity.address);
  store_vec(c, p + P::kPosition, at);
  store_vec(c, p + P::kPath, at);
  store_vec(c, p + P::kVelocity, v);
  store_vec(c, p + P::kAcceleration, load_vec(c, acceleration.address));
  w32(c, p + P::kColor, start_color);
  w32(c, p + P::kStartColor, start_color);
  w32(c, p + P::kEndColor, end_color);
  stf(c, p + P::kSpare, spare);
  w32(c, p + P::kWobble, wobble);
  stf(c, p + P::kWobbleAmplitude, amplitude);
  stf(c, p + P::kWanderSpeed, wander_speed);
  store_vec(c, p + P::kHome, load_vec(c, home.address));
  w32(c, p + P::kWander, wander);
  w32(c, p + P::kWanderOdds, static_cast<uint32_t>(wander_odds));
  w32(c, p + P::kAttraction, static_cast<uint32_t>(attraction));
  stf(c, p + P::kBirthTime, birth_time);
  stf(c, p + P::kDeathTime, death_time);
  stf(c, p + P::kLifetime, static_cast<double>(death_time) - birth_time);
  stf(c, p + P::kWobblePhase, between(c, -static_cast<double>(amplitude), amplitude));

  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (l != ldf(c, kFloatZero)) {
    const double ux = v.x * ldf(c, kFloatOne) / l, uy = v.y * ldf(c, kFloatOne) / l;
    const double k = load<double>(c, kParticleSideTurn);
    stf(c, p + P::kSide, ux * std::cos(k) - uy * std::sin(k));
    stf(c, p + P::kSide + 4, ux * std::sin(k) + uy * std::cos(k));
  } else {
    // Without a direction there is nothing to turn; the guest code left the side undefined.
    note_mended("ConstructParticle", "a particle without velocity gets no side direction");
    stf(c, p + P::kSide, 0);
    stf(c, p + P::kSide + 4, 0);
  }
  for (uint32_t k = 0; k < 3; ++k) {
    const auto from = static_cast<int32_t>((start_color >> (8 * k)) & 0xff);
    const auto to = static_cast<int32_t>((end_color >> (8 * k)) & 0xff);
    w32(c, p + P::kStartRgb + 4 * k, static_cast<uint32_t>(from));
    w32(c, p + P::kEndRgb + 4 * k, static_cast<uint32_t>(to));
    w32(c, p + P::kColorDelta + 4 * k, static_cast<uint32_t>(to - from));
  }
  return p;
}

void UpdateParticle(CpuContext& c, uint32_t p, float now) {
  using P = EffectParticle;
  const double dt = as_float(static_cast<int32_t>(r32(c, kEffectFrameDelta))) * ldf(c, kMillisecondsToSeconds);
  const double h = dt * dt * ldf(c, kHalf);
  Vec3 velocity = load_vec(c, p + P::kVelocity);
  if (r32(c, p + P::kWander) != 0) {
    auto odds = static_cast<int32_t>(r32(c, p + P::kWanderOdds));
    if (odds == 0) {
      // The remainder would divide by zero.
      note_mended("UpdateParticle", "wander odds of 0 count as 1");
      odds = 1;
    }
    if (Crt::rand(c) % odds == 0) {
      const double speed = ldf(c, p + P::kWanderSpeed), k = load<double>(c, kPixelOffset);
      velocity.x = as_float(2 * (rand_unit(c) - k) * speed);
      velocity.y = as_float(2 * (rand_unit(c) - k) * speed);
      velocity.z = as_float(2 * (rand_unit(c) - k) * speed);
    }
    const double pull = static_cast<int32_t>(r32(c, p + P::kAttraction));
    const Vec3 at = load_vec(c, p + P::kPosition), home = load_vec(c, p + P::kHome);
    velocity.x = as_float(at.x < home.x ? velocity.x + pull : velocity.x - pull);
    velocity.y = as_float(at.y < home.y ? velocity.y + pull : velocity.y - pull);
    velocity.z = as_float(at.z < home.z ? velocity.z + pull : velocity.z - pull);
  }
  const Vec3 path = load_vec(c, p + P::kPath), accel = load_vec(c, p + P::kAcceleration);
  Vec3 position = path;
  store_vec(c, p + P::kPath, {path.x + velocity.x * dt + accel.x * h, path.y + velocity.y * dt + accel.y * h,
                              path.z + velocity.z * dt + accel.z * h});
  store_vec(c, p + P::kVelocity, {velocity.x + accel.x * dt, velocity.y + accel.y * dt, velocity.z + accel.z * dt});
  if (r32(c, p + P::kWobble) != 0) {
    const double phase = ldf(c, p + P::kWobblePhase);
    const double s = (ldf(c, p + P::kWobbleAmplitude) + phase) * std::sin(now + phase);
    const Vec3 side = load_vec(c, p + P::kSide);
    position = {position.x + side.x * s, position.y + side.y * s, position.z + side.z * s};
  }
  store_vec(c, p + P::kPosition, position);

  const double lifetime = ldf(c, p + P::kLifetime);
  double t;
  if (lifetime == 0) {
    // 0/0 or x/0: no colour would be defined; the particle shows its end colour.
    note_mended("UpdateParticle", "a particle without lifetime takes its end colour");
    t = 1;
  } else {
    t = ldf(c, kFloatOne) - (ldf(c, p + P::kDeathTime) - now) / lifetime;
  }
  uint32_t color = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    const auto from = static_cast<int32_t>(r32(c, p + P::kStartRgb + 4 * k));
    const auto delta = static_cast<int32_t>(r32(c, p + P::kColorDelta + 4 * k));
    color |= (static_cast<uint32_t>(ftol(c, from + delta * t)) & 0xff) << (8 * k);
  }
  w32(c, p + P::kColor, color);
}

}  // namespace effect
}  // namespace recomp::engine

#pragma once
// Effect textures: pictures the renderer draws itself every frame (points, bolts, particle
// sprays) into a pixel buffer of its own, fades or blurs and uploads into an ordinary image. The
// records are read from a small token text when the image lookup meets the effect extension.
#include <cstdint>
#include <vector>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// One effect texture (48 bytes, operator new, never freed).
struct EffectTexture {
  static constexpr uint32_t kElements = 0;    // ObjectArray of EffectElement*, in file order
  static constexpr uint32_t kWidth = 12;      // int32
  static constexpr uint32_t kHeight = 16;     // int32
  static constexpr uint32_t kImage = 20;      // ImageRecord*: 0 until attached
  static constexpr uint32_t kPixels = 24;     // uint32[width * height]: R, G, B, A bytes, rows from the top
  static constexpr uint32_t kName = 28;       // String: the name the image was looked up by
  static constexpr uint32_t kBlur = 32;       // int32 flag
  static constexpr uint32_t kFade = 36;       // int32 flag: wins over blur
  static constexpr uint32_t kFadeAmount = 40;  // int32
  static constexpr uint32_t kBlurAmount = 44;  // int32
  static constexpr uint32_t kSize = 48;
};

// One element of an effect texture (168 bytes, operator new, never freed): a point, a bolt source
// or a particle emitter. Angles are degrees; times are scene seconds; positions are pixels with
// y downward.
struct EffectElement {
  static constexpr uint32_t kLastEmitTime = 4;    // float
  static constexpr uint32_t kOrigin = 8;          // float[3]: z carried, never drawn
  static constexpr uint32_t kStartColor = 20;     // uint32 packed as the pixels
  static constexpr uint32_t kEndColor = 24;       // uint32
  static constexpr uint32_t kSpareRange = 28;     // float[2]: low, high; never used
  static constexpr uint32_t kIntervalMin = 36;    // float
  static constexpr uint32_t kIntervalMax = 40;    // float
  static constexpr uint32_t kLifeMin = 44;        // float
  static constexpr uint32_t kLifeMax = 48;        // float
  static constexpr uint32_t kAngle = 52;          // float
  static constexpr uint32_t kAngleSpread = 56;    // float
  static constexpr uint32_t kSpeedMin = 60;       // float
  static constexpr uint32_t kSpeedMax = 64;       // float: also the scale of a re-aim
  static constexpr uint32_t kAccelAngle = 68;     // float
  static constexpr uint32_t kAccelAngleSpread = 72;  // float
  static constexpr uint32_t kAccelMin = 76;       // float
  static constexpr uint32_t kAccelMax = 80;       // float
  static constexpr uint32_t kWobbleMin = 84;      // float
  static constexpr uint32_t kWobbleMax = 88;      // float
  static constexpr uint32_t kWobble = 92;         // int32 flag
  static constexpr uint32_t kHalt = 96;           // int32 flag: the texture's update stops here
  static constexpr uint32_t kSpareFloat = 100;    // float: never used
  static constexpr uint32_t kEmitter = 104;       // int32 flag
  static constexpr uint32_t kBaseAccel = 108;     // float[3]: always zero
  static constexpr uint32_t kBolt = 120;          // int32 flag
  static constexpr uint32_t kBoltLengthMin = 124;  // int32
  static constexpr uint32_t kBoltLengthMax = 128;  // int32
  static constexpr uint32_t kBoltDeviation = 132;  // float
  static constexpr uint32_t kBoltDepth = 136;     // int32
  static constexpr uint32_t kWander = 140;        // int32 flag
  static constexpr uint32_t kWanderOdds = 144;    // int32: a re-aim on one update in this many
  static constexpr uint32_t kAttraction = 148;    // int32
  static constexpr uint32_t kParticles = 156;     // ObjectArray of EffectParticle*
  static constexpr uint32_t kSize = 168;
};

// One live particle of an emitter (164 bytes, operator new, freed when it leaves).
struct EffectParticle {
  static constexpr uint32_t kBirthTime = 0;         // float
  static constexpr uint32_t kDeathTime = 4;         // float
  static constexpr uint32_t kVelocity = 8;          // float[3]
  static constexpr uint32_t kAcceleration = 20;     // float[3]
  static constexpr uint32_t kSide = 32;             // float[3]: the first direction turned; z 0
  static constexpr uint32_t kWobble = 44;           // int32 flag
  static constexpr uint32_t kWobbleAmplitude = 48;  // float
  static constexpr uint32_t kWobblePhase = 52;      // float
  static constexpr uint32_t kStartColor = 56;       // uint32
  static constexpr uint32_t kEndColor = 60;         // uint32
  static constexpr uint32_t kColorDelta = 64;       // int32[3]: red, green, blue
  static constexpr uint32_t kStartRgb = 76;         // int32[3]
  static constexpr uint32_t kEndRgb = 88;           // int32[3]
  static constexpr uint32_t kSpare = 100;           // float: never read
  static constexpr uint32_t kPath = 104;            // float[3]: the position without wobble
  static constexpr uint32_t kLifetime = 116;        // float
  static constexpr uint32_t kWanderSpeed = 120;     // float
  static constexpr uint32_t kWander = 124;          // int32 flag
  static constexpr uint32_t kWanderOdds = 128;      // int32
  static constexpr uint32_t kAttraction = 132;      // int32
  static constexpr uint32_t kHome = 136;            // float[3]
  static constexpr uint32_t kPosition = 148;        // float[3]: where it is drawn
  static constexpr uint32_t kColor = 160;           // uint32: alpha byte 0 after the first update
  static constexpr uint32_t kSize = 164;
};

// Bolt recursion ends here at the latest: 2^16 pieces a bolt already cover any picture.
inline constexpr int32_t kMaxBoltDepth = 16;
// A picture larger than this (in bytes) is refused when its file is read.
inline constexpr uint64_t kMaxEffectPictureBytes = uint64_t{256} << 20;

// The natives, in a namespace of their own: the effect sources' helpers then never meet the names
// of the other back-end sources in a unity batch.
namespace effect {

void LoadEffectTextureFile(CpuContext& c, uint32_t name, uint32_t pixels_out, uint32_t width_out, uint32_t height_out);
void ParseEffectElement(CpuContext& c, uint32_t element, uint32_t cursor);
void AttachEffectTextureImage(CpuContext& c, uint32_t name, uint32_t image);
void ConstructEffectTextureList(CpuContext& c);
void DestroyEffectTextureList(CpuContext& c);
uint32_t ClearThreeWords(CpuContext& c, uint32_t object);

void UpdateEffectTextures(CpuContext& c, int32_t time);
void UpdateEffectElements(CpuContext& c, uint32_t texture);
void FilterEffectPixels(CpuContext& c, uint32_t texture);
uint32_t ScaleVector(CpuContext& c, uint32_t vector, float factor);
double VectorLength(CpuContext& c, uint32_t vector);
uint32_t AngleToDirection(CpuContext& c, uint32_t out, float angle);

uint32_t ConstructParticle(CpuContext& c, uint32_t particle, Slot<12> position, Slot<12> velocity,
                           Slot<12> acceleration, uint32_t start_color, uint32_t end_color, float spare,
                           uint32_t wobble, float amplitude, float birth_time, float death_time, float wander_speed,
                           Slot<12> home, uint32_t wander, int32_t wander_odds, int32_t attraction);
void UpdateParticle(CpuContext& c, uint32_t particle, float now);
void EmitParticles(CpuContext& c, uint32_t element, float now);

void DrawClippedLine(CpuContext& c, uint32_t texture, Slot<12> from, Slot<12> to, uint32_t color);
void DrawBoltSegment(CpuContext& c, uint32_t texture, Slot<12> start, Slot<12> end, uint32_t color, float deviation,
                     int32_t depth, int32_t limit);

}  // namespace effect

// The per-frame time step: also AdvanceRendererTime, SetRendererTime (export slot 44).
inline constexpr DispatchEntry kUpdateEffectTextures = c_entry<0x461d40, &effect::UpdateEffectTextures>;
inline constexpr DispatchEntry kConstructEffectTextureList = c_entry<0x47e630, &effect::ConstructEffectTextureList>;
inline constexpr DispatchEntry kDestroyEffectTextureList = c_entry<0x47e650, &effect::DestroyEffectTextureList>;
inline constexpr DispatchEntry kClearThreeWords = this_entry<0x47e660, &effect::ClearThreeWords, 0>;
inline constexpr DispatchEntry kConstructParticle = this_entry<0x47e670, &effect::ConstructParticle, 92>;
inline constexpr DispatchEntry kUpdateParticle = this_entry<0x47e8d0, &effect::UpdateParticle, 4>;
inline constexpr DispatchEntry kEmitParticles = this_entry<0x47ec50, &effect::EmitParticles, 4>;
inline constexpr DispatchEntry kParseEffectElement = this_entry<0x47f0b0, &effect::ParseEffectElement, 4>;
inline constexpr DispatchEntry kFilterEffectPixels = this_entry<0x47f3a0, &effect::FilterEffectPixels, 0>;
inline constexpr DispatchEntry kDrawClippedLine = this_entry<0x47f610, &effect::DrawClippedLine, 28>;
inline constexpr DispatchEntry kDrawBoltSegment = this_entry<0x47f8e0, &effect::DrawBoltSegment, 40>;
inline constexpr DispatchEntry kUpdateEffectElements = this_entry<0x47fb50, &effect::UpdateEffectElements, 0>;
inline constexpr DispatchEntry kScaleVector = this_entry<0x47fff0, &effect::ScaleVector, 4>;  // Vector::operator*=
inline constexpr DispatchEntry kVectorLength = this_entry<0x480020, &effect::VectorLength, 0>;  // Vector::Length
inline constexpr DispatchEntry kAttachEffectTextureImage = c_entry<0x4800f0, &effect::AttachEffectTextureImage>;
inline constexpr DispatchEntry kLoadEffectTextureFile = c_entry<0x480190, &effect::LoadEffectTextureFile>;
inline constexpr DispatchEntry kAngleToDirection = std_entry<0x4804a0, &effect::AngleToDirection, 8>;

}  // namespace recomp::engine

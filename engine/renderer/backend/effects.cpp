// Effect-texture records: reading their token text, the global list and attaching the image.
#include "engine/renderer/backend/effects.h"

#include <cstring>

#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/renderer/backend/backend.h"
#include "engine/renderer/backend/effect_common.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"

namespace recomp::engine {

namespace effect {
namespace {

using E = EffectElement;
using T = EffectTexture;

// The next token of the text; the empty text once it is used up.
uint32_t next_token(CpuContext& c, uint32_t cursor) {
  return call_c<uint32_t, fw::kParseTextToken<EngineFw>>(c, cursor, uint32_t{1});
}
int32_t read_int(CpuContext& c, uint32_t cursor) { return Crt::atoi(c, next_token(c, cursor)); }
double read_decimal(CpuContext& c, uint32_t cursor) { return Crt::atof(c, next_token(c, cursor)); }
uint32_t read_flag(CpuContext& c, uint32_t cursor) { return read_int(c, cursor) != 0 ? 1 : 0; }

void store_int_float(CpuContext& c, uint32_t at, uint32_t cursor) { stf(c, at, read_int(c, cursor)); }

// A size from the file; below zero it counts as zero.
int32_t file_size(CpuContext& c, uint32_t cursor) {
  const int32_t v = read_int(c, cursor);
  if (v >= 0) return v;
  // The product below would come out negative and wrap into an allocation of gigabytes.
  note_mended("LoadEffectTextureFile", "a negative picture size counts as 0");
  return 0;
}

constexpr int32_t kElementTokens = 33;

}  // namespace

void ParseEffectElement(CpuContext& c, uint32_t e, uint32_t cursor) {
  store_int_float(c, e + E::kOrigin, cursor);
  store_int_float(c, e + E::kOrigin + 4, cursor);
  store_int_float(c, e + E::kOrigin + 8, cursor);
  w32(c, e + E::kStartColor, static_cast<uint32_t>(read_int(c, cursor)));
  w32(c, e + E::kEndColor, static_cast<uint32_t>(read_int(c, cursor)));
  store_int_float(c, e + E::kSpareRange, cursor);
  store_int_float(c, e + E::kSpareRange + 4, cursor);
  stf(c, e + E::kIntervalMin, read_decimal(c, cursor));
  stf(c, e + E::kIntervalMax, read_decimal(c, cursor));
  store_int_float(c, e + E::kLifeMin, cursor);
  store_int_float(c, e + E::kLifeMax, cursor);
  store_int_float(c, e + E::kAngle, cursor);
  store_int_float(c, e + E::kAngleSpread, cursor);
  // The file gives the acceleration angles before the speeds.
  store_int_float(c, e + E::kAccelAngle, cursor);
  store_int_float(c, e + E::kAccelAngleSpread, cursor);
  stf(c, e + E::kSpeedMin, read_decimal(c, cursor));
  stf(c, e + E::kSpeedMax, read_decimal(c, cursor));
  stf(c, e + E::kAccelMin, read_decimal(c, cursor));
  stf(c, e + E::kAccelMax, read_decimal(c, cursor));
  stf(c, e + E::kWobbleMin, read_decimal(c, cursor));
  stf(c, e + E::kWobbleMax, read_decimal(c, cursor));
  w32(c, e + E::kWobble, read_flag(c, cursor));
  w32(c, e + E::kEmitter, read_flag(c, cursor));
  w32(c, e + E::kHalt, read_flag(c, cursor));
  stf(c, e + E::kSpareFloat, read_decimal(c, cursor));
  w32(c, e + E::kBolt, read_flag(c, cursor));
  w32(c, e + E::kBoltLengthMin, static_cast<uint32_t>(ftol(c, read_decimal(c, cursor))));
  w32(c, e + E::kBoltLengthMax, static_cast<uint32_t>(ftol(c, read_decimal(c, cursor))));
  stf(c, e + E::kBoltDeviation, read_decimal(c, cursor));
  w32(c, e + E::kBoltDepth, static_cast<uint32_t>(ftol(c, read_decimal(c, cursor))));
  w32(c, e + E::kWander, read_flag(c, cursor));
  w32(c, e + E::kWanderOdds, static_cast<uint32_t>(read_int(c, cursor)));
  w32(c, e + E::kAttraction, static_cast<uint32_t>(read_int(c, cursor)));
}

void LoadEffectTextureFile(CpuContext& c, uint32_t name, uint32_t pixels_out, uint32_t width_out,
                           uint32_t height_out) {
  Local cells(c, 8);
  const uint32_t buffer_cell = cells.address(), cursor = buffer_cell + 4;
  call_renderer_import<int32_t>(c, renderer_import::kLoadFile, name, buffer_cell);
  const uint32_t text = r32(c, buffer_cell);
  if (text == 0) return;
  w32(c, cursor, text);
  next_token(c, cursor);
  const int32_t width = file_size(c, cursor);
  const int32_t height = file_size(c, cursor);
  const int32_t elements = read_int(c, cursor);
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 4;
  if (bytes > kMaxEffectPictureBytes) {
    // The 32-bit product would wrap and the buffers would be smaller than the picture drawn into them.
    note_mended("LoadEffectTextureFile", "a picture above 256 MiB is refused");
    call_renderer_import(c, renderer_import::kFreeFile, text);
    return;
  }
  const int32_t pixel_count = width * height;
  w32(c, width_out, static_cast<uint32_t>(width));
  w32(c, height_out, static_cast<uint32_t>(height));

  const uint32_t picture = call_renderer_import<uint32_t>(c, renderer_import::kAllocateRendererMemory,
                                                               static_cast<uint32_t>(bytes));
  if (picture != 0) std::memset(guest_span(c, picture, bytes), 0, bytes);
  w32(c, pixels_out, picture);

  const uint32_t t = Crt::operator_new(c, T::kSize);
  if (t == 0) {
    note_mended("LoadEffectTextureFile", "no record without memory for it");
    call_renderer_import(c, renderer_import::kFreeFile, text);
    return;
  }
  fw::zero_array(c, t + T::kElements);
  call_this<uint32_t, fw::kStringConstruct<EngineFw>>(c, t + T::kName);
  w32(c, t + T::kImage, 0);
  w32(c, t + T::kPixels, 0);
  w32(c, t + T::kWidth, static_cast<uint32_t>(width));
  w32(c, t + T::kHeight, static_cast<uint32_t>(height));
  call_this<uint32_t, fw::kAssignText<EngineFw>>(c, t + T::kName, name);
  const uint32_t pixels = Crt::calloc(c, 4, static_cast<uint32_t>(pixel_count));
  w32(c, t + T::kPixels, pixels);
  w32(c, t + T::kBlur, read_flag(c, cursor));
  w32(c, t + T::kBlurAmount, static_cast<uint32_t>(ftol(c, read_decimal(c, cursor))));
  w32(c, t + T::kFade, read_flag(c, cursor));
  w32(c, t + T::kFadeAmount, static_cast<uint32_t>(read_int(c, cursor)));
  if (pixels == 0 && pixel_count > 0) {
    // Every frame would draw through a null buffer.
    note_mended("LoadEffectTextureFile", "a record without its pixel buffer is not listed");
    call_renderer_import(c, renderer_import::kFreeFile, text);
    return;
  }
  append_pointer(c, kEffectTextureList, t);

  for (int32_t i = 0; i < elements; ++i) {
    const uint32_t e = Crt::operator_new(c, E::kSize);
    if (e == 0) {
      note_mended("LoadEffectTextureFile", "an element without memory is skipped");
      for (int32_t k = 0; k < kElementTokens; ++k) next_token(c, cursor);
      continue;
    }
    store_vec(c, e + E::kOrigin, {0, 0, 0});
    store_vec(c, e + E::kBaseAccel, {0, 0, 0});
    // Clearing the list frees what its first word points at, and fresh memory may still hold the
    // address of a live block there.
    if (r32(c, e + E::kParticles + ObjectArray::kElements) != 0)
      note_mended("LoadEffectTextureFile", "a new element's particle list is zeroed before it is cleared");
    fw::zero_array(c, e + E::kParticles);
    call_this(c, service::kObjectArrayClearStorage, e + E::kParticles);
    stf(c, e + E::kLastEmitTime,
        as_float(static_cast<double>(static_cast<int32_t>(r32(c, kSceneTime)))) * ldf(c, kMillisecondsToSeconds));
    append_pointer(c, t + T::kElements, e);
    call_this<void, kParseEffectElement>(c, e, cursor);
  }
  call_renderer_import(c, renderer_import::kFreeFile, text);
}

void AttachEffectTextureImage(CpuContext& c, uint32_t name, uint32_t image) {
  const int32_t count = count_of(c, kEffectTextureList);
  for (int32_t i = 1; i <= count; ++i) {
    const uint32_t t = entry_at(c, kEffectTextureList, i);
    if (name != 0 && Crt::strcmp(c, fw::string_text(c, t + EffectTexture::kName), name) == 0)
      w32(c, t + EffectTexture::kImage, image);
  }
}

uint32_t ClearThreeWords(CpuContext& c, uint32_t object) {
  for (uint32_t i = 0; i < 3; ++i) w32(c, object + 4 * i, 0);
  return object;
}

void ConstructEffectTextureList(CpuContext& c) {
  call_this<uint32_t, kClearThreeWords>(c, kEffectTextureList);
  Crt::atexit(c, kDestroyEffectTextureList.address);
}

void DestroyEffectTextureList(CpuContext& c) { call_this(c, service::kObjectArrayClearStorage, kEffectTextureList); }

}  // namespace effect

std::vector<DispatchEntry> renderer_backend_effect_entries() {
  return {kUpdateEffectTextures, kConstructEffectTextureList, kDestroyEffectTextureList, kClearThreeWords,
          kConstructParticle,    kUpdateParticle,             kEmitParticles,            kParseEffectElement,
          kFilterEffectPixels,   kDrawClippedLine,            kDrawBoltSegment,          kUpdateEffectElements,
          kScaleVector,          kVectorLength,               kAttachEffectTextureImage, kLoadEffectTextureFile,
          kAngleToDirection};
}

}  // namespace recomp::engine

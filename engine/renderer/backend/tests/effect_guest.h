#pragma once
// The effect textures' test fixture: the display fixture's recording GL cells and import copy, a
// file table behind LoadFile, the image's constants with the tests' values, a recording
// ObjectArray::ClearStorage, and builders of texture, element and particle records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/globals.h"
#include "engine/renderer/backend/effect_common.h"
#include "engine/renderer/backend/effects.h"
#include "engine/renderer/display/tests/display_guest.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/images/images.h"
#include "engine/renderer/interface.h"
#include "engine/services.h"
#include "modules/crt/api.h"

namespace recomp::engine::testing {

using EffectCrt = crt::api<crt::EngineCrt>;

class EffectGuest : public DisplayGuest {
 public:
  std::map<std::string, std::string> files;
  int32_t files_held = 0;
  std::vector<uint32_t> allocated;  // AllocateRendererMemory's sizes
  std::vector<uint32_t> cleared;    // the arrays ClearStorage got

  EffectGuest() {
    g.f32(kRandomPhaseScale, 1.0f / 32768.0f);
    g.f32(kFloatHalf, 0.5f);
    g.f64(kRoundingAddend, 0.5);
    g.f64(kParticleSideTurn, std::numbers::pi / 2);
    g.text(kEffectTextureExtension, ".fxt");
    g.text(kObjectArrayIndexText, "bad index");
    import(renderer_import::kLoadFile, [this](CpuContext& cx) {
      const auto found = files.find(g.text_at(arg(cx, 1)));
      if (found == files.end()) {
        w32(cx, arg(cx, 2), 0);
        cx.eax = 0xffffffffu;
      } else {
        const auto size = static_cast<uint32_t>(found->second.size());
        const uint32_t block = g.alloc(size + 1);
        std::memcpy(cx.memory + block, found->second.data(), size);
        w8(cx, block + size, 0);
        w32(cx, arg(cx, 2), block);
        cx.eax = size;
        ++files_held;
      }
      ret(cx);
    });
    import(renderer_import::kFreeFile, [this](CpuContext& cx) {
      --files_held;
      ret(cx);
    });
    import(renderer_import::kAllocateRendererMemory, [this](CpuContext& cx) {
      allocated.push_back(arg(cx, 1));
      cx.eax = g.alloc(arg(cx, 1) + 4);
      std::memset(cx.memory + cx.eax, 0xcd, arg(cx, 1) + 4);
      ret(cx);
    });
    g.stub_at(service::kObjectArrayClearStorage, [this](CpuContext& cx) {
      cleared.push_back(cx.ecx);
      fw::zero_array(cx, cx.ecx);
      ret(cx);
    });
    stdcall(kGlBindTextureCell, "glBindTexture", 2);
    stdcall(kGlTexImage2DCell, "glTexImage2D", 9);
  }

  // ---- records ----
  uint32_t list_count() { return r32(c, kEffectTextureList + 4); }
  uint32_t listed(int32_t i) { return effect::entry_at(c, kEffectTextureList, i); }
  uint32_t element_of(uint32_t t, int32_t i) { return effect::entry_at(c, t + EffectTexture::kElements, i); }
  int32_t particles_of(uint32_t e) { return effect::count_of(c, e + EffectElement::kParticles); }
  uint32_t particle_of(uint32_t e, int32_t i) { return effect::entry_at(c, e + EffectElement::kParticles, i); }
  std::string name_of(uint32_t t) { return g.text_at(fw::string_text(c, t + EffectTexture::kName)); }

  uint32_t zeroed(uint32_t size) {
    const uint32_t at = EffectCrt::operator_new(c, size);
    std::memset(c.memory + at, 0, size);
    return at;
  }

  // A listed texture of w x h zero pixels under name.
  uint32_t texture(int32_t w, int32_t h, const std::string& name = "fx/a.fxt") {
    const uint32_t t = zeroed(EffectTexture::kSize);
    recomp::call_this<uint32_t, fw::kStringConstruct<EngineFw>>(c, t + EffectTexture::kName);
    recomp::call_this<uint32_t, fw::kAssignText<EngineFw>>(c, t + EffectTexture::kName, g.put_text(name));
    w32(c, t + EffectTexture::kWidth, static_cast<uint32_t>(w));
    w32(c, t + EffectTexture::kHeight, static_cast<uint32_t>(h));
    w32(c, t + EffectTexture::kPixels, zeroed(static_cast<uint32_t>(std::max(w * h, 1) * 4)));
    effect::append_pointer(c, kEffectTextureList, t);
    return t;
  }
  // An image record of that name, as the lookup would have attached.
  uint32_t image(uint32_t t, uint32_t texture_number) {
    const uint32_t image = zeroed(ImageRecord::kSize);
    g.text(image + ImageRecord::kName, name_of(t));
    w32(c, image + ImageRecord::kTextureNumber, texture_number);
    w32(c, t + EffectTexture::kImage, image);
    return image;
  }
  uint32_t element(uint32_t t) {
    const uint32_t e = zeroed(EffectElement::kSize);
    effect::append_pointer(c, t + EffectTexture::kElements, e);
    return e;
  }
  void f(uint32_t at, float v) { store<float>(c, at, v); }
  float fl(uint32_t at) { return load<float>(c, at); }
  void vec(uint32_t at, float x, float y, float z = 0) {
    f(at, x);
    f(at + 4, y);
    f(at + 8, z);
  }

  uint32_t pixel(uint32_t t, int32_t x, int32_t y) {
    const auto w = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
    return r32(c, r32(c, t + EffectTexture::kPixels) + 4 * static_cast<uint32_t>(y * w + x));
  }
  void set_pixel(uint32_t t, int32_t x, int32_t y, uint32_t v) {
    const auto w = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
    w32(c, r32(c, t + EffectTexture::kPixels) + 4 * static_cast<uint32_t>(y * w + x), v);
  }
  // The coordinates of the non-zero pixels, row by row.
  std::vector<std::pair<int32_t, int32_t>> lit(uint32_t t) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const auto w = static_cast<int32_t>(r32(c, t + EffectTexture::kWidth));
    const auto h = static_cast<int32_t>(r32(c, t + EffectTexture::kHeight));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (pixel(t, x, y) != 0) out.emplace_back(x, y);
    return out;
  }

  // rand()'s seed as the next draw will advance it.
  void seed(uint32_t s) { EffectCrt::srand(c, s); }
  // What n more draws after seeding with s give as the next draw.
  int32_t draw_after(uint32_t s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) s = s * 214013u + 2531011u;
    s = s * 214013u + 2531011u;
    return static_cast<int32_t>((s >> 16) & 0x7fff);
  }
  int32_t next_draw() { return EffectCrt::rand(c); }
};

}  // namespace recomp::engine::testing

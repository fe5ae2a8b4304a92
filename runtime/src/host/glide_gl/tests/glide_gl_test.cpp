// Glide on Mesa's software GL: the renderer, its bookkeeping, the same pictures as the processor,
// the linear frame buffer and presentation on both roads.
#include "runtime/src/host/glide_gl/glide_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "runtime/src/host/glide/glide.h"
#include "runtime/src/host/mod/import_table.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/tests/video_fixture.h"
#include "runtime/src/sys/run_log.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/test_guest.h"
#include "runtime/testing/lcg.h"

namespace recomp::testing {
namespace {

struct SceneTriangle {
  GlideSettings settings;
  std::shared_ptr<const GlideTexture> texture;
  GlideVertex v[3];
};
using Scene = std::vector<SceneTriangle>;

DrawBatch batch_of(const Scene& scene) {
  DrawBatch batch;
  for (const SceneTriangle& t : scene) {
    batch.draw_calls.push_back(DrawCall{t.texture, t.settings});
    QueuedTriangle q;
    q.draw_call = static_cast<uint32_t>(batch.draw_calls.size() - 1);
    std::copy(t.v, t.v + 3, q.v);
    batch.triangles.push_back(q);
  }
  return batch;
}

std::shared_ptr<const GlideTexture> texture_of(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& texel) {
  auto t = std::make_shared<GlideTexture>();
  TextureLevel level{width, height, {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) level.pixels.push_back(texel(x, y));
  t->levels.push_back(std::move(level));
  const float longer = static_cast<float>(std::max(width, height));
  t->s_scale = static_cast<float>(width) / longer;
  t->t_scale = static_cast<float>(height) / longer;
  return t;
}

// Whether the roads may differ at the pixel centre by design: within one pixel of an edge of a
// triangle that reaches it (coverage ties), or, with point sampling, within 1/50 of a texel of a
// texel boundary (where the two roads' rounding of s and t may pick neighbouring texels).
bool excluded(const Scene& scene, double cx, double cy, double scale) {
  for (const SceneTriangle& t : scene) {
    double x[3], y[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = double{t.v[i].x} * scale;
      y[i] = double{t.v[i].y} * scale;
    }
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) continue;
    double smallest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const double ex = x[j] - x[i], ey = y[j] - y[i];
      const double distance = ((cx - x[i]) * ey - (cy - y[i]) * ex) / std::hypot(ex, ey) * (area > 0 ? -1 : 1);
      smallest = std::min(smallest, distance);
    }
    if (smallest > -1.0 && smallest < 1.0) return true;
    if (smallest < 0 || !t.texture || t.settings.bilinear) continue;
    double w[3], oow = 0, sow = 0, tow = 0;
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      w[i] = ((y[j] - y[k]) * cx + (x[k] - x[j]) * cy + (x[j] * y[k] - y[j] * x[k])) / area;
      oow += w[i] * t.v[i].oow;
      sow += w[i] * t.v[i].sow;
      tow += w[i] * t.v[i].tow;
    }
    const TextureLevel& level = t.texture->levels[0];
    const double texels_per_unit = std::max(level.width, level.height) / 256.0;
    for (double texel : {sow / oow * texels_per_unit, tow / oow * texels_per_unit}) {
      if (std::fabs(texel - std::round(texel)) < 0.02) return true;
    }
  }
  return false;
}

class GlideGl : public WindowTest {
 protected:
  void SetUp() override {
    video_ = open();
    ASSERT_TRUE(video_);
    ASSERT_NE(video_->mode, kModeProcessor);
  }
  const GlFunctions& gl() { return video_->gl; }
  std::unique_ptr<GlideGlRenderer> build(uint32_t scale, const GlFunctions* with = nullptr) {
    auto built = glide_gl_build_program(with ? *with : gl(), scale);
    if (auto* error = std::get_if<std::string>(&built)) {
      ADD_FAILURE() << *error;
      return nullptr;
    }
    return std::move(std::get<std::unique_ptr<GlideGlRenderer>>(built));
  }
  template <class F>
  F* proc(const char* name) {
    return reinterpret_cast<F*>(video_->sdl.SDL_GL_GetProcAddress(name));
  }

  // Draws the scene on both roads at the scale and compares every pixel well inside the triangles.
  void compare(const Scene& scene, uint32_t scale, int tolerance, const char* what) {
    const uint32_t width = 640 * scale, height = 480 * scale;
    std::vector<uint32_t> colour(size_t{width} * height, 0);
    std::vector<float> depth(colour.size(), std::numeric_limits<float>::infinity());
    DrawBatch cpu = batch_of(scene);
    glide_raster_flush(cpu, RasterTarget{colour, depth, nullptr, width, height, scale});

    auto r = build(scale);
    ASSERT_TRUE(r);
    gl_clear_buffers(*r, 0, true, 0, true, 0.0f);
    DrawBatch card = batch_of(scene);
    glide_gl_flush(*r, 0, card.draw_calls, card.triangles);
    const GlColourBuffer read = read_back_colour_buffer(*r, 0);
    gl_release_renderer(*r);
    ASSERT_EQ(read.pixels.size(), colour.size());

    size_t compared = 0, differing = 0;
    std::string first;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        if (excluded(scene, x + 0.5, y + 0.5, scale)) continue;
        ++compared;
        const uint32_t a = colour[size_t{y} * width + x], b = read.pixels[size_t{y} * width + x];
        for (int shift : {16, 8, 0}) {
          const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
          if (d > tolerance) {
            if (differing++ == 0) {
              std::ostringstream text;
              text << "at (" << x << ", " << y << ") processor " << std::hex << a << " card " << b;
              first = text.str();
            }
            break;
          }
        }
      }
    }
    EXPECT_GT(compared, size_t{width} * height / 10) << what;
    EXPECT_EQ(differing, 0u) << what << ": " << first;
  }

  std::unique_ptr<VideoState> video_;
};

GlideVertex vertex(float x, float y, float r, float g, float b, float a, float oow = 1, float s = 0, float t = 0) {
  return GlideVertex{x, y, r, g, b, a, oow, s * oow, t * oow};
}

// Random triangles of mixed sizes across the screen.
Scene random_triangles(uint32_t seed, size_t count, const std::function<void(SceneTriangle&, Lcg&)>& dress) {
  Lcg rng(seed);
  Scene scene;
  for (size_t n = 0; n < count; ++n) {
    SceneTriangle t;
    const float cx = rng.uniform(0, 640), cy = rng.uniform(0, 480), size = rng.uniform(40, 260);
    for (auto& v : t.v) {
      const float oow = rng.uniform(0.2f, 1.0f);
      v = vertex(cx + rng.uniform(-size, size), cy + rng.uniform(-size, size), rng.uniform(0, 255),
                 rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255), oow, rng.uniform(-64, 320),
                 rng.uniform(-64, 320));
    }
    dress(t, rng);
    scene.push_back(t);
  }
  return scene;
}

std::shared_ptr<const GlideTexture> noise_texture(uint32_t seed, uint32_t width, uint32_t height) {
  Lcg rng(seed);
  return texture_of(width, height, [&](uint32_t, uint32_t) { return 0xFF000000u | (rng.next() & 0xFFFFFF); });
}

constexpr int kExact = 2;     // untextured and point-sampled drawing
constexpr int kFiltered = 4;  // bilinear filtering or fog

TEST_F(GlideGl, BuildsWithoutAnError) {
  auto r = build(1);
  ASSERT_TRUE(r);
  EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(r->width, 640u);
  EXPECT_NE(r->u.fog_table, -1);
  EXPECT_NE(r->u.texture_scale, -1);
  for (int i = 0; i < 5; ++i) EXPECT_NE(r->targets.framebuffer[i], 0u) << i;
  gl_release_renderer(*r);
}

GLenum incomplete(GLenum) { return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT; }

TEST_F(GlideGl, AnIncompleteFramebufferMakesTheProcessorDraw) {
  TestGuest g;
  g.runtime.clock = std::make_shared<FakeClock>();
  video_->gl.glCheckFramebufferStatus = &incomplete;
  g.runtime.video = std::move(video_);
  setenv("RECOMP_SCALE", "3", 1);
  std::string err;
  const std::string out = capture_stdout([&] {
    ::testing::internal::CaptureStderr();
    g.call_std<uint32_t>(g.thunk("open", resolve_import("glide2x.dll", "_grSstWinOpen@28")), 0u, 7u, 0u, 0u, 0u, 2u, 1u);
    err = ::testing::internal::GetCapturedStderr();
  });
  unsetenv("RECOMP_SCALE");
  EXPECT_EQ(err, "Glide is drawn by the processor: a 1920x1440 buffer can't be drawn to (status 0x8cd6)\n");
  EXPECT_EQ(out, "Glide at 1920x1440, drawn by the processor\n");
  ASSERT_TRUE(g.runtime.glide);
  EXPECT_FALSE(g.runtime.glide->gl);
  EXPECT_EQ(g.runtime.glide->colour[0].size(), size_t{1920} * 1440);
}

TEST_F(GlideGl, ReopeningLeavesNoGlObjectsBehind) {
  count_gl_objects(video_->gl);
  TestGuest g;
  g.runtime.clock = std::make_shared<FakeClock>();
  g.runtime.video = std::move(video_);
  setenv("RECOMP_SCALE", "1", 1);
  const uint32_t open = g.thunk("open", resolve_import("glide2x.dll", "_grSstWinOpen@28"));
  std::optional<LiveGlObjects> first;
  for (int i = 0; i < 10; ++i) {
    capture_stdout([&] { g.call_std<uint32_t>(open, 0u, 7u, 0u, 0u, 0u, 2u, 1u); });
    ASSERT_TRUE(g.runtime.glide && g.runtime.glide->gl) << i;
    if (!first) first = live_gl_objects();
    EXPECT_EQ(live_gl_objects(), *first) << i;
  }
  unsetenv("RECOMP_SCALE");
  EXPECT_EQ(*first, (LiveGlObjects{2, 0, 2, 1}));  // Glide's program and the picture program
}

TEST_F(GlideGl, RunsCountersAndTextureRelease) {
  auto r = build(1);
  ASSERT_TRUE(r);
  TextureBook book;
  auto old_texture = noise_texture(1, 8, 8);
  book.cache[1] = old_texture;
  book.source = 1;
  GlideSettings a, b;
  b.constant_colour = 0x12345678;
  const GlideVertex v0 = vertex(0, 0, 255, 0, 0, 255), v1 = vertex(100, 0, 255, 0, 0, 255),
                    v2 = vertex(0, 100, 255, 0, 0, 255);
  DrawBatch batch;
  for (const GlideSettings* s : {&a, &a, &b, &a}) queue_triangle(batch, book, *s, v0, v1, v2);
  ASSERT_EQ(batch.draw_calls.size(), 3u);
  glide_gl_flush(*r, 0, batch.draw_calls, batch.triangles);
  EXPECT_EQ(r->counters.draw_calls, 3u);
  EXPECT_EQ(r->counters.triangles, 4u);
  EXPECT_EQ(r->counters.textures_created, 1u);
  EXPECT_EQ(r->counters.unchanged_draw_calls, 0u);
  EXPECT_GT(r->counters.bytes_uploaded, 4u * 36 * 3);
  // The same state once more: counted as unchanged.
  DrawBatch again;
  queue_triangle(again, book, a, v0, v1, v2);
  glide_gl_flush(*r, 0, again.draw_calls, again.triangles);
  EXPECT_EQ(r->counters.unchanged_draw_calls, 1u);
  EXPECT_EQ(r->counters.textures_created, 1u);
  batch = {};  // flushed batches let go of their draw calls
  again = {};

  const GLuint name = r->textures.at(old_texture.get()).name;
  auto is_texture = proc<decltype(glIsTexture)>("glIsTexture");
  ASSERT_TRUE(is_texture(name));
  // Replaced in the cache while a queued draw call still holds it: kept.
  DrawBatch pending;
  queue_triangle(pending, book, a, v0, v1, v2);
  book.cache[1] = noise_texture(2, 8, 8);
  old_texture.reset();
  gl_release_textures(*r);
  EXPECT_TRUE(is_texture(name));
  glide_gl_flush(*r, 0, pending.draw_calls, pending.triangles);
  pending = {};
  gl_release_textures(*r);
  EXPECT_FALSE(is_texture(name));
  EXPECT_EQ(r->textures.size(), 0u);
  gl_release_renderer(*r);
}

TEST_F(GlideGl, DepthClearedToFarPassesAnyPositiveOow) {
  auto r = build(1);
  ASSERT_TRUE(r);
  gl_clear_buffers(*r, 1, true, 0x000000, true, 0.0f);
  SceneTriangle t;
  t.settings.depth_mode = 1;
  t.settings.depth_function = 1;
  t.v[0] = vertex(0, 0, 0, 255, 0, 255, 0.0001f);
  t.v[1] = vertex(640, 0, 0, 255, 0, 255, 0.0001f);
  t.v[2] = vertex(0, 480, 0, 255, 0, 255, 0.0001f);
  DrawBatch batch = batch_of({t});
  glide_gl_flush(*r, 1, batch.draw_calls, batch.triangles);
  const GlColourBuffer read = read_back_colour_buffer(*r, 1);
  EXPECT_EQ(read.pixels[10 * 640 + 10] & 0xFFFFFF, 0x00FF00u);
  gl_release_renderer(*r);
}

// Same picture as the processor within the tolerances above, one group of scenes per test.
class SamePicture : public GlideGl {
 protected:
  SamePicture() {
    textured.colour_combine = {3, 8, 0, 1, false};
    textured.bilinear = false;
  }
  GlideSettings textured;
  std::shared_ptr<const GlideTexture> noise = noise_texture(7, 16, 16);
  std::shared_ptr<const GlideTexture> wide = noise_texture(8, 32, 8);
};

TEST_F(SamePicture, Gouraud) {
  compare(random_triangles(1, 24, [](SceneTriangle&, Lcg&) {}), 1, kExact, "Gouraud");
  compare(random_triangles(2, 12, [](SceneTriangle&, Lcg&) {}), 2, kExact, "Gouraud at scale 2");
}

TEST_F(SamePicture, PointAndBilinearTextures) {
  compare(random_triangles(3, 16, [&](SceneTriangle& t, Lcg& rng) {
            t.settings = textured;
            t.settings.clamp_s = rng.next() % 2;
            t.texture = rng.next() % 2 ? noise : wide;
          }),
          1, kExact, "point sampled");
  compare(random_triangles(4, 16, [&](SceneTriangle& t, Lcg& rng) {
            t.settings = textured;
            t.settings.bilinear = true;
            t.settings.clamp_t = rng.next() % 2;
            t.texture = rng.next() % 2 ? noise : wide;
          }),
          1, kFiltered, "bilinear");
}

TEST_F(SamePicture, CombineFunctionsWithConstantColour) {
  const CombineUnit units[] = {{4, 2, 1, 1, false}, {7, 3, 0, 2, false}, {3, 1, 2, 1, true},
                               {8, 4, 1, 0, false}, {9, 10, 0, 1, false}, {16, 12, 0, 2, false},
                               {2, 0, 1, 1, false}, {6, 11, 0, 1, true}};
  for (const CombineUnit& unit : units) {
    compare(random_triangles(5, 6, [&](SceneTriangle& t, Lcg&) {
              t.settings = textured;
              t.settings.constant_colour = 0x80C06020;
              t.settings.colour_combine = unit;
              t.settings.alpha_combine = {unit.function, unit.factor, unit.local, unit.other, false};
              t.texture = noise;
            }),
            1, kExact, ("combine function " + std::to_string(unit.function)).c_str());
  }
}

TEST_F(SamePicture, AlphaTestAndChromaKey) {
  compare(random_triangles(6, 16, [](SceneTriangle& t, Lcg& rng) {
            const float alphas[] = {40, 110, 180, 250};
            const float a = alphas[rng.next() % 4];
            for (auto& v : t.v) v.a = a;
            t.settings.alpha_test_function = 4;
            t.settings.alpha_reference = 150;
          }),
          1, kExact, "alpha test");
  auto keyed = texture_of(8, 8, [](uint32_t x, uint32_t y) { return (x + y) % 3 == 0 ? 0xFF00FF00u : 0xFF8040C0u; });
  compare(random_triangles(7, 12, [&](SceneTriangle& t, Lcg&) {
            t.settings = textured;
            t.settings.chroma_keying = true;
            t.settings.chroma_value = 0x5500FF00;
            t.texture = keyed;
          }),
          1, kExact, "chroma key");
}

TEST_F(SamePicture, FogBlendingAndDepth) {
  compare(random_triangles(8, 16, [](SceneTriangle& t, Lcg& rng) {
            for (auto& v : t.v) v.oow = rng.uniform(0.01f, 1.0f);
            t.settings.fog_mode = 2;
            t.settings.fog_colour = 0x4080C0;
            t.settings.fog_table = linear_fog_table(1.0f, 60.0f);
          }),
          1, kFiltered, "table fog");
  // Few layers: the processor truncates each blend and GL rounds it, so the gap grows with each one.
  compare(random_triangles(9, 10, [](SceneTriangle& t, Lcg& rng) {
            if (rng.next() % 2) {
              t.settings.blend_source = 4;
              t.settings.blend_destination = 4;
            } else {
              t.settings.blend_source = 1;
              t.settings.blend_destination = 5;
            }
          }),
          1, kExact, "additive and alpha blending");
  compare(random_triangles(10, 20, [](SceneTriangle& t, Lcg& rng) {
            const float oow = rng.uniform(0.05f, 1.0f);
            for (auto& v : t.v) v.oow = oow;
            t.settings.depth_mode = 1;
            t.settings.depth_write = true;
            t.settings.depth_function = rng.next() % 2 ? 1 : 3;
          }),
          1, kExact, "depth functions 1 and 3");
}

// A renderer name from real hardware, and a driver offering 16x.
const GLubyte* hardware_string(GLenum name) {
  static const char kText[] = "Test hardware renderer";
  return name == GL_RENDERER ? reinterpret_cast<const GLubyte*>(kText) : nullptr;
}
decltype(&::glGetFloatv) g_real_get_floatv = nullptr;
void offering_16(GLenum name, GLfloat* value) {
  if (name == 0x84FF) {
    *value = 16.0f;
    return;
  }
  g_real_get_floatv(name, value);
}

TEST_F(GlideGl, AnisotropyFollowsTheRendererAndTheFilter) {
  const auto dir = std::filesystem::temp_directory_path() / ("glide-gl-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  open_log("glide test", "0", LogFolders{"glide", dir, {}});
  EXPECT_EQ(work_out_glide_anisotropy(gl()), 1.0f);  // llvmpipe is software

  GlFunctions hardware = gl();
  hardware.glGetString = &hardware_string;
  g_real_get_floatv = gl().glGetFloatv;
  hardware.glGetFloatv = &offering_16;
  setenv("RECOMP_ANISOTROPY", "4", 1);
  EXPECT_EQ(work_out_glide_anisotropy(hardware), 4.0f);
  unsetenv("RECOMP_ANISOTROPY");
  std::ifstream log(dir / "glide.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("anisotropic filtering 1x (driver offers "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("anisotropic filtering 4x (driver offers 16x)"), std::string::npos) << text.str();

  // Worked out once per run: this process's first answer is the hardware one (16, the default setting).
  if (glide_anisotropy(hardware) != 16.0f) GTEST_SKIP() << "anisotropy already worked out in this process";
  auto r = build(1, &hardware);
  ASSERT_TRUE(r);
  auto tex_parameter = proc<decltype(glGetTexParameterfv)>("glGetTexParameterfv");
  auto anisotropy_after = [&](bool bilinear) {
    SceneTriangle t;
    t.settings.colour_combine = {3, 8, 0, 1, false};
    t.settings.bilinear = bilinear;
    t.texture = noise_texture(3, 4, 4);
    t.v[0] = vertex(0, 0, 0, 0, 0, 255, 1, 0, 0);
    t.v[1] = vertex(64, 0, 0, 0, 0, 255, 1, 256, 0);
    t.v[2] = vertex(0, 64, 0, 0, 0, 255, 1, 0, 256);
    DrawBatch batch = batch_of({t});
    glide_gl_flush(*r, 0, batch.draw_calls, batch.triangles);
    gl().glBindTexture(GL_TEXTURE_2D, r->textures.at(t.texture.get()).name);
    GLfloat value = 0;
    tex_parameter(GL_TEXTURE_2D, 0x84FE, &value);
    return value;
  };
  EXPECT_EQ(anisotropy_after(true), 16.0f);
  EXPECT_EQ(anisotropy_after(false), 1.0f);
  gl_release_renderer(*r);
}

// The handlers on a guest with the window attached.
class GlideOnWindow : public GlideGl {
 protected:
  void SetUp() override {
    GlideGl::SetUp();
    if (HasFatalFailure()) return;
    g.runtime.clock = std::make_shared<FakeClock>();
    read_every_present(*video_);
    g.runtime.video = std::move(video_);
    info = g.alloc(20);
  }
  void TearDown() override {
    unsetenv("RECOMP_SCALE");
    if (g.runtime.glide && g.runtime.glide->gl) gl_release_renderer(*g.runtime.glide->gl);
  }
  uint32_t call(const std::string& name, auto... args) {
    return g.call_std<uint32_t>(g.thunk(name, resolve_import("glide2x.dll", name)), static_cast<uint32_t>(args)...);
  }
  void open_at(const char* scale) {
    setenv("RECOMP_SCALE", scale, 1);
    capture_stdout([&] { call("_grSstWinOpen@28", 0, 7, 0, 0, 0, 2, 1); });
  }
  GlideState& state() { return *g.runtime.glide; }
  uint32_t picture() { return r32(g.c, info + 4); }
  void put(uint32_t x, uint32_t y, uint16_t v) { w16(g.c, picture() + 2 * (y * 640 + x), v); }
  uint16_t get(uint32_t x, uint32_t y) { return r16(g.c, picture() + 2 * (y * 640 + x)); }
  void triangle(float x0, float y0, float x1, float y1, float x2, float y2, float r, float gr, float b) {
    const uint32_t v = g.alloc(180);
    const float corners[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    for (uint32_t i = 0; i < 3; ++i) {
      const float fields[15] = {corners[i][0], corners[i][1], 0, r, gr, b, 0, 255, 1, 0, 0, 0, 0, 0, 0};
      for (uint32_t k = 0; k < 15; ++k) g.f32(v + 60 * i + 4 * k, fields[k]);
    }
    call("_grDrawTriangle@12", v, v + 60, v + 120);
  }
  TestGuest g;
  uint32_t info = 0;
};

TEST_F(GlideOnWindow, LfbWriteAndReadOnTheCard) {
  open_at("3");
  ASSERT_TRUE(state().gl);
  call("_grBufferClear@12", 0x204060, 0, 0xFFFF);
  call("_grLfbLock@24", 1, 1, 0, 0, 0, info);
  EXPECT_EQ(picture(), state().lfb_picture);
  EXPECT_EQ(get(5, 5), 0xF81F);
  call("_grLfbUnlock@8", 1, 1);  // nothing written
  put(10, 20, 0xFFFF);           // after the unlock: never reaches the buffer
  GlColourBuffer read = read_back_colour_buffer(*state().gl, state().back);
  for (uint32_t p : read.pixels) ASSERT_EQ(p & 0xFFFFFF, 0x204060u);

  call("_grLfbLock@24", 1, 1, 0, 0, 0, info);
  put(10, 20, 0xFFFF);
  call("_grLfbUnlock@8", 1, 1);
  read = read_back_colour_buffer(*state().gl, state().back);
  for (uint32_t y = 57; y < 66; ++y) {
    for (uint32_t x = 27; x < 36; ++x) {
      const bool inside = x >= 30 && x <= 32 && y >= 60 && y <= 62;
      EXPECT_EQ(read.pixels[size_t{y} * 1920 + x] & 0xFFFFFF, inside ? 0xFFFFFFu : 0x204060u) << x << "," << y;
    }
  }

  call("_grLfbLock@24", 0, 1, 0, 0, 0, info);
  EXPECT_EQ(get(10, 20), 0xFFFF);
  EXPECT_EQ(get(11, 20), 0x220C);  // 0x204060 in RGB565
  EXPECT_EQ(state().gl->counters.lfb_read_backs, 1u);
}

TEST_F(GlideOnWindow, SnapshotRestoresTheCursorAreaOnTheCard) {
  open_at("1");
  ASSERT_TRUE(state().gl);
  auto back_pixel = [&](uint32_t x, uint32_t y) {
    return read_back_colour_buffer(*state().gl, state().back).pixels[size_t{y} * 640 + x] & 0xFFFFFF;
  };
  // A 3D frame, then the cursor drawn over it through the LFB.
  call("_grBufferClear@12", 0x000080, 0, 0xFFFF);
  g.runtime.cursor = {100, 100};
  call("_grLfbLock@24", 1, 1, 0, 0, 0, info);
  for (uint32_t y = 100; y < 110; ++y)
    for (uint32_t x = 100; x < 110; ++x) put(x, y, 0xFFFF);
  call("_grLfbUnlock@8", 1, 1);
  EXPECT_EQ(back_pixel(105, 105), 0xFFFFFFu);
  EXPECT_TRUE(state().gl_cursor_region.present);
  call("_grBufferSwap@4", 1);

  // A 2D-only frame starts from the last 3D picture without the cursor, once.
  call("_grLfbLock@24", 1, 1, 0, 0, 0, info);
  EXPECT_EQ(back_pixel(105, 105), 0x000080u);
  put(0, 0, 0x001F);
  call("_grLfbUnlock@8", 1, 1);
  call("_grLfbLock@24", 1, 1, 0, 0, 0, info);
  call("_grLfbUnlock@8", 1, 1);
  EXPECT_EQ(back_pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(back_pixel(105, 105), 0x000080u);
}

TEST_F(GlideOnWindow, ReadLockAtScaleTwoTakesNoAverage) {
  open_at("2");
  // Columns of 2 x 2 blocks alternating black and white: an average would give grey.
  for (int x = 0; x < 640; x += 2)
    triangle(static_cast<float>(x), 0, static_cast<float>(x + 1), 0, static_cast<float>(x), 960, 255, 255, 255);
  call("_grLfbLock@24", 0, 1, 0, 0, 0, info);
  for (uint32_t x : {0u, 2u, 100u}) {
    for (uint32_t y : {2u, 200u}) EXPECT_TRUE(get(x, y) == 0xFFFF || get(x, y) == 0) << x << "," << y;
  }
}

TEST_F(GlideOnWindow, GlPictureIsPresentedTheRightWayUp) {
  open_at("1");
  ASSERT_TRUE(state().gl);
  // Glide's top half red.
  triangle(0, 0, 640, 0, 0, 240, 255, 0, 0);
  triangle(640, 0, 640, 240, 0, 240, 255, 0, 0);
  const int before = g_presented.presents;
  call("_grBufferSwap@4", 1);
  ASSERT_GT(g_presented.presents, before);
  const Picture& p = g_presented.picture;
  const Box box = four_three_centred(p.width, p.height);
  EXPECT_RGB_NEAR(g_presented.at(box.x + box.width / 2, box.y + box.height / 4), 255, 0, 0, 1);
  EXPECT_RGB_NEAR(g_presented.at(box.x + box.width / 2, box.y + box.height * 3 / 4), 0, 0, 0, 1);
  // The screenshot source reads the same picture back, rows top-down.
  auto shot = glide_front_picture(g.runtime);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->rgb[0], 255);
  EXPECT_EQ(shot->rgb[(size_t{400} * 640) * 3], 0);
}

TEST(GlideProcessorRoad, RedTriangleIsRedInTheWindow) {
  setenv("RECOMP_GLIDE", "cpu", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  FakeClock clock;
  const uint8_t no_icon[1] = {};
  std::unique_ptr<VideoState> video =
      open_video_with(clock, "glide test", std::span<const uint8_t>(no_icon, 0), real_sdl());
  unsetenv("RECOMP_GLIDE");
  ASSERT_TRUE(video);
  ASSERT_EQ(video->mode, kModeProcessor);
  read_every_present(*video);
  TestGuest g;
  g.runtime.clock = std::make_shared<FakeClock>();
  g.runtime.video = std::move(video);
  setenv("RECOMP_SCALE", "1", 1);
  auto call = [&](const std::string& name, auto... args) {
    return g.call_std<uint32_t>(g.thunk(name, resolve_import("glide2x.dll", name)), static_cast<uint32_t>(args)...);
  };
  capture_stdout([&] { call("_grSstWinOpen@28", 0, 7, 0, 0, 0, 2, 1); });
  unsetenv("RECOMP_SCALE");
  ASSERT_FALSE(g.runtime.glide->gl);
  const uint32_t v = g.alloc(180);
  const float corners[3][2] = {{0, 0}, {640, 0}, {0, 480}};
  for (uint32_t i = 0; i < 3; ++i) {
    const float fields[15] = {corners[i][0], corners[i][1], 0, 255, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 15; ++k) g.f32(v + 60 * i + 4 * k, fields[k]);
  }
  call("_grDrawTriangle@12", v, v + 60, v + 120);
  call("_grBufferSwap@4", 1);
  ASSERT_GT(g_presented.presents, 0);
  const Picture& p = g_presented.picture;
  const Box box = four_three_centred(p.width, p.height);
  EXPECT_RGB_NEAR(g_presented.at(box.x + box.width / 8, box.y + box.height / 8), 255, 0, 0, 1);
  EXPECT_RGB_NEAR(g_presented.at(box.x + box.width * 7 / 8, box.y + box.height * 7 / 8), 0, 0, 0, 1);
}

}  // namespace
}  // namespace recomp::testing

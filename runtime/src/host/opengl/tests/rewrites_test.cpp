#include "runtime/src/host/opengl/rewrites.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/opengl/anisotropy.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/opengl/tests/recording_gl.h"
#include "runtime/testing/test_guest.h"

namespace recomp {
namespace {

using testing::recording_gl;

// A window that records what the OpenGL side asks of it.
struct FakeVideo : GlVideo {
  uint32_t mode_value = kGlModeWindow;
  std::pair<int32_t, int32_t> size{1920, 1080};
  bool accept_interval = true;
  bool vsync = false;
  int presents = 0;
  std::vector<std::string> messages;
  std::vector<uint16_t> uploaded;
  uint32_t mode() const override { return mode_value; }
  std::pair<int32_t, int32_t> gamma_target_size() const override { return size; }
  std::pair<int32_t, int32_t> window_pixels() const override { return size; }
  GlProcLoader proc_loader() const override { return &testing::recording_loader; }
  bool set_swap_interval(int) override { return accept_interval; }
  void set_vsync(bool on) override { vsync = on; }
  void present() override { ++presents; }
  bool upload_gamma_ramp(std::span<const uint16_t> ramp) override {
    if (mode_value != kGlModeGammaTarget) return false;
    uploaded.assign(ramp.begin(), ramp.end());
    return true;
  }
  std::optional<GlPicture> capture() override { return GlPicture{1, 1, {uint8_t(presents), 0, 0}}; }
  void show_overlay_message(std::string_view text) override { messages.emplace_back(text); }
};

TEST(ViewportRewrite, PagesAndHudElementsAsTheScreenGrows) {
  struct Case {
    GlRect in;
    int32_t width, height;
    bool page;
    uint64_t hud;
    GlRect out;
  };
  const Case cases[] = {
      {{640, 300, 640, 480}, 1920, 1080, true, 2, {240, 0, 1440, 1080}},
      {{700, 400, 100, 50}, 1920, 1080, true, 2, {375, 225, 225, 113}},
      {{0, 0, 1920, 1080}, 1920, 1080, true, 2, {-1200, -675, 4320, 2430}},
      {{80, 60, 640, 480}, 800, 600, true, 2, {0, 0, 800, 600}},
      {{0, 0, 640, 480}, 640, 480, true, 2, {0, 0, 640, 480}},
      {{16, 16, 64, 64}, 1920, 1080, false, 2, {36, 36, 144, 144}},
      {{1800, 16, 100, 64}, 1920, 1080, false, 2, {1650, 36, 225, 144}},
      {{900, 1000, 120, 40}, 1920, 1080, false, 2, {825, 900, 270, 90}},
      {{900, 1000, 120, 40}, 1920, 1080, false, 1, {859, 945, 202, 68}},
      {{16, 16, 64, 64}, 1280, 960, false, 4, {48, 48, 192, 192}},
      {{16, 16, 64, 64}, 640, 480, false, 2, {16, 16, 64, 64}},
      {{16, 16, 64, 64}, 1920, 1080, false, 0, {16, 16, 64, 64}},
      {{0, 0, 960, 64}, 1920, 1080, false, 2, {0, 0, 960, 64}},
      {{0, 0, 64, 540}, 1920, 1080, false, 2, {0, 0, 64, 540}},
      {{16, 16, 64, 64}, 1920, 1080, false, 9, {36, 36, 144, 144}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(rewrite_viewport(k.in, k.width, k.height, k.page, k.hud), k.out)
        << k.in.x << "," << k.in.y << " at " << k.width << "x" << k.height;
  }
  // Far outside the 32-bit range the edges clamp instead of overflowing.
  const GlRect huge = rewrite_viewport({INT32_MAX, 0, 64, 64}, 1920, 1080, true, 2);
  EXPECT_EQ(huge.x, INT32_MAX);
}

TEST(HudTextures, ClampedByNameUnderTheHudFolder) {
  struct Case {
    const char* name;
    bool clamped;
  };
  const Case cases[] = {
      {"TEXTURES\\HUD\\Health.tga", true}, {"textures/hud/hudplasma.tga", false}, {"textures/hud/hudwater.tga", false},
      {"textures/hud/bubbles", false},     {"textures/hud/.tga", true},           {"textures/hud", false},
      {"textures/hud/", true},             {"textures/world/wall.tga", false},    {"textures/hud/bubbles2", true},
  };
  for (const Case& k : cases) EXPECT_EQ(is_clamped_hud_texture(k.name), k.clamped) << k.name;
}

TEST(GuestGlString, ExtensionsListAndCutAnswers) {
  testing::TestGuest g;
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {0x1F03});
  const uint32_t a = guest_gl_string(g.c, "ignored");
  const uint32_t b = guest_gl_string(g.c, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(r32(g.c, a - 12), 126u) << "block of the list and its NUL";
  EXPECT_EQ(read_guest_string(g.c, a),
            "GL_ARB_multitexture GL_EXT_texture_env_add GL_EXT_compiled_vertex_array GL_ARB_texture_env_combine "
            "GL_EXT_texture_env_combine");
  EXPECT_EQ(read_guest_string(g.c, b), read_guest_string(g.c, a));

  g.words(g.c.esp + 4, {0x1F01});
  EXPECT_EQ(guest_gl_string(g.c, nullptr), 0u);
  const std::string long_answer(300, 'r');
  const uint32_t cut = guest_gl_string(g.c, long_answer.c_str());
  EXPECT_EQ(r32(g.c, cut - 12), 256u);
  EXPECT_EQ(read_guest_string(g.c, cut), std::string(255, 'r'));
  // A two-byte character at bytes 255 and 256 is left out whole; others become one byte each.
  const std::string split = std::string(254, 'a') + "\xC3\xA9" + "zz";
  EXPECT_EQ(read_guest_bytes(g.c, guest_gl_string(g.c, split.c_str())), std::string(254, 'a'));
  EXPECT_EQ(read_guest_bytes(g.c, guest_gl_string(g.c, "x\xC3\xA9y\xFF")), "x\xE9y\xFD");
}

// The handlers as the engine reaches them, on the recording stand-in.
class GlHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_recording_gl();
    g.runtime.opengl.video = video;
    g.c.runtime = &g.runtime;
    set_gl_proc_loader(&testing::recording_loader);
    recording_gl().replaced["glGetIntegerv"] = reinterpret_cast<GlHostFn>(&bound_texture);
  }
  void call(std::string_view name, std::initializer_list<uint32_t> words) {
    g.c.esp = 0x6FFF0000;
    g.words(g.c.esp + 4, words);
    recording_gl().calls.clear();
    if (GuestApiHandler gdi32 = resolve_gdi32_gl(name)) {
      gdi32(g.c);
    } else {
      const uint32_t address = resolve_opengl32(g.c, name);
      g.c.thunks[address - kThunkBase].handler(g.c);
    }
    EXPECT_EQ(g.c.esp, 0x6FFF0000u + 4 + 4 * words.size()) << name;
  }
  std::vector<uint64_t> host_values(std::string_view name) {
    for (const testing::GlCall& c : recording_gl().calls)
      if (c.name == name) return c.values;
    return {};
  }
  void image_record(uint32_t texture, const char* name, uint32_t number) {
    const uint32_t at = 0xCEFBC8 + (texture - 1024) * 124;
    g.text(at, name);
    g.words(at + 80, {number});
  }
  static void bound_texture(GLenum, GLint* out) { *out = bound; }
  static inline GLint bound = 0;
  testing::TestGuest g;
  std::shared_ptr<FakeVideo> video = std::make_shared<FakeVideo>();
};

TEST_F(GlHandlers, ViewportRaisesThePageFlagAndSwapMovesIt) {
  call("glViewport", {640, 300, 640, 480});
  EXPECT_EQ(host_values("glViewport"), (std::vector<uint64_t>{240, 0, 1440, 1080}));
  call("glScissor", {700, 400, 100, 50});
  EXPECT_EQ(host_values("glScissor"), (std::vector<uint64_t>{375, 225, 225, 113}));
  EXPECT_FALSE(page_2d_flag(g.c));
  swap_buffers(g.c);
  EXPECT_TRUE(page_2d_flag(g.c));
  call("glViewport", {16, 16, 64, 64});
  EXPECT_EQ(host_values("glViewport"), (std::vector<uint64_t>{36, 36, 144, 144}));
  swap_buffers(g.c);
  EXPECT_FALSE(page_2d_flag(g.c));
}

TEST_F(GlHandlers, WrapClampsHudPicturesAndEveryGlClamp) {
  image_record(1030, "TEXTURES\\HUD\\Health.tga", 1030);
  image_record(1031, "textures/world/wall.tga", 1031);
  image_record(1032, "textures/hud/ammo.tga", 7);  // record of another texture
  struct Case {
    GLint texture;
    uint32_t param;
    uint32_t host;
  };
  const Case cases[] = {{1030, GL_REPEAT, GL_CLAMP_TO_EDGE}, {1031, GL_REPEAT, GL_REPEAT}, {1032, GL_REPEAT, GL_REPEAT},
                        {5, GL_REPEAT, GL_REPEAT},           {5, GL_CLAMP, GL_CLAMP_TO_EDGE}, {1030, GL_LINEAR, GL_LINEAR}};
  for (const Case& k : cases) {
    bound = k.texture;
    call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, k.param});
    EXPECT_EQ(host_values("glTexParameteri"), (std::vector<uint64_t>{GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, k.host}));
  }
  bound = 1030;
  call("glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, std::bit_cast<uint32_t>(10497.0f)});
  EXPECT_EQ(host_values("glTexParameterf")[2], std::bit_cast<uint32_t>(33071.0f));
  call("glTexParameterf", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, std::bit_cast<uint32_t>(10497.5f)});
  EXPECT_EQ(host_values("glTexParameterf")[2], std::bit_cast<uint32_t>(10497.5f));
  EXPECT_TRUE(host_values("glGetIntegerv").empty()) << "a fractional param is never looked at";
}

TEST_F(GlHandlers, FrontAndBackBuffersAreTheAttachmentInTheGammaTarget) {
  struct Case {
    uint32_t mode;
    uint32_t buffer;
    uint32_t host;
  };
  const Case cases[] = {{kGlModeGammaTarget, GL_BACK, GL_COLOR_ATTACHMENT0},
                        {kGlModeGammaTarget, GL_FRONT_AND_BACK, GL_COLOR_ATTACHMENT0},
                        {kGlModeGammaTarget, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0},
                        {kGlModeGammaTarget, GL_AUX0, GL_AUX0},
                        {kGlModeWindow, GL_BACK, GL_BACK}};
  for (const Case& k : cases) {
    video->mode_value = k.mode;
    call("glReadBuffer", {k.buffer});
    EXPECT_EQ(host_values("glReadBuffer"), (std::vector<uint64_t>{k.host}));
    call("glDrawBuffer", {k.buffer});
    EXPECT_EQ(host_values("glDrawBuffer"), (std::vector<uint64_t>{k.host}));
  }
  call("glLockArraysEXT", {0, 100});
  call("glUnlockArraysEXT", {});
  EXPECT_TRUE(recording_gl().calls.empty());
}

TEST_F(GlHandlers, DescribePixelFormatWritesOnlyTheOneFormat) {
  const uint32_t out = g.alloc(64);
  struct Case {
    uint32_t format, size, descriptor;
    bool written;
  };
  const Case cases[] = {{2, 40, out, false}, {1, 39, out, false}, {1, 40, 0, false}, {1, 40, out, true}};
  for (const Case& k : cases) {
    std::memset(g.c.memory + out, 0xEE, 64);
    call("wglDescribePixelFormat", {32, k.format, k.size, k.descriptor});
    EXPECT_EQ(g.c.eax, 1u);
    if (!k.written) {
      EXPECT_EQ(g.c.memory[out], 0xEE);
      continue;
    }
    const uint8_t expected[40] = {40, 0, 1, 0, 0x25, 0, 0, 0, 0, 32, 8, 16, 8, 8, 8, 0, 8, 24, 0, 0,
                                  0,  0, 0, 24, 8,   0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0, 0,  0, 0};
    EXPECT_EQ(std::memcmp(g.c.memory + out, expected, 40), 0);
    EXPECT_EQ(g.c.memory[out + 40], 0xEE);
  }
}

TEST_F(GlHandlers, GammaRampsNoteEachNewRampOnce) {
  video->mode_value = kGlModeGammaTarget;
  const uint32_t ramp = g.alloc(1536);
  for (uint32_t i = 0; i < 768; ++i) w16(g.c, ramp + 2 * i, static_cast<uint16_t>((i % 256) * 257));
  std::string printed = testing::capture_stdout([&] { call("SetDeviceGammaRamp", {32, ramp}); });
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(printed, "") << "the identity ramp is the starting ramp";
  for (uint32_t i = 0; i < 256; ++i) w16(g.c, ramp + 2 * i, static_cast<uint16_t>(65535 - i * 257));
  printed = testing::capture_stdout([&] {
    call("SetDeviceGammaRamp", {32, ramp});
    call("SetDeviceGammaRamp", {32, ramp});
  });
  EXPECT_EQ(printed, "gamma ramp: red 65535 32639 0\n");
  EXPECT_EQ(video->uploaded[0], 65535);
  const uint32_t back = g.alloc(1536);
  call("GetDeviceGammaRamp", {32, back});
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(std::memcmp(g.c.memory + back, g.c.memory + ramp, 1536), 0);

  video->mode_value = kGlModeWindow;
  std::memset(g.c.memory + back, 0xEE, 1536);
  call("GetDeviceGammaRamp", {32, back});
  EXPECT_EQ(g.c.eax, 0u);
  EXPECT_EQ(g.c.memory[back], 0xEE);
  call("SetDeviceGammaRamp", {32, ramp});
  EXPECT_EQ(g.c.eax, 0u);
}

TEST(GammaRampBeforeAnySet, IsTheIdentity) {
  testing::TestGuest g;
  auto video = std::make_shared<FakeVideo>();
  video->mode_value = kGlModeGammaTarget;
  g.runtime.opengl.video = video;
  g.c.runtime = &g.runtime;
  const uint32_t back = g.alloc(1536);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {32, back});
  resolve_gdi32_gl("GetDeviceGammaRamp")(g.c);
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(r16(g.c, back + 2 * 255), 65535);
  EXPECT_EQ(r16(g.c, back + 2 * 256), 0);
}

TEST_F(GlHandlers, SwapIntervalFollowsWhatSdlAccepts) {
  call("wglSwapIntervalEXT", {1});
  EXPECT_TRUE(video->vsync);
  call("wglSwapIntervalEXT", {0});
  EXPECT_FALSE(video->vsync);
  video->accept_interval = false;
  call("wglSwapIntervalEXT", {1});
  EXPECT_FALSE(video->vsync);
  video->accept_interval = true;
  video->mode_value = kGlModeProcessor;
  call("wglSwapIntervalEXT", {1});
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_FALSE(video->vsync);
}

TEST_F(GlHandlers, ProcessorDrawingGetsNoContext) {
  video->mode_value = kGlModeProcessor;
  set_gl_proc_loader(nullptr);
  const std::string printed = testing::capture_stdout([&] { call("wglCreateContext", {32}); });
  EXPECT_EQ(g.c.eax, 0u);
  EXPECT_EQ(printed, "opengl32: no window with OpenGL, so no context\n");
  g.c.esp = 0x6FFF0000;
  EXPECT_STOP(g.c.thunks[resolve_opengl32(g.c, "glBegin") - kThunkBase].handler(g.c),
              "\"glBegin\" called before wglCreateContext");
  video->mode_value = kGlModeWindow;
  call("wglCreateContext", {32});
  EXPECT_EQ(g.c.eax, kGlContextHandle);
  EXPECT_EQ(gl_proc_loader(), &testing::recording_loader);
}

TEST_F(GlHandlers, WglGetProcAddressResolvesTheGuestName) {
  const uint32_t name = g.alloc(32);
  g.text(name, "glVertex3f");
  call("wglGetProcAddress", {name});
  EXPECT_EQ(g.c.thunks[g.c.eax - kThunkBase].name, "opengl32.dll!glVertex3f");
}

std::vector<std::tuple<std::string, std::string, uint64_t>> settings_written;
Result<void> record_setting(std::string_view title, std::string_view key, uint64_t index) {
  settings_written.emplace_back(title, key, index);
  return {};
}
Result<void> unwritable_setting(std::string_view, std::string_view, uint64_t) {
  return fail("/p/launcher.ini can't be written: it can't be read as text");
}

TEST_F(GlHandlers, HudPressesStepTheSizeAtTheSwap) {
  gl_frame_hooks().write_mod_setting = &record_setting;
  g.runtime.title = "Game";
  g.runtime.option_values = {{"scale", 1}, {"hud_size", 3}};
  g.runtime.hud_size_presses = 3;
  std::string printed = testing::capture_stdout([&] { swap_buffers(g.c); });
  EXPECT_EQ(g.runtime.option_values[1].second, 1u);
  EXPECT_EQ(printed, "note: HUD size 75% (F8)\n");
  EXPECT_EQ(video->messages, (std::vector<std::string>{"HUD size 75% (F8)"}));
  ASSERT_EQ(settings_written.size(), 1u);
  EXPECT_EQ(settings_written[0], std::make_tuple(std::string("Game"), std::string("hud_size"), uint64_t{1}));
  EXPECT_EQ(testing::capture_stdout([&] { swap_buffers(g.c); }), "");

  g.runtime.option_values = {};
  g.runtime.hud_size_presses = 4;
  EXPECT_EQ(testing::capture_stdout([&] { swap_buffers(g.c); }), "note: HUD size 125% (F8)\n");
  EXPECT_EQ(g.runtime.option_values, (std::vector<std::pair<std::string, uint64_t>>{{"hud_size", 3}}));

  // A scripted run changes the size without writing, and keeps every swapped frame.
  g.runtime.script.active = true;
  g.runtime.hud_size_presses = 5;
  testing::capture_stdout([&] { swap_buffers(g.c); });
  EXPECT_EQ(settings_written.size(), 2u);
  EXPECT_EQ(g.runtime.option_values[0].second, 4u);
  EXPECT_EQ(latest_frame(g.runtime)->rgb[0], video->presents - 1);
  swap_buffers(g.c);
  EXPECT_EQ(latest_frame(g.runtime)->rgb[0], video->presents - 1);

  // A choice that can't be kept says why on the screen.
  g.runtime.script.active = false;
  gl_frame_hooks().write_mod_setting = &unwritable_setting;
  g.runtime.hud_size_presses = 6;
  EXPECT_EQ(testing::capture_stdout([&] { swap_buffers(g.c); }), "note: HUD size Original (F8)\n");
  EXPECT_EQ(video->messages.back(), "/p/launcher.ini can't be written: it can't be read as text");
  gl_frame_hooks().write_mod_setting = nullptr;
}

TEST(SwapWithoutWindow, StillCountsAndRotatesThePageFlags) {
  testing::reset_recording_gl();
  testing::TestGuest g;
  g.c.runtime = &g.runtime;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {0, 0, 640, 480});
  resolve_gdi32_gl("SwapBuffers");
  g.c.thunks[resolve_opengl32(g.c, "glViewport") - kThunkBase].handler(g.c);
  EXPECT_EQ(recording_gl().calls.back().values, (std::vector<uint64_t>{0, 0, 640, 480}));
  g.c.esp = 0x6FFF0000;
  resolve_gdi32_gl("SwapBuffers")(g.c);
  EXPECT_EQ(g.c.eax, 1u);
  EXPECT_EQ(g.c.esp, 0x6FFF0008u);
  EXPECT_EQ(g.runtime.ddraw.frame_counter, 1u) << "the run's count of presented frames";
  EXPECT_TRUE(page_2d_flag(g.c));
}

// Anisotropy on the recording stand-in, with the renderer string and maximum answered here.
float driver_max = 16.0f;
int errors_left = 0;
const char* renderer = "Test hardware renderer";
std::vector<std::string> logged;
void get_float(GLenum pname, GLfloat* out) {
  recording_gl().calls.push_back({"glGetFloatv", {pname}});
  if (pname == 0x84FF && driver_max > 0) *out = driver_max;
}
GLenum get_error() { return errors_left > 0 ? (--errors_left, GL_INVALID_ENUM) : GL_NO_ERROR; }
const GLubyte* get_string(GLenum) { return reinterpret_cast<const GLubyte*>(renderer); }

class Anisotropy : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::reset_recording_gl();
    set_gl_proc_loader(&testing::recording_loader);
    recording_gl().replaced["glGetFloatv"] = reinterpret_cast<GlHostFn>(&get_float);
    recording_gl().replaced["glGetError"] = reinterpret_cast<GlHostFn>(&get_error);
    recording_gl().replaced["glGetString"] = reinterpret_cast<GlHostFn>(&get_string);
    gl_frame_hooks().log_line = [](std::string_view text) { logged.emplace_back(text); };
    gl_frame_hooks().is_software_renderer = [](std::string_view r) { return r.find("llvmpipe") != r.npos; };
    gl_frame_hooks().anisotropy_setting = [] { return setting; };
  }
  std::vector<uint64_t> anisotropy_sets() {
    std::vector<uint64_t> out;
    for (const testing::GlCall& c : recording_gl().calls)
      if (c.name == "glTexParameterf" && c.values[1] == 0x84FE) out.push_back(c.values[2]);
    return out;
  }
  static inline float setting = 16.0f;
};

TEST_F(Anisotropy, HardwareRendererGetsTheDriverMaximumOnMipmaps) {
  errors_left = 2;
  AnisotropyLevel level;
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  EXPECT_EQ(errors_left, 0) << "the query's errors are drained";
  EXPECT_EQ(logged, (std::vector<std::string>{"anisotropic filtering 16x (driver Test hardware renderer offers 16x)"}));
  const auto bits = [](float v) { return uint64_t{std::bit_cast<uint32_t>(v)}; };
  EXPECT_EQ(anisotropy_sets(), (std::vector<uint64_t>{bits(16.0f), bits(1.0f), bits(1.0f), bits(16.0f)}));
}

TEST_F(Anisotropy, LevelFromSettingMaximumAndRenderer) {
  struct Case {
    float max;
    float setting;
    const char* renderer;
    float level;
  };
  const Case cases[] = {{16, 4, "Test hardware renderer", 4},
                        {2, 8, "Test hardware renderer", 2},
                        {16, 16, "llvmpipe (LLVM 15.0.7, 256 bits)", 1},
                        {0, 16, "Test hardware renderer", 1},
                        {16, std::numeric_limits<float>::quiet_NaN(), "Test hardware renderer", 16},
                        {2.5f, 16, "Test hardware renderer", 2.5f}};
  for (const Case& k : cases) {
    driver_max = k.max;
    setting = k.setting;
    renderer = k.renderer;
    AnisotropyLevel level;
    EXPECT_EQ(level.level(), k.level) << k.renderer << " " << k.max;
  }
  EXPECT_EQ(logged.back(), "anisotropic filtering 2.5x (driver Test hardware renderer offers 2.5x)");
}

TEST_F(Anisotropy, OtherParametersNeverRunTheSetUp) {
  AnisotropyLevel level;
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  level.apply(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  EXPECT_EQ(recording_gl().asked.count("glGetFloatv"), 0u);
  EXPECT_TRUE(recording_gl().calls.empty());
}

}  // namespace
}  // namespace recomp

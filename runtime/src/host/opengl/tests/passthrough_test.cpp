#include "runtime/src/host/opengl/passthrough.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>

#include "runtime/src/host/mod/guest_strings.h"
#include "runtime/src/host/opengl/opengl32.h"
#include "runtime/src/host/opengl/rewrites.h"
#include "runtime/src/host/opengl/tests/gl_header.h"
#include "runtime/src/host/opengl/tests/recording_gl.h"
#include "runtime/testing/test_guest.h"

// GLboolean answers that leave junk above the low byte of EAX, as a host ABI allows.
extern "C" GLboolean recomp_test_true_with_junk();
extern "C" GLboolean recomp_test_false_with_junk();
asm(R"(
  .text
  .globl recomp_test_true_with_junk
recomp_test_true_with_junk:
  movl $0xABCDEF01, %eax
  ret
  .globl recomp_test_false_with_junk
recomp_test_false_with_junk:
  movl $0xABCDEF00, %eax
  ret
)");

namespace recomp {
namespace {

using testing::GlPrototype;
using testing::RecordingGl;
using testing::recording_gl;

// Each suite starts from a fresh stand-in, slot cache and loader.
class FreshGl : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_recording_gl(); }
};
class GlNames : public FreshGl {};
class Opengl32Resolver : public FreshGl {};
class GlPassthrough : public FreshGl {};
class GlPassthroughStops : public FreshGl {};
class GlPassthroughRanges : public FreshGl {};

bool is_served_gl11(const std::string& name) {
  return name != "glGetTexLevelParameterfv" && name != "glGetTexLevelParameteriv";
}

TEST_F(GlNames, EveryOpenGl11NameResolves) {
  testing::TestGuest g;
  const std::vector<GlPrototype> header = testing::gl11_prototypes();
  ASSERT_EQ(header.size(), 336u);
  const std::set<std::string> rewritten = {"glViewport",   "glScissor",       "glReadBuffer",
                                           "glDrawBuffer", "glTexParameteri", "glTexParameterf"};
  int passthrough = 0, rewrites = 0;
  for (const GlPrototype& p : header) {
    const uint32_t address = resolve_opengl32(g.c, p.name);
    ASSERT_EQ(address, kThunkBase + g.c.thunks.size() - 1) << p.name;
    const ImportThunk& thunk = g.c.thunks.back();
    EXPECT_EQ(thunk.name, "opengl32.dll!" + p.name);
    if (!is_served_gl11(p.name)) {
      EXPECT_EQ(thunk.handler, nullptr);
      EXPECT_STOP(dispatch_indirect(g.c, address), "the runtime doesn't have opengl32.dll!" + p.name + " yet");
    } else if (rewritten.count(p.name)) {
      EXPECT_EQ(thunk.handler, lookup_gl_rewrite(p.name)) << p.name;
      ++rewrites;
    } else {
      EXPECT_EQ(thunk.handler, lookup_gl_passthrough(p.name)) << p.name;
      ++passthrough;
    }
  }
  EXPECT_EQ(passthrough, 328);
  EXPECT_EQ(rewrites, 6);
  for (std::string_view name : kGlExtensionNames) EXPECT_NE(resolve_opengl32(g.c, name), 0u);
}

TEST_F(GlNames, LookupServesExactlyTheFamilyWithItsLengths) {
  std::set<std::string> expected;
  for (const GlPrototype& p : testing::gl11_prototypes())
    if (is_served_gl11(p.name)) expected.insert(p.name);
  for (std::string_view name : kGlExtensionNames) expected.insert(std::string(name));
  ASSERT_EQ(expected.size(), 339u);
  std::map<size_t, int> lengths;
  std::set<GuestApiHandler> handlers;
  for (const std::string& name : expected) {
    const GuestApiHandler handler = lookup_gl_passthrough(name);
    ASSERT_NE(handler, nullptr) << name;
    handlers.insert(handler);
    lengths[name.size()] += 1;
  }
  EXPECT_EQ(handlers.size(), 339u) << "no routine is reached by two names";
  const std::map<size_t, int> histogram = {{5, 1},   {6, 3},   {7, 15},  {8, 16},  {9, 31},  {10, 51},
                                           {11, 52}, {12, 44}, {13, 59}, {14, 26}, {15, 12}, {16, 11},
                                           {17, 4},  {18, 2},  {19, 7},  {20, 3},  {21, 1},  {24, 1}};
  EXPECT_EQ(lengths, histogram);
}

TEST_F(GlNames, LookupComparesTheWholeNameExactly) {
  struct Case {
    std::string name;
    bool served;
  };
  const Case cases[] = {
      {"glEnd", true},
      {"glend", false},
      {"GLEND", false},
      {"glEnd ", false},
      {std::string("glEnd\0", 6), false},
      {"glVertex3fv", true},
      {"glVertex3fvv", false},
      {"glActiveTexture", false},
      {"glMultiTexCoord2f", false},
      {"glClientActiveTextureARB", true},
      {"glGetTexLevelParameteriv", false},
      {"", false},
      {"gl", false},
      {"glViewport", true},
  };
  for (const Case& k : cases) EXPECT_EQ(lookup_gl_passthrough(k.name) != nullptr, k.served) << k.name;
}

TEST_F(Opengl32Resolver, AnswersThunksZeroOrNotes) {
  testing::TestGuest g;
  const uint32_t first = resolve_opengl32(g.c, "glVertex3f");
  const uint32_t second = resolve_opengl32(g.c, "glVertex3f");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(g.c.thunks[first - kThunkBase].handler, g.c.thunks[second - kThunkBase].handler);

  struct Case {
    std::string name;
    std::string printed;
  };
  const Case zero_cases[] = {
      {"wglGetExtensionsString3DFX", ""},
      {"wglSwapLayerBuffers", "opengl32: no wglSwapLayerBuffers\n"},
      {"wgl", "opengl32: no wgl\n"},
      {"wgl3DFX", ""},
  };
  for (const Case& k : zero_cases) {
    const size_t thunks = g.c.thunks.size();
    uint32_t address = 1;
    EXPECT_EQ(testing::capture_stdout([&] { address = resolve_opengl32(g.c, k.name); }), k.printed) << k.name;
    EXPECT_EQ(address, 0u) << k.name;
    EXPECT_EQ(g.c.thunks.size(), thunks) << k.name;
  }
  const uint32_t capitals = resolve_opengl32(g.c, "GLVIEWPORT");
  EXPECT_EQ(g.c.thunks[capitals - kThunkBase].name, "opengl32.dll!GLVIEWPORT");
  EXPECT_EQ(g.c.thunks[capitals - kThunkBase].handler, nullptr);
}

TEST(Opengl32Name, LastPartOfThePathDecides) {
  struct Case {
    const char* path;
    bool opengl;
  };
  const Case cases[] = {
      {"opengl32.dll", true},       {"OPENGL32", true},         {"C:\\WINDOWS\\SYSTEM\\OpenGL32.DLL", true},
      {"a/b\\c/opengl32.dll", true}, {"opengl32.dll.bak", false}, {"opengl32.dll\\", false},
      {"opengl32/", false},          {"3dfxopengl32.dll", false}, {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(is_opengl32_name(k.path), k.opengl) << k.path;
}

// The kinds of a parameter as the header text spells it.
enum class Kind { Int, Float, Double, Pointer };
Kind kind_of(const std::string& type) {
  if (type.find('*') != std::string::npos) return Kind::Pointer;
  if (type.find("GLdouble") != std::string::npos || type.find("GLclampd") != std::string::npos) return Kind::Double;
  if (type.find("GLfloat") != std::string::npos || type.find("GLclampf") != std::string::npos) return Kind::Float;
  return Kind::Int;
}
uint64_t int_mask(const std::string& type) {
  if (type.find("GLbyte") != std::string::npos || type.find("GLubyte") != std::string::npos ||
      type.find("GLboolean") != std::string::npos)
    return 0xFF;
  if (type.find("GLshort") != std::string::npos || type.find("GLushort") != std::string::npos) return 0xFFFF;
  return 0xFFFFFFFF;
}

// Prototypes of the five extension functions, as their extension specifications give them.
std::vector<GlPrototype> extension_prototypes() {
  return {{"glUnlockArraysEXT", "void", {}},
          {"glLockArraysEXT", "void", {"GLint", "GLsizei"}},
          {"glClientActiveTextureARB", "void", {"GLenum"}},
          {"glActiveTextureARB", "void", {"GLenum"}},
          {"glMultiTexCoord2fARB", "void", {"GLenum", "GLfloat", "GLfloat"}}};
}

TEST_F(GlPassthrough, EveryMemberForwardsItsWordsAndPops) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  RecordingGl& gl = recording_gl();
  gl.replaced["glIsEnabled"] = reinterpret_cast<GlHostFn>(&recomp_test_true_with_junk);
  gl.replaced["glIsList"] = reinterpret_cast<GlHostFn>(&recomp_test_true_with_junk);
  gl.replaced["glIsTexture"] = reinterpret_cast<GlHostFn>(&recomp_test_false_with_junk);
  gl.replaced["glAreTexturesResident"] = reinterpret_cast<GlHostFn>(&recomp_test_false_with_junk);
  const std::map<std::string, uint32_t> booleans = {
      {"glIsEnabled", 1}, {"glIsList", 1}, {"glIsTexture", 0}, {"glAreTexturesResident", 0}};
  // The argument bytes each one pops, from its prototype.
  const std::map<std::string, uint32_t> pops = {{"glClearDepth", 12}, {"glOrtho", 52}, {"glRotated", 36},
                                                {"glMap2d", 60},      {"glEnd", 4},     {"glGetError", 4},
                                                {"glTexImage2D", 40}, {"glBitmap", 32}};
  std::vector<GlPrototype> all;
  for (const GlPrototype& p : testing::gl11_prototypes())
    if (is_served_gl11(p.name)) all.push_back(p);
  for (const GlPrototype& p : extension_prototypes()) all.push_back(p);
  int checked = 0;
  for (const GlPrototype& p : all) {
    SCOPED_TRACE(p.name);
    const GuestApiHandler handler = lookup_gl_passthrough(p.name);
    ASSERT_NE(handler, nullptr);
    // Distinct words per kind; the first pointer is 0, the others point into guest memory.
    std::vector<uint32_t> words;
    bool first_pointer = true;
    for (size_t i = 0; i < p.parameters.size(); ++i) {
      const auto k = static_cast<uint32_t>(i);
      switch (kind_of(p.parameters[i])) {
        case Kind::Int: words.push_back(0x80000100u + k); break;
        case Kind::Float: words.push_back(std::bit_cast<uint32_t>(1.5f + static_cast<float>(k))); break;
        case Kind::Double: {
          const uint64_t bits = std::bit_cast<uint64_t>(2.25 + k);
          words.push_back(static_cast<uint32_t>(bits));
          words.push_back(static_cast<uint32_t>(bits >> 32));
          break;
        }
        case Kind::Pointer:
          words.push_back(first_pointer ? 0 : 0x00401000u + 0x100 * k);
          first_pointer = false;
          break;
      }
    }
    g.c.esp = 0x6FFF0000;
    w32(g.c, g.c.esp, 0xEFFFFFF0);
    for (size_t i = 0; i < words.size(); ++i) w32(g.c, g.c.esp + 4 + 4 * static_cast<uint32_t>(i), words[i]);
    gl.calls.clear();
    g.c.eax = 0xDEADBEEF;
    handler(g.c);
    EXPECT_EQ(g.c.esp, 0x6FFF0000u + 4 + 4 * words.size());
    if (auto pop = pops.find(p.name); pop != pops.end()) {
      EXPECT_EQ(g.c.esp - 0x6FFF0000u, pop->second);
    }

    if (auto b = booleans.find(p.name); b != booleans.end()) {
      EXPECT_EQ(g.c.eax, b->second);
      ++checked;
      continue;
    }
    if (p.result == "void") {
      EXPECT_EQ(g.c.eax, 0u);
    } else if (p.name == "glGetString") {
      EXPECT_EQ(read_guest_string(g.c, g.c.eax), "stand-in renderer");
    } else {
      EXPECT_EQ(g.c.eax, testing::answer_for(gl_slot(p.name)));
    }

    // The member's own call is the last one (range checks may ask the pixel-store state first).
    ASSERT_FALSE(gl.calls.empty());
    const testing::GlCall& call = gl.calls.back();
    EXPECT_EQ(call.name, p.name);
    ASSERT_EQ(call.values.size(), p.parameters.size());
    size_t w = 0;
    for (size_t i = 0; i < p.parameters.size(); ++i) {
      const std::string& type = p.parameters[i];
      switch (kind_of(type)) {
        case Kind::Int: EXPECT_EQ(call.values[i], words[w] & int_mask(type)) << i; ++w; break;
        case Kind::Float: EXPECT_EQ(call.values[i], words[w]) << i; ++w; break;
        case Kind::Double: EXPECT_EQ(call.values[i], uint64_t{words[w + 1]} << 32 | words[w]) << i; w += 2; break;
        case Kind::Pointer:
          if (p.name == "glGetPointerv") {  // a local of the handler, never the guest word
            ++w;
            break;
          }
          EXPECT_EQ(call.values[i], words[w] ? reinterpret_cast<uintptr_t>(g.c.memory + words[w]) : 0) << i;
          ++w;
          break;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 339);
  // Each host function was asked for once, however often it was called.
  for (const auto& [name, count] : gl.asked) EXPECT_EQ(count, 1) << name;
}

TEST_F(GlPassthrough, RotatedReceivesTheDoubleFromTwoWords) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {0x00000000, 0x40568000, 0, 0, 0, 0, 0, 0});
  lookup_gl_passthrough("glRotated")(g.c);
  EXPECT_EQ(std::bit_cast<double>(recording_gl().calls.back().values[0]), 90.0);
  EXPECT_EQ(g.c.esp, 0x6FFF0000u + 36);
}

TEST_F(GlPassthrough, StackWordsWrapAtTheTopOfMemory) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0xFFFFFFF8;
  g.words(0xFFFFFFFC, {0x1701});  // word 0
  g.words(0, {0x2222});           // word 1 at guest address 0
  lookup_gl_passthrough("glHint")(g.c);
  EXPECT_EQ(recording_gl().calls.back().values, (std::vector<uint64_t>{0x1701, 0x2222}));
  EXPECT_EQ(g.c.esp, 0xFFFFFFF8u + 12);
}

TEST_F(GlPassthrough, GetStringFillsTheSlotTheOtherHandlersUse) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {GL_RENDERER});
  lookup_gl_passthrough("glGetString")(g.c);
  EXPECT_NE(gl_proc_cache.slots[216], nullptr);
  EXPECT_EQ(gl_proc(216, "glGetString"), gl_proc_cache.slots[216]);
  EXPECT_EQ(recording_gl().asked["glGetString"], 1);
}

TEST_F(GlPassthrough, GetPointervWritesOnlyTheGuestWord) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  const uint32_t out = g.alloc(16);
  g.words(out, {0x11111111, 0x22222222});
  struct Case {
    void* host;
    uint32_t expected;
  };
  int outside = 0;
  const Case cases[] = {{g.c.memory + 0x00501234, 0x00501234}, {&outside, 0}, {nullptr, 0}};
  for (const Case& k : cases) {
    recording_gl().pointer_answer = k.host;
    g.c.esp = 0x6FFF0000;
    g.words(g.c.esp + 4, {GL_VERTEX_ARRAY_POINTER, out});
    lookup_gl_passthrough("glGetPointerv")(g.c);
    EXPECT_EQ(r32(g.c, out), k.expected);
    EXPECT_EQ(r32(g.c, out + 4), 0x22222222u);
    EXPECT_EQ(g.c.esp, 0x6FFF0000u + 12);
  }
}

TEST_F(GlPassthroughStops, MemberBeforeAnyContextNamesItself) {
  testing::TestGuest g;
  g.c.esp = 0x6FFF0000;
  EXPECT_STOP(lookup_gl_passthrough("glBegin")(g.c), "\"glBegin\" called before wglCreateContext");
  EXPECT_EQ(gl_proc_cache.slots[gl_slot("glBegin")], nullptr);
  EXPECT_STOP(lookup_gl_passthrough("glEnd")(g.c), "\"glEnd\" called before wglCreateContext");
}

TEST_F(GlPassthroughStops, HostWithoutTheFunction) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  recording_gl().missing = "glIndexubv";
  g.c.esp = 0x6FFF0000;
  EXPECT_STOP(lookup_gl_passthrough("glIndexubv")(g.c), "this OpenGL has no \"glIndexubv\"");
}

TEST_F(GlPassthroughStops, QuotedNamesEscapeUnprintableBytes) {
  EXPECT_EQ(quoted_c_string(std::string("gl\"a\\b\x01\xC3\xA9", 9)), "\"gl\\\"a\\\\b\\x01\\xc3\\xa9\"");
}

TEST_F(GlPassthroughRanges, ImagePastTheTopStopsBeforeTheHost) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0x6FFF0000;
  // 256 x 256 RGBA bytes from 0xFFFF0000 end 0x30000 past the top.
  g.words(g.c.esp + 4, {GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0xFFFF0000});
  recording_gl().calls.clear();
  EXPECT_STOP(lookup_gl_passthrough("glTexImage2D")(g.c),
              "glTexImage2D: guest range 0xffff0000 + 262144 runs past the end of the game's memory");
  for (const testing::GlCall& call : recording_gl().calls) EXPECT_EQ(call.name, "glGetIntegerv");

  // The same image lower down reaches the host.
  g.words(g.c.esp + 36, {0xFFFB0000});
  lookup_gl_passthrough("glTexImage2D")(g.c);
  EXPECT_EQ(recording_gl().calls.back().name, "glTexImage2D");

  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {4, 0xFFFFFFF8});
  EXPECT_STOP(lookup_gl_passthrough("glDeleteTextures")(g.c),
              "glDeleteTextures: guest range 0xfffffff8 + 16 runs past the end of the game's memory");
}

// A format or type whose size isn't listed would leave the range unchecked (the driver takes
// GL_ABGR_EXT): it stops before the host sees the call.
TEST_F(GlPassthroughRanges, UnlistedFormatsAndTypesStop) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  struct Case {
    uint32_t format, type;
    const char* message;
  };
  const Case cases[] = {
      {GL_ABGR_EXT, GL_UNSIGNED_BYTE, "glTexImage2D: pixel format 0x8000 is not one the game uses"},
      {GL_RGBA, 0x1234, "glTexImage2D: pixel type 0x1234 is not one the game uses"},
  };
  for (const Case& k : cases) {
    g.c.esp = 0x6FFF0000;
    g.words(g.c.esp + 4, {GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, k.format, k.type, 0x00500000});
    recording_gl().calls.clear();
    EXPECT_STOP(lookup_gl_passthrough("glTexImage2D")(g.c), k.message);
    for (const testing::GlCall& call : recording_gl().calls) EXPECT_NE(call.name, "glTexImage2D");
  }
}

// glGetTexImage writes the whole level: its size is asked of the driver before the call.
void level_of_64(GLenum, GLint, GLenum pname, GLint* value) { *value = pname == GL_TEXTURE_WIDTH ? 64 : 32; }

TEST_F(GlPassthroughRanges, TextureReadBackIntoAShortRangeStops) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  recording_gl().replaced["glGetTexLevelParameteriv"] = reinterpret_cast<GlHostFn>(&level_of_64);
  g.c.esp = 0x6FFF0000;
  // 64 x 32 RGBA bytes are 8192; 0xFFFFF000 leaves 4096.
  g.words(g.c.esp + 4, {GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0xFFFFF000});
  recording_gl().calls.clear();
  EXPECT_STOP(lookup_gl_passthrough("glGetTexImage")(g.c),
              "glGetTexImage: guest range 0xfffff000 + 8192 runs past the end of the game's memory");
  for (const testing::GlCall& call : recording_gl().calls) EXPECT_NE(call.name, "glGetTexImage");

  g.words(g.c.esp + 20, {0xFFFFE000});
  lookup_gl_passthrough("glGetTexImage")(g.c);
  EXPECT_EQ(recording_gl().calls.back().name, "glGetTexImage");
}

TEST_F(GlPassthroughRanges, VectorAtTheTopReadsInsideTheGuardTail) {
  testing::TestGuest g;
  set_gl_proc_loader(&testing::recording_loader);
  g.c.esp = 0x6FFF0000;
  g.words(g.c.esp + 4, {0xFFFFFFF8});
  lookup_gl_passthrough("glColor4fv")(g.c);
  EXPECT_EQ(recording_gl().calls.back().values[0], reinterpret_cast<uintptr_t>(g.c.memory + 0xFFFFFFF8u));
}

TEST(ImageExtent, FollowsThePixelStoreRules) {
  struct Case {
    int64_t width, height;
    uint32_t format, type;
    PixelStore store;
    std::optional<uint64_t> bytes;
  };
  const Case cases[] = {
      {256, 256, GL_RGBA, GL_UNSIGNED_BYTE, {}, 262144},
      {3, 2, GL_RGB, GL_UNSIGNED_BYTE, {}, 12 + 9},           // rows of 9 bytes padded to 12
      {3, 2, GL_RGB, GL_UNSIGNED_BYTE, {0, 0, 0, 1}, 18},
      {4, 4, GL_RGBA, GL_UNSIGNED_BYTE, {8, 1, 2, 4}, (1 + 3) * 32 + (2 + 4) * 4},
      {5, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {}, 12 + 10},
      {9, 2, GL_COLOR_INDEX, GL_BITMAP, {}, 4 + 2},
      {0, 100, GL_RGBA, GL_UNSIGNED_BYTE, {}, 0},
      {-1, 100, GL_RGBA, GL_UNSIGNED_BYTE, {}, 0},
      {8, 8, 0x1234, GL_UNSIGNED_BYTE, {}, std::nullopt},
      {8, 8, GL_RGBA, 0x1234, {}, std::nullopt},
      {0, 8, GL_ABGR_EXT, GL_UNSIGNED_BYTE, {}, std::nullopt},
  };
  for (const Case& k : cases)
    EXPECT_EQ(image_extent(k.width, k.height, k.format, k.type, k.store), k.bytes) << k.width << "x" << k.height;
}

}  // namespace
}  // namespace recomp

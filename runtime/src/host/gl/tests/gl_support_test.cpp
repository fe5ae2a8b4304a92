#include "runtime/src/host/gl/gl_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace recomp {
namespace {

TEST(GlSupport, SoftwareRendererNames) {
  EXPECT_TRUE(is_software_renderer("LLVMPIPE (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(is_software_renderer("softpipe"));
  EXPECT_TRUE(is_software_renderer("Google SwiftShader"));
  EXPECT_TRUE(is_software_renderer("GDI Generic Software Rasterizer"));
  EXPECT_FALSE(is_software_renderer("AMD Radeon RX 6600 (radeonsi, navi23)"));
  EXPECT_FALSE(is_software_renderer(""));
}

TEST(GlSupport, AnisotropySetting) {
  struct Case {
    const char* value;
    float expect;
  };
  for (const Case& row : {Case{" 8 ", 8}, {"0.5", 1}, {"64", 16}, {"x", 16}, {nullptr, 16}, {"", 16}, {"4x", 16},
                          {"+2.5", 2.5f}, {"0x8", 16}, {"1e400", 16}, {"-3", 1}, {"inf", 16}}) {
    EXPECT_EQ(anisotropy_from(row.value), row.expect) << (row.value ? row.value : "(unset)");
  }
  for (const char* nan : {"nan", "NaN", " NAN\t", "-nan"}) EXPECT_TRUE(std::isnan(anisotropy_from(nan))) << nan;
  EXPECT_EQ(anisotropy_from("nan(1)"), 16);
}

TEST(GlSupport, TableLayoutFollowsTheLoadOrder) {
  static_assert(sizeof(GlFunctions) == kGlFunctionCount * sizeof(void*));
  std::vector<std::string> asked;
  auto gl = load_gl_functions([&](const char* name) -> void* {
    asked.emplace_back(name);
    return reinterpret_cast<void*>(asked.size());
  });
  ASSERT_TRUE(gl);
  ASSERT_EQ(asked.size(), 70u);
  EXPECT_EQ(asked.front(), "glViewport");
  EXPECT_EQ(asked.back(), "glDeleteBuffers");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gl->glBlitFramebuffer), 26u);
}

TEST(GlSupport, MissingFunctionStopsTheLoad) {
  int asked = 0;
  ::testing::internal::CaptureStderr();
  auto gl = load_gl_functions([&](const char* name) -> void* {
    ++asked;
    return std::string_view(name) == "glBlitFramebuffer" ? nullptr : reinterpret_cast<void*>(1);
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "this OpenGL has no glBlitFramebuffer\n");
  EXPECT_FALSE(gl);
  EXPECT_EQ(asked, 26);
}

}  // namespace
}  // namespace recomp

#pragma once
// Glide drawn by the graphics card: the queued triangles go through one GLSL program into
// off-screen framebuffers at the Glide surface size. Game thread only (the context lives there).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runtime/src/host/gl/gl_support.h"
#include "runtime/src/host/glide_raster/glide_batch.h"

namespace recomp {

// Per-frame totals, added to the Glide statistics and zeroed at every swap.
struct GlideGlCounters {
  uint64_t bytes_uploaded = 0;
  uint32_t draw_calls = 0;
  uint32_t unchanged_draw_calls = 0;
  uint32_t triangles = 0;
  uint32_t textures_created = 0;
  uint32_t lfb_read_backs = 0;

  GlideGlCounters& operator+=(const GlideGlCounters& n) {
    bytes_uploaded += n.bytes_uploaded;
    draw_calls += n.draw_calls;
    unchanged_draw_calls += n.unchanged_draw_calls;
    triangles += n.triangles;
    textures_created += n.textures_created;
    lfb_read_backs += n.lfb_read_backs;
    return *this;
  }
};

// 0 and 1: the two colour buffers (sharing the depth texture); 2: the snapshot; 3: the region
// under the cursor; 4: the 640 x 480 read-back target.
struct GlRenderTargets {
  GLuint framebuffer[5] = {};
  GLuint colour[5] = {};
};
inline constexpr int kSnapshotTarget = 2;
inline constexpr int kCursorTarget = 3;
inline constexpr int kReadBackTarget = 4;

// The 3D picture saved around the cursor, in surface pixels.
struct GlCursorRegion {
  bool present = false;
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct GlideGlTexture {
  GLuint name = 0;
  std::shared_ptr<const GlideTexture> texture;  // keeps the identity alive while mapped
};

struct GlideGlUniforms {
  GLint texture_scale = -1, textured = -1, color = -1, alpha = -1, color_invert = -1, alpha_invert = -1,
        constant = -1, chroma = -1, chroma_value = -1, alpha_test = -1, alpha_reference = -1, fog_mode = -1,
        fog_color = -1, fog_table = -1, texture = -1;
};

struct GlideGlRenderer {
  GlFunctions gl;
  uint32_t width = 0, height = 0, scale = 1;
  GLuint program = 0;
  GlideGlUniforms u;
  GLuint vertex_array = 0;
  GLuint buffer = 0;
  std::vector<float> vertices;
  GLuint depth_texture = 0;
  GLuint lfb_texture = 0;
  GlRenderTargets targets;
  PictureProgram picture;
  std::unordered_map<const GlideTexture*, GlideGlTexture> textures;
  // The state applied last; its texture by identity only, so that it keeps no texture alive.
  struct Applied {
    const GlideTexture* texture = nullptr;
    GlideSettings settings;
  };
  std::optional<Applied> applied;
  GlideGlCounters counters;

  GlideGlRenderer() = default;
  GlideGlRenderer(const GlideGlRenderer&) = delete;
  GlideGlRenderer& operator=(const GlideGlRenderer&) = delete;
};

// Builds the renderer for 640 x 480 times the scale, or the error text.
std::variant<std::unique_ptr<GlideGlRenderer>, std::string> glide_gl_build_program(const GlFunctions& gl,
                                                                                   uint32_t scale);
// Deletes the renderer's GL objects (textures, framebuffers, programs, vertex arrays and its
// buffer); the context must be current.
void gl_release_renderer(GlideGlRenderer& r);
// A render target: (framebuffer, colour texture), or the error text.
std::variant<std::pair<GLuint, GLuint>, std::string> make_render_target(const GlFunctions& gl, GLsizei width,
                                                                         GLsizei height, GLint filter, bool with_depth,
                                                                         GLuint depth_texture);

// Draws the queued triangles into the framebuffer of the back index.
void glide_gl_flush(GlideGlRenderer& r, uint32_t back, const std::vector<DrawCall>& draw_calls,
                    const std::vector<QueuedTriangle>& triangles);
void gl_clear_buffers(GlideGlRenderer& r, uint32_t index, bool colour_write, uint32_t colour, bool depth_write,
                      float depth);
// Deletes the GL textures that only the map still holds.
void gl_release_textures(GlideGlRenderer& r);

// The LFB picture (640 x 480 RGB565 pixels, top row first) into or out of a colour buffer.
void gl_write_lfb(GlideGlRenderer& r, uint32_t index, const void* picture);
void gl_read_lfb(GlideGlRenderer& r, uint32_t index, void* picture);
// Copies the front buffer into the snapshot target, with the saved cursor region pasted back.
void gl_make_snapshot(GlideGlRenderer& r, uint32_t front, const GlCursorRegion& region);
// Copies the snapshot over a colour buffer.
void gl_apply_snapshot(GlideGlRenderer& r, uint32_t index);
// Saves a rectangle of a colour buffer into the cursor target.
void gl_save_cursor_region(GlideGlRenderer& r, uint32_t index, const GlCursorRegion& region);

struct GlColourBuffer {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, Glide's row 0 first
};
GlColourBuffer read_back_colour_buffer(GlideGlRenderer& r, uint32_t index);

// The anisotropy for Glide textures: worked out (and logged) once per run.
float glide_anisotropy(const GlFunctions& gl);
// The same, worked out afresh each time (tests).
float work_out_glide_anisotropy(const GlFunctions& gl);

}  // namespace recomp

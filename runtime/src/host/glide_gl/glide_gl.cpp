#include "runtime/src/host/glide_gl/glide_gl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <tuple>

#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

constexpr GLenum kMaxAnisotropy = 0x84FF;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLsizei kVertexBytes = 36;

constexpr std::string_view kVertexShader = R"(#version 330 core
in vec3 a_position;
in vec4 a_color;
in vec2 a_texture;
uniform vec2 u_texture_scale;
out vec4 v_color;
out vec3 v_texture;
void main() {
  gl_Position = vec4(a_position.x / 320.0 - 1.0, a_position.y / 240.0 - 1.0, 0.0, 1.0);
  v_color = a_color;
  v_texture = vec3(a_texture.x * u_texture_scale.x, a_texture.y * u_texture_scale.y, a_position.z);
}
)";

// The processor's pixel pipeline on 0..255 values: same tables, same order.
constexpr std::string_view kFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec3 v_texture;
out vec4 o_colour;
uniform int u_textured;
uniform ivec4 u_color;
uniform ivec4 u_alpha;
uniform int u_color_invert;
uniform int u_alpha_invert;
uniform vec4 u_constant;
uniform int u_chroma;
uniform vec3 u_chroma_value;
uniform int u_alpha_test;
uniform float u_alpha_reference;
uniform int u_fog_mode;
uniform vec3 u_fog_color;
uniform float u_fog_table[64];
uniform sampler2D u_texture;

vec3 combine(int function, vec3 local, float local_alpha, vec3 other, vec3 f) {
  if (function == 0) return vec3(0.0);
  if (function == 1) return local;
  if (function == 2) return vec3(local_alpha);
  if (function == 3) return other * f;
  if (function == 4) return other * f + local;
  if (function == 5) return other * f + local_alpha;
  if (function == 6) return (other - local) * f;
  if (function == 7) return (other - local) * f + local;
  if (function == 8) return (other - local) * f + local_alpha;
  if (function == 9) return -local * f;
  if (function == 16) return -local * f + local;
  if (function == 17) return -local * f + local_alpha;
  return local;
}

vec3 finish(vec3 v, int invert) {
  vec3 c = clamp(v, 0.0, 255.0);
  return invert != 0 ? 255.0 - c : c;
}

bool passes(int function, float a, float b) {
  if (function == 0) return false;
  if (function == 1) return a < b;
  if (function == 2) return a == b;
  if (function == 3) return a <= b;
  if (function == 4) return a > b;
  if (function == 5) return a != b;
  if (function == 6) return a >= b;
  return true;
}

float ladder(int i) { return intBitsToFloat((3 + i / 4 + 127) << 23) / float(8 - i % 4); }

float table_fog(float w) {
  float wp = max(w, 1.0);
  int i = 62;
  if (!isinf(wp)) {
    int bits = floatBitsToInt(wp);
    int e = ((bits >> 23) & 255) - 127;
    float q = intBitsToFloat((bits & 0x7FFFFF) | 0x3F800000);
    int index = 4 * e + int(q >= 8.0 / 7.0) + int(q >= 8.0 / 6.0) + int(q >= 8.0 / 5.0);
    i = min(index, 62);
  }
  float lo = ladder(i);
  float hi = ladder(i + 1);
  float k = clamp((wp - lo) / (hi - lo), 0.0, 1.0);
  return u_fog_table[i] + (u_fog_table[i + 1] - u_fog_table[i]) * k;
}

void main() {
  float w = 1.0 / v_texture.z;
  vec4 texel = vec4(255.0);
  if (u_textured != 0) texel = texture(u_texture, v_texture.xy * w) * 255.0;
  if (u_chroma != 0 && floor(texel.rgb + 0.5) == u_chroma_value) discard;

  float a = v_color.a;
  float a_local = u_alpha.z == 1 ? u_constant.a : a;
  float a_other = u_alpha.w == 1 ? texel.a : (u_alpha.w == 2 ? u_constant.a : a);
  float af;
  int code = u_alpha.y;
  if (code == 0) af = 0.0;
  else if (code == 1 || code == 3) af = a_local;
  else if (code == 2) af = a_other;
  else if (code == 4) af = texel.a;
  else if (code == 9 || code == 11) af = 255.0 - a_local;
  else if (code == 10) af = 255.0 - a_other;
  else if (code == 12) af = 255.0 - texel.a;
  else af = 255.0;
  float alpha = finish(combine(u_alpha.x, vec3(a_local), a_local, vec3(a_other), vec3(af / 255.0)), u_alpha_invert).x;
  if (!passes(u_alpha_test, alpha, u_alpha_reference)) discard;

  vec3 local = u_color.z == 1 ? u_constant.rgb : v_color.rgb;
  float local_alpha = u_color.z == 1 ? u_constant.a : a;
  vec3 other = u_color.w == 1 ? texel.rgb : (u_color.w == 2 ? u_constant.rgb : v_color.rgb);
  float other_alpha = u_color.w == 1 ? texel.a : (u_color.w == 2 ? u_constant.a : a);
  vec3 f;
  code = u_color.y;
  if (code == 0) f = vec3(0.0);
  else if (code == 1) f = local;
  else if (code == 2) f = vec3(other_alpha);
  else if (code == 3) f = vec3(local_alpha);
  else if (code == 4) f = vec3(texel.a);
  else if (code == 9) f = 255.0 - local;
  else if (code == 10) f = vec3(255.0 - other_alpha);
  else if (code == 11) f = vec3(255.0 - local_alpha);
  else if (code == 12) f = vec3(255.0 - texel.a);
  else f = vec3(255.0);
  vec3 colour = finish(combine(u_color.x, local, local_alpha, other, f / 255.0), u_color_invert);

  float fog = 0.0;
  int fog_mode = u_fog_mode & 3;
  if (fog_mode == 2) fog = table_fog(w);
  if (fog_mode == 1) fog = a;
  if (fog > 0.0) colour = colour + (u_fog_color - colour) * fog / 255.0;

  o_colour = vec4(colour, alpha) / 255.0;
  gl_FragDepth = clamp(v_texture.z, 0.0, 1.0);
}
)";

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

std::string float_text(float value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void check_index(uint32_t index) {
  if (index > 1) stop("Glide asked for colour buffer " + std::to_string(index));
}

GLenum depth_function(uint32_t code) {
  // Reversed: the stored depth is oow, not w.
  static constexpr GLenum kFunctions[] = {GL_NEVER, GL_GREATER, GL_EQUAL, GL_GEQUAL, GL_LESS, GL_NOTEQUAL, GL_LEQUAL};
  return code < 7 ? kFunctions[code] : GL_ALWAYS;
}

GLenum source_factor(uint32_t code) {
  static constexpr GLenum kFactors[] = {GL_ZERO, GL_SRC_ALPHA, GL_DST_COLOR, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_ONE_MINUS_DST_COLOR, GL_ZERO};
  return code < 8 ? kFactors[code] : GL_ONE;
}

GLenum destination_factor(uint32_t code) {
  static constexpr GLenum kFactors[] = {GL_ZERO, GL_SRC_ALPHA, GL_SRC_COLOR, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR, GL_ZERO};
  if (code < 8) return kFactors[code];
  return code == 15 ? GL_SRC_COLOR : GL_ONE;
}

void blit(const GlFunctions& gl, GLuint from, GLuint to, GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0,
          GLint dy0, GLint dx1, GLint dy1) {
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GLuint texture_for(GlideGlRenderer& r, const std::shared_ptr<const GlideTexture>& texture) {
  auto it = r.textures.find(texture.get());
  if (it != r.textures.end()) return it->second.name;
  const GlFunctions& gl = r.gl;
  GLuint name = make_texture(gl, GL_LINEAR);
  for (size_t k = 0; k < texture->levels.size(); ++k) {
    const TextureLevel& level = texture->levels[k];
    gl.glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(k), GL_RGBA8, static_cast<GLsizei>(level.width),
                    static_cast<GLsizei>(level.height), 0, GL_BGRA, GL_UNSIGNED_BYTE, level.pixels.data());
    r.counters.bytes_uploaded += uint64_t{level.pixels.size()} * 4;
  }
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->levels.size()) - 1);
  gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, -0.5f);
  r.textures.emplace(texture.get(), GlideGlTexture{name, texture});
  r.counters.textures_created += 1;
  return name;
}

bool same_call(const GlideGlRenderer::Applied& a, const DrawCall& b) {
  return a.texture == b.texture.get() && same_settings(a.settings, b.settings);
}

void apply_state(GlideGlRenderer& r, const DrawCall& call) {
  const GlFunctions& gl = r.gl;
  const GlideSettings& g = call.settings;
  const GlideGlUniforms& u = r.u;
  const bool textured = call.texture && !call.texture->levels.empty();
  if (textured) {
    gl.glBindTexture(GL_TEXTURE_2D, texture_for(r, call.texture));
  }

  const int64_t s = r.scale;
  auto at_least_0 = [](int64_t v) { return static_cast<GLint>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  gl.glEnable(GL_SCISSOR_TEST);
  gl.glScissor(at_least_0(int64_t{g.clip_min_x} * s), at_least_0(int64_t{g.clip_min_y} * s),
               at_least_0((int64_t{g.clip_max_x} - g.clip_min_x) * s),
               at_least_0((int64_t{g.clip_max_y} - g.clip_min_y) * s));
  const GLboolean write = g.colour_write ? GL_TRUE : GL_FALSE;
  gl.glColorMask(write, write, write, write);

  if (g.depth_mode != 0) {
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(depth_function(g.depth_function));
  } else if (g.depth_write) {
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_ALWAYS);
  } else {
    gl.glDisable(GL_DEPTH_TEST);
  }
  gl.glDepthMask(g.depth_write ? GL_TRUE : GL_FALSE);

  if (g.blend_source == 4 && g.blend_destination == 0) {
    gl.glDisable(GL_BLEND);
  } else {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(source_factor(g.blend_source), destination_factor(g.blend_destination));
  }

  auto unit = [&](GLint location, const CombineUnit& c) {
    gl.glUniform4i(location, static_cast<GLint>(c.function), static_cast<GLint>(c.factor), static_cast<GLint>(c.local),
                   static_cast<GLint>(c.other));
  };
  auto byte = [](uint32_t v, int shift) { return static_cast<float>((v >> shift) & 0xFF); };
  unit(u.color, g.colour_combine);
  gl.glUniform1i(u.color_invert, g.colour_combine.invert ? 1 : 0);
  unit(u.alpha, g.alpha_combine);
  gl.glUniform1i(u.alpha_invert, g.alpha_combine.invert ? 1 : 0);
  gl.glUniform4f(u.constant, byte(g.constant_colour, 16), byte(g.constant_colour, 8), byte(g.constant_colour, 0),
                 byte(g.constant_colour, 24));
  gl.glUniform1i(u.chroma, g.chroma_keying ? 1 : 0);
  gl.glUniform3f(u.chroma_value, byte(g.chroma_value, 16), byte(g.chroma_value, 8), byte(g.chroma_value, 0));
  gl.glUniform1i(u.alpha_test, static_cast<GLint>(g.alpha_test_function));
  gl.glUniform1f(u.alpha_reference, g.alpha_reference);
  gl.glUniform1i(u.fog_mode, static_cast<GLint>(g.fog_mode));
  gl.glUniform3f(u.fog_color, byte(g.fog_colour, 16), byte(g.fog_colour, 8), byte(g.fog_colour, 0));
  if ((g.fog_mode & 3) == 2) {
    float table[64];
    for (size_t i = 0; i < 64; ++i) table[i] = static_cast<float>(g.fog_table[i]);
    gl.glUniform1fv(u.fog_table, 64, table);
  }
  gl.glUniform1i(u.textured, textured ? 1 : 0);

  if (textured) {
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g.bilinear ? GL_LINEAR : GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g.bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    const float anisotropy = glide_anisotropy(gl);
    if (anisotropy > 1.0f) gl.glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, g.bilinear ? anisotropy : 1.0f);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, g.clamp_s ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, g.clamp_t ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl.glUniform2f(u.texture_scale, 1.0f / (256.0f * call.texture->s_scale), 1.0f / (256.0f * call.texture->t_scale));
  }
}

void bind_target(GlideGlRenderer& r, uint32_t index) {
  check_index(index);
  r.gl.glBindFramebuffer(GL_FRAMEBUFFER, r.targets.framebuffer[index]);
  r.gl.glViewport(0, 0, static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height));
}

}  // namespace

std::variant<std::pair<GLuint, GLuint>, std::string> make_render_target(const GlFunctions& gl, GLsizei width,
                                                                         GLsizei height, GLint filter, bool with_depth,
                                                                         GLuint depth_texture) {
  const GLuint texture = make_texture(gl, filter);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (with_depth) gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
  const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    gl.glDeleteTextures(1, &texture);
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " buffer can't be drawn to (status " +
           hex(status) + ")";
  }
  gl.glClearColor(0, 0, 0, 1);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  return std::pair{framebuffer, texture};
}

std::variant<std::unique_ptr<GlideGlRenderer>, std::string> glide_gl_build_program(const GlFunctions& gl,
                                                                                   uint32_t scale) {
  auto r = std::make_unique<GlideGlRenderer>();
  r->gl = gl;
  r->scale = scale;
  r->width = 640 * scale;
  r->height = 480 * scale;
  auto fail = [&](std::string text) -> std::variant<std::unique_ptr<GlideGlRenderer>, std::string> {
    gl_release_renderer(*r);
    return text;
  };

  auto linked = link_program(gl, kVertexShader, kFragmentShader, {"a_position", "a_color", "a_texture"});
  if (auto* error = std::get_if<std::string>(&linked)) return fail(std::move(*error));
  r->program = std::get<GLuint>(linked);
  auto uniform = [&](const char* name) { return gl.glGetUniformLocation(r->program, name); };
  GlideGlUniforms& u = r->u;
  u.texture_scale = uniform("u_texture_scale");
  u.textured = uniform("u_textured");
  u.color = uniform("u_color");
  u.alpha = uniform("u_alpha");
  u.color_invert = uniform("u_color_invert");
  u.alpha_invert = uniform("u_alpha_invert");
  u.constant = uniform("u_constant");
  u.chroma = uniform("u_chroma");
  u.chroma_value = uniform("u_chroma_value");
  u.alpha_test = uniform("u_alpha_test");
  u.alpha_reference = uniform("u_alpha_reference");
  u.fog_mode = uniform("u_fog_mode");
  u.fog_color = uniform("u_fog_color");
  u.fog_table = uniform("u_fog_table");
  u.texture = uniform("u_texture");

  const auto w = static_cast<GLsizei>(r->width), h = static_cast<GLsizei>(r->height);
  r->depth_texture = make_texture(gl, GL_NEAREST);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  r->lfb_texture = make_texture(gl, GL_NEAREST);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5, 640, 480, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  gl.glGenVertexArrays(1, &r->vertex_array);
  gl.glBindVertexArray(r->vertex_array);
  gl.glGenBuffers(1, &r->buffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, r->buffer);
  gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(0));
  gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(12));
  gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexBytes, reinterpret_cast<const void*>(28));
  for (GLuint a = 0; a < 3; ++a) gl.glEnableVertexAttribArray(a);
  gl.glUseProgram(r->program);
  gl.glUniform1i(u.texture, 0);

  struct Wanted {
    GLsizei width, height;
    GLint filter;
    bool depth;
  };
  const Wanted wanted[5] = {{w, h, GL_LINEAR, true},
                            {w, h, GL_LINEAR, true},
                            {w, h, GL_NEAREST, false},
                            {static_cast<GLsizei>(48 * scale), static_cast<GLsizei>(64 * scale), GL_NEAREST, false},
                            {640, 480, GL_NEAREST, false}};
  for (int i = 0; i < 5; ++i) {
    auto made = make_render_target(gl, wanted[i].width, wanted[i].height, wanted[i].filter, wanted[i].depth,
                                   r->depth_texture);
    if (auto* error = std::get_if<std::string>(&made)) return fail(std::move(*error));
    std::tie(r->targets.framebuffer[i], r->targets.colour[i]) = std::get<std::pair<GLuint, GLuint>>(made);
  }
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);

  auto picture = make_picture_program(gl);
  if (auto* error = std::get_if<std::string>(&picture)) return fail(std::move(*error));
  r->picture = std::get<PictureProgram>(picture);

  if (const GLenum error = gl.glGetError(); error != GL_NO_ERROR)
    return fail("OpenGL error " + hex(error) + " while setting up");
  return r;
}

void gl_release_renderer(GlideGlRenderer& r) {
  const GlFunctions& gl = r.gl;
  if (!gl.glDeleteTextures) return;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (int i = 0; i < 5; ++i) {
    if (r.targets.framebuffer[i]) gl.glDeleteFramebuffers(1, &r.targets.framebuffer[i]);
    if (r.targets.colour[i]) gl.glDeleteTextures(1, &r.targets.colour[i]);
  }
  r.targets = {};
  for (GLuint* t : {&r.depth_texture, &r.lfb_texture}) {
    if (*t) gl.glDeleteTextures(1, t);
    *t = 0;
  }
  for (auto& [key, entry] : r.textures) gl.glDeleteTextures(1, &entry.name);
  r.textures.clear();
  if (r.program) gl.glDeleteProgram(r.program);
  if (r.vertex_array) gl.glDeleteVertexArrays(1, &r.vertex_array);
  if (r.buffer) gl.glDeleteBuffers(1, &r.buffer);
  r.program = r.vertex_array = r.buffer = 0;
  delete_picture_program(gl, r.picture);
}

void glide_gl_flush(GlideGlRenderer& r, uint32_t back, const std::vector<DrawCall>& draw_calls,
                    const std::vector<QueuedTriangle>& triangles) {
  check_index(back);
  struct Run {
    uint32_t call;
    GLint first;
    GLsizei count;
  };
  std::vector<Run> runs;
  r.vertices.clear();
  for (const QueuedTriangle& t : triangles) {
    if (t.draw_call >= draw_calls.size()) stop("a queued triangle names a missing draw call");
    const GlideVertex* v = t.v;
    const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
    if (area == 0.0f || !std::isfinite(area)) continue;
    const uint32_t cull = draw_calls[t.draw_call].settings.cull_mode;
    if ((cull == 1 && area < 0.0f) || (cull == 2 && area > 0.0f)) continue;
    const auto first = static_cast<GLint>(r.vertices.size() / 9);
    for (int i = 0; i < 3; ++i) {
      r.vertices.insert(r.vertices.end(), {v[i].x, v[i].y, v[i].oow, v[i].r, v[i].g, v[i].b, v[i].a, v[i].sow, v[i].tow});
    }
    if (!runs.empty() && runs.back().call == t.draw_call) {
      runs.back().count += 3;
    } else {
      runs.push_back(Run{t.draw_call, first, 3});
    }
  }
  if (runs.empty()) return;
  const GlFunctions& gl = r.gl;
  bind_target(r, back);
  gl.glUseProgram(r.program);
  gl.glBindVertexArray(r.vertex_array);
  gl.glBindBuffer(GL_ARRAY_BUFFER, r.buffer);
  const auto bytes = static_cast<GLsizeiptr>(r.vertices.size() * sizeof(float));
  gl.glBufferData(GL_ARRAY_BUFFER, bytes, r.vertices.data(), GL_STREAM_DRAW);
  r.counters.bytes_uploaded += static_cast<uint64_t>(bytes);
  gl.glActiveTexture(GL_TEXTURE0);
  for (const Run& run : runs) {
    const DrawCall& call = draw_calls[run.call];
    r.counters.draw_calls += 1;
    r.counters.triangles += static_cast<uint32_t>(run.count / 3);
    if (r.applied && same_call(*r.applied, call)) r.counters.unchanged_draw_calls += 1;
    apply_state(r, call);
    r.applied = GlideGlRenderer::Applied{call.texture.get(), call.settings};
    gl.glDrawArrays(GL_TRIANGLES, run.first, run.count);
  }
}

void gl_clear_buffers(GlideGlRenderer& r, uint32_t index, bool colour_write, uint32_t colour, bool depth_write,
                      float depth) {
  const GlFunctions& gl = r.gl;
  bind_target(r, index);
  r.applied.reset();
  gl.glDisable(GL_SCISSOR_TEST);
  GLbitfield bits = 0;
  if (colour_write) {
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(colour & 0xFF) / 255.0f, 1.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth_write) {
    gl.glDepthMask(GL_TRUE);
    gl.glClearDepth(depth > 0.0f ? std::min(depth, 1.0f) : 0.0f);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) gl.glClear(bits);
}

void gl_release_textures(GlideGlRenderer& r) {
  for (auto it = r.textures.begin(); it != r.textures.end();) {
    if (it->second.texture.use_count() == 1) {
      // A later texture may be made at the same address: it must not count as the one applied.
      if (r.applied && r.applied->texture == it->first) r.applied.reset();
      r.gl.glDeleteTextures(1, &it->second.name);
      it = r.textures.erase(it);
    } else {
      ++it;
    }
  }
}

void gl_write_lfb(GlideGlRenderer& r, uint32_t index, const void* picture) {
  const GlFunctions& gl = r.gl;
  bind_target(r, index);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, r.lfb_texture);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, picture);
  r.counters.bytes_uploaded += 640 * 480 * 2;
  gl.glDisable(GL_BLEND);
  r.applied.reset();
  gl.glUseProgram(r.picture.program);
  gl.glUniform1i(r.picture.u_turn, 0);
  gl.glUniform1i(r.picture.u_key, 1);
  gl.glBindVertexArray(r.picture.vertex_array);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDepthMask(GL_FALSE);
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
}

void gl_read_lfb(GlideGlRenderer& r, uint32_t index, void* picture) {
  check_index(index);
  const GlFunctions& gl = r.gl;
  r.counters.lfb_read_backs += 1;
  const auto w = static_cast<GLint>(r.width), h = static_cast<GLint>(r.height);
  blit(gl, r.targets.framebuffer[index], r.targets.framebuffer[kReadBackTarget], 0, 0, w, h, 0, 0, 640, 480);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, r.targets.framebuffer[kReadBackTarget]);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, picture);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_make_snapshot(GlideGlRenderer& r, uint32_t front, const GlCursorRegion& region) {
  check_index(front);
  const GlFunctions& gl = r.gl;
  const auto w = static_cast<GLint>(r.width), h = static_cast<GLint>(r.height);
  blit(gl, r.targets.framebuffer[front], r.targets.framebuffer[kSnapshotTarget], 0, 0, w, h, 0, 0, w, h);
  if (region.present) {
    const auto x = static_cast<GLint>(region.x), y = static_cast<GLint>(region.y);
    const auto rw = static_cast<GLint>(region.width), rh = static_cast<GLint>(region.height);
    blit(gl, r.targets.framebuffer[kCursorTarget], r.targets.framebuffer[kSnapshotTarget], 0, 0, rw, rh, x, y, x + rw,
         y + rh);
  }
}

void gl_apply_snapshot(GlideGlRenderer& r, uint32_t index) {
  check_index(index);
  const auto w = static_cast<GLint>(r.width), h = static_cast<GLint>(r.height);
  blit(r.gl, r.targets.framebuffer[kSnapshotTarget], r.targets.framebuffer[index], 0, 0, w, h, 0, 0, w, h);
}

void gl_save_cursor_region(GlideGlRenderer& r, uint32_t index, const GlCursorRegion& region) {
  check_index(index);
  const auto x = static_cast<GLint>(region.x), y = static_cast<GLint>(region.y);
  const auto rw = static_cast<GLint>(region.width), rh = static_cast<GLint>(region.height);
  blit(r.gl, r.targets.framebuffer[index], r.targets.framebuffer[kCursorTarget], x, y, x + rw, y + rh, 0, 0, rw, rh);
}

GlColourBuffer read_back_colour_buffer(GlideGlRenderer& r, uint32_t index) {
  check_index(index);
  const GlFunctions& gl = r.gl;
  GlColourBuffer out{r.width, r.height, std::vector<uint32_t>(size_t{r.width} * r.height)};
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, r.targets.framebuffer[index]);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, static_cast<GLsizei>(r.width), static_cast<GLsizei>(r.height), GL_BGRA, GL_UNSIGNED_BYTE,
                  out.pixels.data());
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return out;
}

float work_out_glide_anisotropy(const GlFunctions& gl) {
  GLfloat maximum = 0.0f;
  gl.glGetFloatv(kMaxAnisotropy, &maximum);
  // Drivers without the extension raise an error here.
  for (int i = 0; i < 64 && gl.glGetError() != GL_NO_ERROR; ++i) {
  }
  float value = 1.0f;
  if (maximum >= 1.0f && !is_software_renderer(gl_string(gl, GL_RENDERER))) {
    const float setting = anisotropy_setting();
    value = std::isnan(setting) ? maximum : std::min(maximum, setting);
  }
  log_line("anisotropic filtering " + float_text(value) + "x (driver offers " + float_text(maximum) + "x)");
  return value;
}

float glide_anisotropy(const GlFunctions& gl) {
  static std::once_flag once;
  static float value = 1.0f;
  std::call_once(once, [&] { value = work_out_glide_anisotropy(gl); });
  return value;
}

}  // namespace recomp

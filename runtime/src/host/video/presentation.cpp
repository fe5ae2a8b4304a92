#include "runtime/src/host/video/presentation.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/src/host/ddraw/ddraw_state.h"
#include "runtime/src/host/mod/runtime_state.h"
#include "runtime/src/host/video/conversions.h"
#include "runtime/src/host/video/pacing.h"

namespace recomp {
namespace {

constexpr std::string_view kGammaFragmentShader = R"(#version 330 core
in vec2 v_at;
out vec4 o_colour;
uniform sampler2D u_picture;
uniform sampler2D u_ramp;
void main() {
  vec3 c = texture(u_picture, v_at).rgb;
  vec3 at = c * (255.0 / 256.0) + 0.5 / 256.0;
  o_colour = vec4(texture(u_ramp, vec2(at.r, 0.5)).r, texture(u_ramp, vec2(at.g, 0.5)).g,
                  texture(u_ramp, vec2(at.b, 0.5)).b, 1.0);
}
)";

void say(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

float milliseconds(Nanos length) { return static_cast<float>(static_cast<double>(length.count()) / 1e6); }

// Pixel store is client state, which the attribute stack doesn't cover: every upload and
// read-back sets what it relies on and gives the engine its own values back.
class PixelStore {
 public:
  PixelStore(const GlFunctions& gl, bool pack, GLint alignment, GLint row_length = 0)
      : gl_(gl),
        names_{pack ? GLenum{GL_PACK_ALIGNMENT} : GLenum{GL_UNPACK_ALIGNMENT},
               pack ? GLenum{GL_PACK_ROW_LENGTH} : GLenum{GL_UNPACK_ROW_LENGTH},
               pack ? GLenum{GL_PACK_SKIP_PIXELS} : GLenum{GL_UNPACK_SKIP_PIXELS},
               pack ? GLenum{GL_PACK_SKIP_ROWS} : GLenum{GL_UNPACK_SKIP_ROWS}} {
    for (int i = 0; i < 4; ++i) gl_.glGetIntegerv(names_[i], &saved_[i]);
    const GLint wanted[4] = {alignment, row_length, 0, 0};
    for (int i = 0; i < 4; ++i) gl_.glPixelStorei(names_[i], wanted[i]);
  }
  ~PixelStore() {
    for (int i = 0; i < 4; ++i) gl_.glPixelStorei(names_[i], saved_[i]);
  }
  PixelStore(const PixelStore&) = delete;
  PixelStore& operator=(const PixelStore&) = delete;

 private:
  const GlFunctions& gl_;
  GLenum names_[4];
  GLint saved_[4] = {};
};

// The bindings the runtime's draws change on the engine's context, and the attribute stack.
struct SavedGlState {
  GLint program = 0, vertex_array = 0, active_unit = GL_TEXTURE0, array_buffer = 0, unit0 = 0, unit1 = 0;
};

SavedGlState save_gl_state(const GlFunctions& gl) {
  SavedGlState saved;
  gl.glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
  gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.vertex_array);
  gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.active_unit);
  gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.array_buffer);
  gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.unit1);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.unit0);
  return saved;
}

void restore_gl_state(const GlFunctions& gl, const SavedGlState& saved) {
  gl.glBindVertexArray(static_cast<GLuint>(saved.vertex_array));
  gl.glUseProgram(static_cast<GLuint>(saved.program));
  gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(saved.array_buffer));
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved.unit0));
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved.unit1));
  gl.glActiveTexture(static_cast<GLenum>(saved.active_unit));
  gl.glPopAttrib();
}

void upload_overlay(const VideoState& video, const SDL_Surface* surface) {
  const GlFunctions& gl = video.gl;
  PixelStore store(gl, false, 4, surface->pitch / 4);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
}

// One full-screen triangle of the picture program with the texture on unit 0.
void draw_with_picture_program(const VideoState& video, GLuint texture) {
  const GlFunctions& gl = video.gl;
  gl.glUseProgram(video.picture.program);
  gl.glUniform1i(video.picture.u_turn, 1);
  gl.glUniform1i(video.picture.u_key, 0);
  gl.glBindVertexArray(video.picture.vertex_array);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDepthMask(GL_FALSE);
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
}

void viewport(const GlFunctions& gl, const Box& box) { gl.glViewport(box.x, box.y, box.width, box.height); }

void delete_target(VideoState& video, const GammaTarget& target) {
  const GlFunctions& gl = video.gl;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &target.framebuffer);
  gl.glDeleteRenderbuffers(1, &target.depth_stencil);
  const GLuint textures[2] = {target.colour_texture, target.ramp_texture};
  gl.glDeleteTextures(2, textures);
  gl.glDeleteProgram(target.program);
  gl.glDeleteVertexArrays(1, &target.vertex_array);
}

// The largest side a gamma target may have: what the driver can make, and never beyond 16384
// (a software renderer would otherwise allocate gigabytes for a garbage mode).
int32_t largest_target_side(const GlFunctions& gl) {
  GLint texture = 0, renderbuffer = 0;
  gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  return std::min({texture, renderbuffer, GLint{16384}});
}

// Clears the overlay renderer to transparent and draws the panel and the message; false when
// neither is due.
bool draw_overlay(VideoState& video) {
  if (!overlay_due(video)) return false;
  video.sdl.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 0);
  video.sdl.SDL_RenderClear(video.renderer);
  if (video.stats_shown) draw_frame_stats(video);
  draw_overlay_message(video);
  return true;
}

Picture read_back(const VideoState& video, int32_t width, int32_t height) {
  Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
  {
    PixelStore store(video.gl, true, 1);
    video.gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
  }
  const size_t row = static_cast<size_t>(width) * 3;
  for (int32_t y = 0; y < height / 2; ++y)
    std::swap_ranges(picture.rgb.begin() + static_cast<ptrdiff_t>(y * row),
                     picture.rgb.begin() + static_cast<ptrdiff_t>((y + 1) * row),
                     picture.rgb.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
  return picture;
}

std::pair<int, int> window_pixels(const VideoState& video) {
  int width = 0, height = 0;
  video.sdl.SDL_GetWindowSizeInPixels(video.window, &width, &height);
  return {width, height};
}

}  // namespace

Box letterbox_box(int32_t window_width, int32_t window_height, int32_t target_width, int32_t target_height) {
  const int64_t w = std::max(window_width, 1), h = std::max(window_height, 1);
  const int64_t tw = std::max(target_width, 1), th = std::max(target_height, 1);
  int64_t bw = 0, bh = 0;
  if (th * w < tw * h) {
    bw = w;
    bh = th * w / tw;
  } else {
    bw = tw * h / th;
    bh = h;
  }
  return {static_cast<int32_t>((window_width - bw) / 2), static_cast<int32_t>((window_height - bh) / 2),
          static_cast<int32_t>(bw), static_cast<int32_t>(bh)};
}

Box four_three_centred(int32_t window_width, int32_t window_height) {
  return letterbox_box(window_width, window_height, 640, 480);
}

Box four_three_top_left(int32_t window_width, int32_t window_height) {
  const Box centred = four_three_centred(window_width, window_height);
  return {0, window_height - centred.height, centred.width, centred.height};
}

void set_game_resolution(VideoState& video, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const GlFunctions& gl = video.gl;
  const bool keep = video.mode == kModeProcessor ||
                    (video.mode == kModeGammaTarget && video.gamma && video.gamma->width == width && video.gamma->height == height);
  if (!keep) {
    if (const int32_t largest = largest_target_side(gl); width > largest || height > largest) {
      say("the game's resolution " + std::to_string(width) + "x" + std::to_string(height) +
          " is larger than the largest picture this OpenGL draws (" + std::to_string(largest) + " a side), so " +
          (video.gamma ? "the " + std::to_string(video.gamma->width) + "x" + std::to_string(video.gamma->height) +
                             " picture stays"
                       : "the game draws to the window") +
          "\n");
      return;
    }
    video.mode = kModeWindow;
    if (video.gamma) delete_target(video, *video.gamma);
    video.gamma.reset();
    auto linked = link_program(gl, kFullScreenVertexShader, kGammaFragmentShader);
    if (auto* error = std::get_if<std::string>(&linked)) {
      say("no gamma program, so the game draws to the window: " + *error + "\n");
    } else {
      GammaTarget target;
      target.width = width;
      target.height = height;
      target.program = std::get<GLuint>(linked);
      target.colour_texture = make_texture(gl, GL_LINEAR);
      gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      gl.glGenRenderbuffers(1, &target.depth_stencil);
      gl.glBindRenderbuffer(GL_RENDERBUFFER, target.depth_stencil);
      gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
      gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
      gl.glGenFramebuffers(1, &target.framebuffer);
      gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
      gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colour_texture, 0);
      gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth_stencil);
      target.ramp_texture = make_texture(gl, GL_LINEAR);
      {
        const std::vector<uint16_t> ramp = interleave_gamma_ramp(identity_gamma_ramp());
        PixelStore store(gl, false, 2);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, ramp.data());
      }
      gl.glBindTexture(GL_TEXTURE_2D, 0);
      gl.glGenVertexArrays(1, &target.vertex_array);
      target.u_turn = gl.glGetUniformLocation(target.program, "u_turn");
      target.u_picture = gl.glGetUniformLocation(target.program, "u_picture");
      target.u_ramp = gl.glGetUniformLocation(target.program, "u_ramp");
      if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        video.mode = kModeGammaTarget;
        video.gamma = target;
      } else {
        say("no " + std::to_string(width) + "x" + std::to_string(height) +
            " frame buffer, so the game draws to the window\n");
        delete_target(video, target);
      }
    }
  }
  if (!video.fullscreen) video.sdl.SDL_SetWindowSize(video.window, width, height);
}

bool upload_gamma_ramp(VideoState& video, std::span<const uint16_t> ramp) {
  if (video.mode != kModeGammaTarget || !video.gamma || ramp.size() < 768) return false;
  const GlFunctions& gl = video.gl;
  GLint saved = 0;
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
  gl.glBindTexture(GL_TEXTURE_2D, video.gamma->ramp_texture);
  {
    const std::vector<uint16_t> rgb = interleave_gamma_ramp(ramp);
    PixelStore store(gl, false, 2);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, rgb.data());
  }
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
  return true;
}

void compose_gamma_target(VideoState& video, const GammaTarget& target, int32_t window_width, int32_t window_height,
                          std::optional<OverlayPicture> overlay) {
  const GlFunctions& gl = video.gl;
  const SavedGlState saved = save_gl_state(gl);
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, target.ramp_texture);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, target.colour_texture);

  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (GLenum cap : {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_ALPHA_TEST, GL_STENCIL_TEST})
    gl.glDisable(cap);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDepthMask(GL_FALSE);
  gl.glViewport(0, 0, window_width, window_height);
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);

  viewport(gl, letterbox_box(window_width, window_height, target.width, target.height));
  gl.glUseProgram(target.program);
  gl.glUniform1i(target.u_turn, 0);
  gl.glUniform1i(target.u_picture, 0);
  gl.glUniform1i(target.u_ramp, 1);
  gl.glBindVertexArray(target.vertex_array);
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);

  if (overlay) {
    viewport(gl, four_three_top_left(window_width, window_height));
    gl.glBindTexture(GL_TEXTURE_2D, overlay->texture);
    upload_overlay(video, overlay->pixels);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    draw_with_picture_program(video, overlay->texture);
  }

  // The attribute stack holds the target's draw and read buffers (its colour attachment), which
  // only the target's framebuffer accepts back: rebind it first.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  restore_gl_state(gl, saved);
}

void present_gl_frame(VideoState& video) {
  const Instant t0 = video.clock->now();
  const bool overlay = draw_overlay(video);
  if (video.mode != kModeProcessor) {
    if (video.mode == kModeGammaTarget && video.gamma) {
      const auto [width, height] = window_pixels(video);
      std::optional<OverlayPicture> picture;
      if (overlay) {
        video.sdl.SDL_FlushRenderer(video.renderer);
        picture = OverlayPicture{&video.picture, video.overlay_texture, video.overlay_surface};
      }
      compose_gamma_target(video, *video.gamma, width, height, picture);
    }
    video.sdl.SDL_GL_SwapWindow(video.window);
  }
  const Instant t1 = video.clock->now();
  video.present_time = milliseconds(t1 - t0);
  video.frame_times.push(milliseconds(t1 - video.last_present));
  video.last_present = t1;
}

void draw_picture(VideoState& video, const PictureSource& source, bool overlay) {
  if (video.mode == kModeProcessor) return;
  video.overlay_shown = overlay;
  const GlFunctions& gl = video.gl;
  const SavedGlState saved = save_gl_state(gl);

  if (source.kind == PictureSource::Kind::Texture) {
    video.current_texture = source.texture;
  } else if (source.kind == PictureSource::Kind::Pixels) {
    gl.glBindTexture(GL_TEXTURE_2D, video.picture_texture);
    PixelStore store(gl, false, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, source.width, source.height, 0, source.format, source.type, source.pixels);
    video.current_texture = video.picture_texture;
  }

  const auto [width, height] = window_pixels(video);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glViewport(0, 0, width, height);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glDisable(GL_BLEND);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  viewport(gl, four_three_centred(width, height));

  if (video.current_texture != 0) draw_with_picture_program(video, video.current_texture);
  if (overlay) {
    video.sdl.SDL_FlushRenderer(video.renderer);
    gl.glBindTexture(GL_TEXTURE_2D, video.overlay_texture);
    upload_overlay(video, video.overlay_surface);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    draw_with_picture_program(video, video.overlay_texture);
    gl.glDisable(GL_BLEND);
  }

  // As in compose_gamma_target: the framebuffer first, so that its buffers can be restored.
  if (video.mode == kModeGammaTarget && video.gamma) gl.glBindFramebuffer(GL_FRAMEBUFFER, video.gamma->framebuffer);
  restore_gl_state(gl, saved);
}

void present_pending_picture(RuntimeState& runtime) {
  VideoState& video = *runtime.video;
  GlideFrame glide;
  const bool from_glide = video.glide_source && video.glide_source(runtime, glide);
  const uint8_t source = from_glide ? kSourceGlide : kSourceDirectDraw;
  const uint64_t frame = from_glide ? glide.frame : runtime.ddraw.frame_counter;
  bool due = video.last_source == kSourceNone || source != video.last_source || frame != video.last_frame;
  if (!from_glide) {
    const Instant now = runtime.clock->now();
    const Nanos since_present = now - video.last_present;
    if (now - runtime.last_frame >= std::chrono::milliseconds(50) && since_present >= Nanos(16'667'000)) {
      if (!due) video.frame_times.push(milliseconds(since_present));
      due = true;
    }
  }
  if (!due) return;
  video.last_source = source;
  video.last_frame = frame;

  Instant noted;
  if (video.mode == kModeProcessor) {
    const void* pixels = nullptr;
    int pitch = 0;
    if (from_glide) {
      pixels = glide.picture.pixels;
      pitch = glide.picture.width * 4;
    } else if (auto picture = ddraw_frame_pixels(runtime)) {
      pixels = picture->pixels;
      pitch = picture->pitch;
    }
    if (!pixels) return;
    noted = runtime.clock->now();
    video.sdl.SDL_UpdateTexture(video.processor_texture, nullptr, pixels, pitch);
    video.sdl.SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    video.sdl.SDL_RenderClear(video.renderer);
    video.sdl.SDL_RenderTexture(video.renderer, video.processor_texture, nullptr, nullptr);
    if (video.stats_shown) draw_frame_stats(video);
    draw_overlay_message(video);
    video.sdl.SDL_RenderPresent(video.renderer);
  } else {
    PictureSource picture;
    if (from_glide) {
      picture = glide.picture;
    } else if (auto pixels = ddraw_frame_pixels(runtime)) {
      picture = PictureSource::of_pixels(kDrawDibWidth, kDrawDibHeight, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels->pixels);
    } else {
      return;
    }
    noted = runtime.clock->now();
    const bool overlay = draw_overlay(video);
    draw_picture(video, picture, overlay);
    video.sdl.SDL_GL_SwapWindow(video.window);
  }
  const Instant now = runtime.clock->now();
  const Nanos elapsed = now - noted;
  video.present_time += (milliseconds(elapsed) - video.present_time) * 0.05f;
  runtime.present_time_total += static_cast<double>(elapsed.count()) / 1e9;
  video.last_present = now;
}

void pump_video(RuntimeState& runtime) {
  if (!runtime.video) return;
  if (runtime.video_events) runtime.video_events(runtime);
  present_pending_picture(runtime);
}

std::optional<Picture> capture_frame_picture(VideoState& video) {
  if (video.mode == kModeProcessor) return std::nullopt;
  if (video.mode == kModeGammaTarget && video.gamma) return read_back(video, video.gamma->width, video.gamma->height);
  const auto [width, height] = window_pixels(video);
  return read_back(video, width, height);
}

std::optional<Picture> capture_window_picture(VideoState& video) {
  if (video.mode == kModeProcessor) return std::nullopt;
  const GlFunctions& gl = video.gl;
  const auto [width, height] = window_pixels(video);
  if (video.mode == kModeGammaTarget && video.gamma) {
    const bool overlay = draw_overlay(video);
    std::optional<OverlayPicture> picture;
    if (overlay) {
      video.sdl.SDL_FlushRenderer(video.renderer);
      picture = OverlayPicture{&video.picture, video.overlay_texture, video.overlay_surface};
    }
    compose_gamma_target(video, *video.gamma, width, height, picture);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  } else {
    draw_picture(video, PictureSource::again(), video.overlay_shown);
  }
  Picture picture = read_back(video, width, height);
  if (video.mode == kModeGammaTarget && video.gamma) gl.glBindFramebuffer(GL_FRAMEBUFFER, video.gamma->framebuffer);
  return picture;
}

}  // namespace recomp

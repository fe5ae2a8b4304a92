#include "runtime/src/host/video/tests/video_fixture.h"

#include <cstdlib>
#include <set>

namespace recomp::testing {

Presented g_presented;

namespace {
VideoState* g_video = nullptr;
decltype(&::SDL_GL_SwapWindow) g_real_swap = nullptr;
decltype(&::SDL_RenderPresent) g_real_present = nullptr;
decltype(&::SDL_RenderReadPixels) g_read_pixels = nullptr;
decltype(&::SDL_ConvertSurface) g_convert = nullptr;
decltype(&::SDL_DestroySurface) g_destroy_surface = nullptr;

bool reading_swap(SDL_Window* window) {
  VideoState& video = *g_video;
  int width = 0, height = 0;
  video.sdl.SDL_GetWindowSizeInPixels(window, &width, &height);
  GLint framebuffer = 0, pack = 0;
  video.gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  video.gl.glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  video.gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  video.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  Picture& picture = g_presented.picture;
  picture = {width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
  std::vector<uint8_t> rows(picture.rgb.size());
  video.gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.begin() + (height - 1 - y) * width * 3, width * 3, picture.rgb.begin() + y * width * 3);
  video.gl.glPixelStorei(GL_PACK_ALIGNMENT, pack);
  video.gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  ++g_presented.presents;
  return g_real_swap(window);
}

bool reading_present(SDL_Renderer* renderer) {
  SDL_Surface* read = g_read_pixels(renderer, nullptr);
  if (read) {
    SDL_Surface* rgb = g_convert(read, SDL_PIXELFORMAT_RGB24);
    Picture& picture = g_presented.picture;
    picture = {rgb->w, rgb->h, std::vector<uint8_t>(static_cast<size_t>(rgb->w * rgb->h * 3))};
    for (int y = 0; y < rgb->h; ++y)
      std::copy_n(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch, rgb->w * 3, picture.rgb.begin() + y * rgb->w * 3);
    g_destroy_surface(rgb);
    g_destroy_surface(read);
  }
  ++g_presented.presents;
  return g_real_present(renderer);
}

struct GlCounts {
  GlFunctions real;
  std::set<GLuint> programs, shaders, vertex_arrays, buffers;
};
GlCounts g_counts;

GLuint counted_create_program() {
  const GLuint name = g_counts.real.glCreateProgram();
  g_counts.programs.insert(name);
  return name;
}
void counted_delete_program(GLuint name) {
  g_counts.programs.erase(name);
  g_counts.real.glDeleteProgram(name);
}
GLuint counted_create_shader(GLenum kind) {
  const GLuint name = g_counts.real.glCreateShader(kind);
  g_counts.shaders.insert(name);
  return name;
}
void counted_delete_shader(GLuint name) {
  g_counts.shaders.erase(name);
  g_counts.real.glDeleteShader(name);
}
void counted_gen_vertex_arrays(GLsizei n, GLuint* names) {
  g_counts.real.glGenVertexArrays(n, names);
  g_counts.vertex_arrays.insert(names, names + n);
}
void counted_delete_vertex_arrays(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) g_counts.vertex_arrays.erase(names[i]);
  g_counts.real.glDeleteVertexArrays(n, names);
}
void counted_gen_buffers(GLsizei n, GLuint* names) {
  g_counts.real.glGenBuffers(n, names);
  g_counts.buffers.insert(names, names + n);
}
void counted_delete_buffers(GLsizei n, const GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) g_counts.buffers.erase(names[i]);
  g_counts.real.glDeleteBuffers(n, names);
}

}  // namespace

void count_gl_objects(GlFunctions& gl) {
  g_counts = GlCounts{gl, {}, {}, {}, {}};
  gl.glCreateProgram = &counted_create_program;
  gl.glDeleteProgram = &counted_delete_program;
  gl.glCreateShader = &counted_create_shader;
  gl.glDeleteShader = &counted_delete_shader;
  gl.glGenVertexArrays = &counted_gen_vertex_arrays;
  gl.glDeleteVertexArrays = &counted_delete_vertex_arrays;
  gl.glGenBuffers = &counted_gen_buffers;
  gl.glDeleteBuffers = &counted_delete_buffers;
}

LiveGlObjects live_gl_objects() {
  return {g_counts.programs.size(), g_counts.shaders.size(), g_counts.vertex_arrays.size(), g_counts.buffers.size()};
}

SdlLookup real_sdl() {
  static const std::optional<SdlLookup> loaded = load_sdl3();
  if (!loaded) throw std::runtime_error("no SDL3 beside the test");
  return *loaded;
}

SdlLookup wrapped_sdl(std::map<std::string, void*> replaced) {
  return [replaced = std::move(replaced)](const char* name) -> void* {
    auto it = replaced.find(name);
    return it != replaced.end() ? it->second : real_sdl()(name);
  };
}

std::array<int, 3> Presented::at(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
  return {picture.rgb.at(i), picture.rgb.at(i + 1), picture.rgb.at(i + 2)};
}

void read_every_present(VideoState& video) {
  g_video = &video;
  g_presented = {};
  g_read_pixels = sdl<std::remove_pointer_t<decltype(g_read_pixels)>>("SDL_RenderReadPixels");
  g_convert = sdl<std::remove_pointer_t<decltype(g_convert)>>("SDL_ConvertSurface");
  g_destroy_surface = sdl<std::remove_pointer_t<decltype(g_destroy_surface)>>("SDL_DestroySurface");
  g_real_swap = video.sdl.SDL_GL_SwapWindow;
  g_real_present = video.sdl.SDL_RenderPresent;
  if (g_real_swap) video.sdl.SDL_GL_SwapWindow = &reading_swap;
  video.sdl.SDL_RenderPresent = &reading_present;
}

std::unique_ptr<VideoState> WindowTest::open(std::optional<SdlLookup> lookup) {
  const uint8_t no_icon[1] = {};
  return open_video_with(clock, "window test", std::span<const uint8_t>(no_icon, 0), std::move(lookup));
}

}  // namespace recomp::testing

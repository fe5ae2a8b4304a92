#pragma once
// The runtime's own GL work (the gamma target, the picture program, Glide on GL) goes through this
// small layer. The engine's own GL calls never use it. Every entry is typed by the GL headers and
// looked up by name from the context's loader; nothing is linked.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace recomp {

// The table's order is its load order and its layout.
#define RECOMP_GL_FUNCTIONS(X)                                                                                      \
  X(glViewport) X(glScissor) X(glEnable) X(glDisable) X(glClearColor) X(glClearDepth) X(glClear) X(glColorMask)     \
  X(glDepthMask) X(glDepthFunc) X(glBlendFunc) X(glGenTextures) X(glDeleteTextures) X(glBindTexture)                 \
  X(glActiveTexture) X(glTexImage2D) X(glTexSubImage2D) X(glTexParameteri) X(glTexParameterf) X(glPixelStorei)      \
  X(glReadPixels) X(glGenFramebuffers) X(glBindFramebuffer) X(glFramebufferTexture2D) X(glCheckFramebufferStatus)   \
  X(glBlitFramebuffer) X(glCreateShader) X(glShaderSource) X(glCompileShader) X(glGetShaderiv)                       \
  X(glGetShaderInfoLog) X(glCreateProgram) X(glAttachShader) X(glBindAttribLocation) X(glLinkProgram)               \
  X(glGetProgramiv) X(glGetProgramInfoLog) X(glUseProgram) X(glGetUniformLocation) X(glUniform1i) X(glUniform1f)    \
  X(glUniform2f) X(glUniform3f) X(glUniform4f) X(glUniform4i) X(glUniform1fv) X(glGenVertexArrays)                  \
  X(glBindVertexArray) X(glGenBuffers) X(glBindBuffer) X(glBufferData) X(glEnableVertexAttribArray)                \
  X(glVertexAttribPointer) X(glDrawArrays) X(glGetString) X(glGetIntegerv) X(glGenRenderbuffers)                    \
  X(glBindRenderbuffer) X(glRenderbufferStorage) X(glFramebufferRenderbuffer) X(glDeleteFramebuffers)              \
  X(glDeleteRenderbuffers) X(glPushAttrib) X(glPopAttrib) X(glGetError) X(glGetFloatv) X(glDeleteProgram)         \
  X(glDeleteShader) X(glDeleteVertexArrays) X(glDeleteBuffers)

struct GlFunctions {
#define RECOMP_GL_MEMBER(name) decltype(&::name) name = nullptr;
  RECOMP_GL_FUNCTIONS(RECOMP_GL_MEMBER)
#undef RECOMP_GL_MEMBER
};

inline constexpr int kGlFunctionCount = 70;

// Name -> address, as SDL_GL_GetProcAddress answers.
using GlLookup = std::function<void*(const char* name)>;

// Looks every name up in the table's order. At the first name without an address: "this OpenGL
// has no <name>" on standard error and nothing.
std::optional<GlFunctions> load_gl_functions(const GlLookup& lookup);

// glGetString as text: empty for a null answer, invalid UTF-8 replaced.
std::string gl_string(const GlFunctions& gl, GLenum name);

// A shader or the error text (its info log, at most 2,048 bytes).
std::variant<GLuint, std::string> compile_shader(const GlFunctions& gl, GLenum kind, std::string_view source);

// Attribute name n is bound to location n. A program or the error text (compile log or link log).
std::variant<GLuint, std::string> link_program(const GlFunctions& gl, std::string_view vertex,
                                               std::string_view fragment,
                                               const std::vector<std::string>& attributes = {});

// A 2D texture with the filter, clamped to the edge, one level; left bound.
GLuint make_texture(const GlFunctions& gl, GLint filter);

// The full-screen picture program: one triangle from the vertex index, magenta discarded when
// u_key is set, rows turned when u_turn is set.
struct PictureProgram {
  GLuint program = 0;
  GLint u_turn = -1;
  GLint u_key = -1;
  GLuint vertex_array = 0;
};

std::variant<PictureProgram, std::string> make_picture_program(const GlFunctions& gl);
// Deletes its program and vertex array; the context must be current.
void delete_picture_program(const GlFunctions& gl, PictureProgram& picture);

// The vertex stage shared by the picture and gamma programs.
extern const std::string_view kFullScreenVertexShader;

// Whether a GL renderer text names a software implementation.
bool is_software_renderer(std::string_view renderer);

// RECOMP_ANISOTROPY read and clamped to 1..16; 16 when unset or not a number; NaN passes.
float anisotropy_setting();
float anisotropy_from(const char* value);  // the same for a given value (null: unset)

}  // namespace recomp

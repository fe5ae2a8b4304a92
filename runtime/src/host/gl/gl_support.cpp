#include "runtime/src/host/gl/gl_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/src/sys/ascii.h"
#include "runtime/src/sys/utf8.h"

namespace recomp {
namespace {

constexpr GLsizei kLogBytes = 2048;

std::string read_log(const GlFunctions& gl, GLuint object, bool program) {
  std::string log(kLogBytes, '\0');
  GLsizei length = 0;
  if (program)
    gl.glGetProgramInfoLog(object, kLogBytes, &length, log.data());
  else
    gl.glGetShaderInfoLog(object, kLogBytes, &length, log.data());
  log.resize(static_cast<size_t>(std::clamp<GLsizei>(length, 0, kLogBytes)));
  return lossy_utf8(log);
}

constexpr std::string_view kPictureFragmentShader = R"(#version 330 core
in vec2 v_at;
out vec4 o_colour;
uniform sampler2D u_picture;
uniform int u_key;
void main() {
  vec4 texel = texture(u_picture, v_at);
  if (u_key != 0 && texel.r > 0.99 && texel.g < 0.01 && texel.b > 0.99) discard;
  o_colour = texel;
}
)";


}  // namespace

const std::string_view kFullScreenVertexShader = R"(#version 330 core
uniform int u_turn;
out vec2 v_at;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_at = corner;
  vec2 position = corner;
  if (u_turn != 0) position.y = 1.0 - position.y;
  gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0);
}
)";

std::optional<GlFunctions> load_gl_functions(const GlLookup& lookup) {
  GlFunctions gl;
#define RECOMP_GL_LOAD(name)                                                \
  if (void* address = lookup(#name)) {                                      \
    gl.name = reinterpret_cast<decltype(gl.name)>(address);                 \
  } else {                                                                  \
    std::fflush(stdout);                                                    \
    std::fputs("this OpenGL has no " #name "\n", stderr);                   \
    return std::nullopt;                                                    \
  }
  RECOMP_GL_FUNCTIONS(RECOMP_GL_LOAD)
#undef RECOMP_GL_LOAD
  return gl;
}

std::string gl_string(const GlFunctions& gl, GLenum name) {
  const GLubyte* text = gl.glGetString(name);
  if (!text) return {};
  return lossy_utf8(reinterpret_cast<const char*>(text));
}

std::variant<GLuint, std::string> compile_shader(const GlFunctions& gl, GLenum kind, std::string_view source) {
  const GLuint shader = gl.glCreateShader(kind);
  const GLchar* text = source.data();
  const GLint length = static_cast<GLint>(source.size());
  gl.glShaderSource(shader, 1, &text, &length);
  gl.glCompileShader(shader);
  GLint ok = GL_FALSE;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::string log = read_log(gl, shader, false);
    gl.glDeleteShader(shader);
    return log;
  }
  return shader;
}

// Shaders are flagged for deletion once attached, so they go with their program; nothing is left
// behind by a failure either.
std::variant<GLuint, std::string> link_program(const GlFunctions& gl, std::string_view vertex,
                                               std::string_view fragment,
                                               const std::vector<std::string>& attributes) {
  const GLuint program = gl.glCreateProgram();
  for (const auto& [kind, source] : {std::pair{GLenum{GL_VERTEX_SHADER}, vertex}, std::pair{GLenum{GL_FRAGMENT_SHADER}, fragment}}) {
    auto shader = compile_shader(gl, kind, source);
    if (auto* error = std::get_if<std::string>(&shader)) {
      gl.glDeleteProgram(program);
      return std::move(*error);
    }
    gl.glAttachShader(program, std::get<GLuint>(shader));
    gl.glDeleteShader(std::get<GLuint>(shader));
  }
  for (size_t n = 0; n < attributes.size(); ++n)
    gl.glBindAttribLocation(program, static_cast<GLuint>(n), attributes[n].c_str());
  gl.glLinkProgram(program);
  GLint ok = GL_FALSE;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log = read_log(gl, program, true);
    gl.glDeleteProgram(program);
    return log;
  }
  return program;
}

GLuint make_texture(const GlFunctions& gl, GLint filter) {
  GLuint texture = 0;
  gl.glGenTextures(1, &texture);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

std::variant<PictureProgram, std::string> make_picture_program(const GlFunctions& gl) {
  auto linked = link_program(gl, kFullScreenVertexShader, kPictureFragmentShader);
  if (auto* error = std::get_if<std::string>(&linked)) return std::move(*error);
  PictureProgram picture;
  picture.program = std::get<GLuint>(linked);
  gl.glGenVertexArrays(1, &picture.vertex_array);
  picture.u_turn = gl.glGetUniformLocation(picture.program, "u_turn");
  picture.u_key = gl.glGetUniformLocation(picture.program, "u_key");
  return picture;
}

void delete_picture_program(const GlFunctions& gl, PictureProgram& picture) {
  if (picture.program) gl.glDeleteProgram(picture.program);
  if (picture.vertex_array) gl.glDeleteVertexArrays(1, &picture.vertex_array);
  picture = PictureProgram{};
}

bool is_software_renderer(std::string_view renderer) {
  const std::string lower = ascii_lower(renderer);
  for (std::string_view word : {"llvmpipe", "softpipe", "swiftshader", "software"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

float anisotropy_from(const char* value) {
  constexpr float kDefault = 16.0f;
  if (!value) return kDefault;
  std::string_view text(value);
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string_view::npos) return kDefault;
  text = text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
  const std::string lower = ascii_lower(text);
  std::string_view digits = lower;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits == "nan") return std::numeric_limits<float>::quiet_NaN();
  float parsed = 0;
  if (digits == "inf" || digits == "infinity") {
    parsed = std::numeric_limits<float>::infinity();
  } else {
    // Decimal only: no hexadecimal floats, no "nan(...)", no second sign.
    if (digits.empty() || digits.starts_with("nan") || digits.starts_with("inf") || digits[0] == '+' || digits[0] == '-')
      return kDefault;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
      // Still a number, just beyond a float: infinity or zero, as the clamp then wants.
      parsed = static_cast<float>(std::strtod(std::string(digits).c_str(), nullptr));
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
      return kDefault;
    }
  }
  if (negative) parsed = -parsed;
  return std::clamp(parsed, 1.0f, 16.0f);
}

float anisotropy_setting() { return anisotropy_from(std::getenv("RECOMP_ANISOTROPY")); }

}  // namespace recomp

#include "runtime/src/host/opengl/gl_proc.h"

#include <cstdio>

#include "runtime/src/sys/stop.h"

namespace recomp {
namespace {

GlProcLoader loader = nullptr;

}  // namespace

GlProcCache gl_proc_cache = {};

GlProcLoader gl_proc_loader() { return loader; }
void set_gl_proc_loader(GlProcLoader value) { loader = value; }

GlHostFn fill_gl_proc(uint32_t slot, std::string_view name) {
  if (!loader) stop(quoted_c_string(name) + " called before wglCreateContext");
  const std::string text(name);
  GlHostFn fn = loader(text.c_str());
  if (!fn) stop("this OpenGL has no " + quoted_c_string(name));
  gl_proc_cache.slots[slot] = fn;
  return fn;
}

std::string quoted_c_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      out += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace recomp

#pragma once
// The oracle of the OpenGL tests: the prototypes of the machine's GL/gl.h up to its OpenGL 1.2
// section, read as text.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace recomp::testing {

struct GlPrototype {
  std::string name;
  std::string result;
  std::vector<std::string> parameters;  // type text of each parameter, without its name
};

inline std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
}

inline std::vector<GlPrototype> gl11_prototypes() {
  std::ifstream in("/usr/include/GL/gl.h");
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.find("OpenGL 1.2") != std::string::npos) break;
    text += line + "\n";
  }
  std::vector<GlPrototype> out;
  size_t at = 0;
  while ((at = text.find("\nGLAPI ", at)) != std::string::npos) {
    ++at;
    const size_t entry = text.find("GLAPIENTRY", at);
    const size_t open = text.find('(', entry);
    const size_t close = text.find(')', open);
    GlPrototype p;
    p.result = trim(text.substr(at + 6, entry - at - 6));
    p.name = trim(text.substr(entry + 10, open - entry - 10));
    std::stringstream params(text.substr(open + 1, close - open - 1));
    std::string param;
    while (std::getline(params, param, ',')) {
      param = trim(param);
      if (param == "void" || param.empty()) continue;
      // Drop the parameter's name: the last identifier, unless the text is only a type.
      const size_t last = param.find_last_of(" *");
      std::string type = last == std::string::npos ? param : trim(param.substr(0, last + 1));
      // Array parameters such as "GLdouble m[16]" are pointers.
      if (param.find('[') != std::string::npos) type += "*";
      p.parameters.push_back(type);
    }
    out.push_back(p);
    at = close;
  }
  return out;
}

}  // namespace recomp::testing

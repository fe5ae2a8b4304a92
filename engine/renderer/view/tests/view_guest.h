#pragma once
// The view tests' fixture: the engine guest with a recording GL table in the cells the view code
// uses, recording stand-ins at the neighbouring renderer routines and import slots, a scene
// definition with both draw-surface lists, and the view code's variables.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "engine/renderer/gl/cells.h"
#include "engine/renderer/interface.h"
#include "engine/renderer/view/view.h"
#include "engine/services.h"
#include "engine/testing/engine_guest.h"

namespace recomp::engine::testing {

class ViewGuest : public EngineGuest, public ::testing::Test {
 public:
  ViewGuest() {
    // GL functions: name, argument words.
    const std::pair<uint32_t, std::pair<const char*, uint32_t>> gl[] = {
        {kGlBeginCell, {"glBegin", 1}},          {kGlEndCell, {"glEnd", 0}},
        {kGlVertex3fvCell, {"glVertex3fv", 1}},  {kGlColor3fCell, {"glColor3f", 3}},
        {kGlColor4fCell, {"glColor4f", 4}},      {kGlEnableCell, {"glEnable", 1}},
        {kGlDisableCell, {"glDisable", 1}},      {kGlDisableClientStateCell, {"glDisableClientState", 1}},
        {kGlDepthRangeCell, {"glDepthRange", 4}}, {kGlLineWidthCell, {"glLineWidth", 1}},
        {kGlLineStippleCell, {"glLineStipple", 2}}, {kGlFogfCell, {"glFogf", 2}},
        {kGlFogfvCell, {"glFogfv", 2}},
    };
    for (const auto& [cell, fn] : gl) {
      const std::string name = fn.first;
      const uint32_t words = fn.second;
      w32(c, cell, thunk(name, [this, name, words](CpuContext& g) {
            std::string line = name + "(";
            if (name == "glDepthRange") {
              line += num(std::bit_cast<double>(r64(g, g.esp + 4))) + "," + num(std::bit_cast<double>(r64(g, g.esp + 12)));
            } else {
              for (uint32_t k = 1; k <= words; ++k) {
                const uint32_t w = arg(g, k);
                const bool as_float = name == "glColor3f" || name == "glColor4f" || name == "glLineWidth" ||
                                      (name == "glFogf" && k == 2);
                line += (k > 1 ? "," : "") + (as_float ? num(std::bit_cast<float>(w)) : hex(w));
              }
            }
            gl_calls.push_back(line + ")");
            ret(g, 4 * words);
          }));
    }
    // Neighbouring routines, recorded by name with their first argument.
    const std::pair<uint32_t, const char*> routines[] = {
        {service::kBindImage, "BindImage"},
        {service::kSetCullMode, "SetCullMode"},
        {service::kSetRenderState, "SetRenderState"},
        {service::kSubmitCommandList, "SubmitCommandList"},
        {service::kQueueScenePolygons, "AddScenePolygonSurfaces"},
        {service::kClearSkyBounds, "ResetPortalSurfaceList"},
        {service::kDrawSkyView, "RenderPortalCameraView"},
        {service::kQueueVertexStrips, "AddVertexStripSurfaces"},
        {service::kQueueInlineModelSurfaces, "AddBrushModelSurfaces"},
        {service::kAddWorldToView, "AddWorldSurfaces"},
        {service::kAddTriangleModelSurfaces, "AddMeshModelSurfaces"},
        {service::kAddDefinitionModelSurfaces, "AddSkeletalModelSurfaces"},
        {service::kAddType3ModelSurfaces, "AddPlainModelSurfaces"},
    };
    for (const auto& [address, name] : routines) {
      const std::string n = name;
      stub_at(address, [this, n](CpuContext& g) {
        const bool takes_argument = n == "BindImage" || n == "SetCullMode" || n == "SetRenderState" ||
                                    n.find("Model") != std::string::npos;
        log.push_back(takes_argument ? n + " " + hex(arg(g, 1)) : n);
        if (n == "AddWorldSurfaces" && on_world) on_world();
        ret(g);
      });
    }
    for (const auto& [address, name] : {std::pair{service::kAddDrawSurfacesCommand, "AddDrawSurfacesCommand"},
                                        std::pair{service::kAddSecondDrawSurfacesCommand, "AddSpriteSurfacesCommand"}}) {
      const std::string n = name;
      stub_at(address, [this, n](CpuContext& g) {
        log.push_back(n + " " + hex(arg(g, 1)) + " " + std::to_string(static_cast<int32_t>(arg(g, 2))));
        ret(g);
      });
    }
    stub_at(service::kShaderFromHandle, [this](CpuContext& g) {
      g.eax = shader_of_handle.contains(arg(g, 1)) ? shader_of_handle[arg(g, 1)] : r32(g, kDefaultShader);
      ret(g);
    });
    stub_at(service::kGetIndexedRecord112, [this](CpuContext& g) {
      const auto h = static_cast<int32_t>(arg(g, 1));
      g.eax = models + 112 * static_cast<uint32_t>(h <= 0 || h >= 16 ? 0 : h);
      ret(g);
    });
    // The renderer's import copy: its print recorded, errors to the engine's own ReportError.
    w32(c, kRendererImportCopy + 4 * renderer_import::kPrint, stub([this](CpuContext& g) {
          renderer_printed.push_back(std::to_string(arg(g, 1)) + " " + text_at(arg(g, 2)));
          ret(g);
        }));
    w32(c, kRendererImportCopy + 4 * renderer_import::kReportError, service::kReportError);
    w32(c, kRendererImportCopy + 4 * renderer_import::kDrawCollisionDebugSurfaces, stub([this](CpuContext& g) {
          log.push_back("DrawCollisionDebugSurfaces " + hex(arg(g, 1)));
          ret(g);
        }));

    lists = alloc(2 * kDrawSurfaceListEntries * DrawSurface::kSize);
    w32(c, kSceneDefinition + SceneDefinition::kSurfaces, lists);
    w32(c, kSceneDefinition + SceneDefinition::kSpriteSurfaces, lists + kDrawSurfaceListEntries * DrawSurface::kSize);
    entities = alloc(16 * SceneEntity::kSize);
    sprites = alloc(16 * SpriteRecord::kSize);
    w32(c, kSceneDefinition + SceneDefinition::kEntities, entities);
    w32(c, kSceneDefinition + SceneDefinition::kSprites, sprites);
    models = alloc(16 * 112);
    default_shader = shader(0, 3.0f);
    w32(c, kDefaultShader, default_shader);
    w32(c, kWhiteImage, 0x1234);
    f32(kOverbrightScale, 1.0f);
    for (uint32_t v = 0; v < static_cast<uint32_t>(ViewVariable::Count); ++v)
      variable(view_variable_cell(c, static_cast<ViewVariable>(v)), 0);
    variable(kNoCullVariable, 0);
    variable(kDebugLineLimitVariable, 0);
    set(ViewVariable::DrawEntities, 1);
    set(ViewVariable::DrawSprites, 1);
    set(ViewVariable::NearPlane, 4, 4.0f);
  }

  static std::string hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%x", v);
    return t;
  }
  static std::string num(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
  }

  // A console variable record behind cell, with its integer, float and text.
  uint32_t variable(uint32_t cell, int32_t integer, float value = 0, const char* text = "") {
    uint32_t v = r32(c, cell);
    if (v == 0) {
      v = alloc(ConsoleVariable::kSize);
      w32(c, cell, v);
    }
    w32(c, v + ConsoleVariable::kInteger, static_cast<uint32_t>(integer));
    f32(v + ConsoleVariable::kFloat, value);
    w32(c, v + ConsoleVariable::kText, put(text));
    return v;
  }
  void set(ViewVariable which, int32_t integer, float value = 0, const char* text = "") {
    variable(view_variable_cell(c, which), integer, value, text);
  }
  uint32_t put(const std::string& s) {
    const uint32_t a = alloc(static_cast<uint32_t>(s.size()) + 1);
    text(a, s);
    return a;
  }
  uint32_t floats(std::initializer_list<float> values) {
    const uint32_t a = alloc(static_cast<uint32_t>(4 * values.size() + 4));
    uint32_t at = a;
    for (float f : values) f32(std::exchange(at, at + 4), f);
    return a;
  }
  void vec(uint32_t at, float x, float y, float z) {
    f32(at, x);
    f32(at + 4, y);
    f32(at + 8, z);
  }
  float fl(uint32_t at) { return std::bit_cast<float>(r32(c, at)); }

  // A shader record with its sorted index and sort value, listed in the sorted table.
  uint32_t shader(uint32_t sorted_index, float sort, float portal_range = 0, const char* name = "shader") {
    const uint32_t s = alloc(532);
    text(s, name);
    w32(c, s + ShaderFields::kSortedIndex, sorted_index);
    f32(s + ShaderFields::kSort, sort);
    f32(s + ShaderFields::kPortalRange, portal_range);
    w32(c, kSortedShaders + 4 * sorted_index, s);
    return s;
  }

  // The eye at origin looking along forward = axis 0 (identity axes unless given).
  void eye(uint32_t view, float x, float y, float z) { vec(view + ViewRecord::kView + Orientation::kOrigin, x, y, z); }
  void identity_axes(uint32_t view) {
    for (uint32_t i = 0; i < 9; ++i) f32(view + ViewRecord::kView + Orientation::kAxis + 4 * i, i % 4 == 0 ? 1.0f : 0.0f);
  }
  // A whole view record ready to render: 90 degree fields, identity axes, eye at the origin.
  uint32_t new_view(int32_t width = 640, int32_t height = 480) {
    const uint32_t v = alloc(ViewRecord::kSize);
    std::memset(guest_span(c, v, ViewRecord::kSize), 0, ViewRecord::kSize);
    identity_axes(v);
    w32(c, v + ViewRecord::kViewportWidth, static_cast<uint32_t>(width));
    w32(c, v + ViewRecord::kViewportHeight, static_cast<uint32_t>(height));
    f32(v + ViewRecord::kFovX, 90.0f);
    f32(v + ViewRecord::kFovY, 90.0f);
    f32(kSceneDefinition + 16, 90.0f);
    f32(kSceneDefinition + 20, 90.0f);
    return v;
  }
  uint32_t entity(uint32_t i) { return entities + SceneEntity::kSize * i; }
  void entity_count(uint32_t n) { w32(c, kSceneDefinition + SceneDefinition::kEntityCount, n); }
  uint32_t surface_count() { return r32(c, kSceneDefinition + SceneDefinition::kSurfaceCount); }
  uint32_t entry(uint32_t i) { return lists + DrawSurface::kSize * i; }
  uint32_t sprite_entry(uint32_t i) { return lists + DrawSurface::kSize * (kDrawSurfaceListEntries + i); }

  std::vector<std::string> gl_calls, log, renderer_printed;
  std::map<uint32_t, uint32_t> shader_of_handle;
  std::function<void()> on_world;
  uint32_t lists = 0, entities = 0, sprites = 0, models = 0, default_shader = 0;
};

}  // namespace recomp::engine::testing

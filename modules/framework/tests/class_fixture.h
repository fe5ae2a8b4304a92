#pragma once
// What the class framework's tests stand on: a ModuleGuest with stand-ins for the routines of other
// areas (the registry's name comparison, CountDefinedEvents), for the object-memory and message
// routes of each copy, the module texts the routines print with, and a few record builders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/events.h"
#include "modules/framework/object.h"
#include "modules/framework/registry.h"
#include "modules/framework/testing/module_guest.h"
#include "modules/framework/tests/copies.h"

namespace recomp::fw::testing {

struct Allocation {
  uint32_t size;
  uint32_t tag;
  uint32_t block;
};

template <class P>
class ClassGuest : public ModuleGuest<P> {
 public:
  static constexpr const ClassProfile& k = P::kClass;
  using ModuleGuest<P>::c;

  ClassGuest() {
    this->stub_at(k.compare_names, [this](CpuContext& g) {
      ++compares;
      const std::string a = fold(this->text_at(r32(g, g.esp + 4)));
      const std::string b = fold(this->text_at(r32(g, g.esp + 8)));
      g.eax = a == b ? 0 : (a < b ? static_cast<uint32_t>(-1) : 1);
      ret(g);
    });
    this->stub_at(k.count_defined_events, [this](CpuContext& g) {
      g.eax = static_cast<uint32_t>(events);
      ret(g);
    });
    at(Copy<P>::alloc, [this](CpuContext& g) {
      const uint32_t size = r32(g, g.esp + 4);
      const uint32_t tag = Copy<P>::alloc.slot ? Copy<P>::tag : r32(g, g.esp + 8);
      const uint32_t block = this->alloc(size);
      allocations.push_back({size, tag, block});
      g.eax = block;
      ret(g);
    });
    at(Copy<P>::release, [this](CpuContext& g) {
      releases.push_back(r32(g, g.esp + 4));
      ret(g);
    });
    print(Copy<P>::developer, "developer");
    error(Copy<P>::error);
    this->text(k.empty_text, "");
    this->text(k.root.name, "Root");
    this->text(k.root.super_name, "RootBase");
    this->text(k.class_message_format, "%s|%s|%s");
    if (k.summary_format) this->text(k.summary_format, "classes %d events %d bytes %d");
    if (k.unknown_class_format) this->text(k.unknown_class_format, "unknown class %s");
    if (k.object_count_format) this->text(k.object_count_format, "objects %d bytes %d");
  }

  // Stand-ins on one of the copy's routes.
  uint32_t at(Where w, HostFn fn) {
    if constexpr (requires { P::kServiceTable; })
      if (w.slot) return this->service(w.at, std::move(fn));
    return this->stub_at(w.at, std::move(fn));
  }
  void print(Where w, std::string channel) {
    if constexpr (requires { P::kServiceTable; })
      if (w.slot) {
        this->print_service(w.at, std::move(channel));
        return;
      }
    this->print_at(w.at, std::move(channel));
  }
  void error(Where w) {
    if constexpr (requires { P::kServiceTable; })
      if (w.slot) {
        this->error_service(w.at);
        return;
      }
    this->error_at(w.at);
  }

  uint32_t text(std::string_view s) { return this->put_text(s); }
  using ModuleGuest<P>::text;

  // A static record registered with ClassRecord::ClassRecord; names of "" pass 0.
  uint32_t add(std::string_view name, std::string_view second = {}, std::string_view super = "Root",
               uint32_t responses = 0, uint32_t factory = 0, int32_t size = 8) {
    const uint32_t record = this->alloc(ClassRecord::kSize);
    const uint32_t result = this->template call_this<uint32_t>(k.construct_record, record, text(name),
                                                               second.empty() ? 0u : text(second), text(super),
                                                               responses, factory, size);
    EXPECT_EQ(result, record);
    return record;
  }
  uint32_t head() { return r32(c, k.registry_head); }
  uint32_t word(uint32_t address) { return r32(c, address); }
  // The records of the ring from the head's next record on.
  std::vector<uint32_t> ring() {
    std::vector<uint32_t> out;
    for (uint32_t r = word(head() + ClassRecord::kNext); r != head() && out.size() < 64;
         r = word(r + ClassRecord::kNext))
      out.push_back(r);
    return out;
  }

  // A static Event definition: only its number is read here.
  uint32_t definition(int32_t number) {
    const uint32_t d = this->alloc(Event::kSize);
    w32(c, d + Event::kNumber, static_cast<uint32_t>(number));
    return d;
  }
  // A ResponseTable of {definition, handler} pairs and the end pair.
  uint32_t responses(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    const uint32_t table = this->alloc(static_cast<uint32_t>(pairs.size() + 1) * ResponsePair::kSize);
    uint32_t at = table;
    for (const auto& [definition, handler] : pairs) {
      this->words(at, {definition, handler});
      at += ResponsePair::kSize;
    }
    this->words(at, {0, 0});
    return table;
  }

  // An object of a class whose virtual slot 0 answers record.
  uint32_t object_of(uint32_t record) {
    const uint32_t vtable = this->alloc(8);
    const uint32_t get = this->stub([record](CpuContext& g) {
      g.eax = record;
      ret(g);
    });
    this->words(vtable, {get, 0});
    const uint32_t object = this->alloc(ClassRoot::kSize);
    this->words(object, {vtable, 0});
    return object;
  }

  bool freed(uint32_t block) {
    const auto& f = this->runtime.heap.freed_blocks;
    return std::find(f.begin(), f.end(), block) != f.end();
  }

  int32_t events = 0;
  int compares = 0;
  std::vector<Allocation> allocations;
  std::vector<uint32_t> releases;

 private:
  static std::string fold(std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  }
};

using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;

}  // namespace recomp::fw::testing

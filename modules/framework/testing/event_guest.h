#pragma once
// A ModuleGuest for the events area: stand-ins for the routines of other areas that events call
// by address (strings, weak references, the class root, pointer growth, the argument
// constructor), the error and print routes, the three list sentinels and the Event vtable.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/crt/api.h"
#include "modules/framework/args.h"
#include "modules/framework/events.h"
#include "modules/framework/testing/module_guest.h"

namespace recomp::fw::testing {

template <class P>
class EventGuest : public ModuleGuest<P> {
 public:
  static constexpr const EventsProfile& E = P::kEvents;

  EventGuest() {
    auto& g = *this;
    if constexpr (E.report_error.table != 0)
      g.error_service(E.report_error.at);
    else
      g.error_at(E.report_error.at);
    route(E.unknown_name_print);  // in the client game also the argument errors' print

    if (E.grow_pointers != 0) g.stub_at(E.grow_pointers, [](CpuContext& c) { grow_pointers(c); });
    if (E.string_reserve != 0) g.stub_at(E.string_reserve, [](CpuContext& c) { reserve(c); });
    if (E.string_from_text != 0)
      g.stub_at(E.string_from_text, [](CpuContext& c) {
        c.eax = c.ecx;
        w32(c, c.ecx, new_rep(c, arg(c, 1)));
        ret(c, 4);
      });
    g.stub_at(E.string_assign, [](CpuContext& c) {
      const uint32_t source = r32(c, arg(c, 1));
      w32(c, source + 4, r32(c, source + 4) + 1);
      release(c, r32(c, c.ecx));
      w32(c, c.ecx, source);
      c.eax = c.ecx;
      ret(c, 4);
    });
    if (E.string_destroy != 0)
      g.stub_at(E.string_destroy, [](CpuContext& c) {
        release(c, r32(c, c.ecx));
        w32(c, c.ecx, 0);
        ret(c);
      });
    g.stub_at(E.weak_set, [this](CpuContext& c) {
      ++weak_sets;
      w32(c, c.ecx + 12, arg(c, 1));
      ret(c, 4);
    });
    g.stub_at(E.class_root_dtor, [this](CpuContext& c) {
      root_destroyed.push_back(c.ecx);
      ret(c);
    });
    argument_vtable = g.alloc(8);
    g.words(argument_vtable, {0, g.stub([this](CpuContext& c) {
                                // EventArgument's deleting destructor: flags 3 deletes a block.
                                deleted_arguments.push_back({c.ecx, arg(c, 1)});
                                uint32_t result = c.ecx;
                                if (arg(c, 1) & 2) {
                                  result = c.ecx - 4;
                                  for (uint32_t i = r32(c, result); i-- > 0;)
                                    release(c, r32(c, c.ecx + i * EventArgument::kSize + EventArgument::kText));
                                  if (arg(c, 1) & 1) crt::body::free(c, result);
                                }
                                c.eax = result;
                                ret(c, 4);
                              })});
    g.stub_at(E.argument_ctor, [this](CpuContext& c) {
      construct_argument(c, c.ecx, 0);
      w16(c, c.ecx + EventArgument::kKind, 3);
      w16(c, c.ecx + EventArgument::kStaleBits, 0x7FFF);
      c.eax = c.ecx;
      ret(c);
    });

    for (uint32_t global : {E.free_list, E.queue, E.live_list}) {
      const uint32_t sentinel = g.alloc(Event::kSize);
      g.words(sentinel + Event::kNext, {sentinel, sentinel});
      g.words(global, {sentinel});
    }
    g.words(E.event_vtable, {E.get_class_record, E.deleting_destructor});
    for (uint32_t text : {E.placeholder_text, E.empty_name_text})
      if (text != 0) g.text(text, "");
    g.text(E.list_index_text, "list index out of range");
    if (E.write_index_text != 0) g.text(E.write_index_text, "element beyond the capacity");
    if (E.null_source_text != 0) g.text(E.null_source_text, "null copy");  // 12 bytes before the next text
    g.text(E.unknown_name_format, "unknown event '%s'");
    // The argument-error line of a copy whose report goes by no origin.
    if constexpr (!P::kArgs.origin_rules && P::kArgs.error_line_format != 0)
      g.text(P::kArgs.error_line_format, "%s: %s");
    if (E.handles_format != 0) {
      g.text(E.handles_place, "HandlesEventNamed");
      g.text(E.handles_format, "%s is beyond the handler table of %s");
    }
  }

  // ---- calls ----

  uint32_t define(uint32_t name, int32_t flags = -1, uint32_t documentation = 0) {
    const uint32_t object = zeroed(Event::kSize);
    this->template call_this<uint32_t>(E.define, object, name, flags, 0u, 0u, documentation);
    return object;
  }
  uint32_t define(std::string_view name, int32_t flags = -1, uint32_t documentation = 0) {
    return define(this->put_text(name), flags, documentation);
  }
  uint32_t find(uint32_t string) { return this->template call_c<uint32_t>(E.find_by_name, string); }
  uint32_t find(std::string_view name) { return find(string_of(name)); }
  void initialise_pool() { this->template call_c(E.pool_initialise); }
  uint32_t allocate() { return this->template call_c<uint32_t>(E.allocate_from_pool, Event::kSize); }
  void delete_event(uint32_t event, uint32_t flags = 1) {
    call_virtual<uint32_t>(this->c, event, 1, flags);
  }

  // Runs a call expected to end in the error report; gives the report's text ("" when it
  // returned) and puts the stack back as the report's long jump would.
  template <class F>
  std::string report_of(F&& call) {
    const uint32_t esp = this->c.esp, top = this->c.top;
    try {
      call();
    } catch (const Reported& r) {
      this->c.esp = esp;
      this->c.top = top;
      EXPECT_EQ(r.code, 1);
      return r.text;
    }
    return "";
  }

  // ---- reading ----

  uint32_t word(uint32_t address) { return r32(this->c, address); }
  uint32_t table(uint32_t global) { return r32(this->c, global); }
  int32_t count(uint32_t global) {
    const uint32_t t = table(global);
    return t == 0 ? 0 : static_cast<int32_t>(r32(this->c, t + ObjectArray::kCount));
  }
  uint32_t element(uint32_t global, int32_t i) {
    return r32(this->c, r32(this->c, table(global)) + static_cast<uint32_t>(i - 1) * 4);
  }
  uint32_t name_text(uint32_t number) { return r32(this->c, r32(this->c, element(E.name_table, static_cast<int32_t>(number)))); }
  std::string name(uint32_t number) { return this->text_at(name_text(number)); }
  std::vector<uint32_t> list(uint32_t global) {
    std::vector<uint32_t> out;
    const uint32_t sentinel = r32(this->c, global);
    for (uint32_t n = r32(this->c, sentinel + Event::kNext); n != sentinel; n = r32(this->c, n + Event::kNext))
      out.push_back(n);
    return out;
  }
  int32_t counter(uint32_t global) { return static_cast<int32_t>(r32(this->c, global)); }

  // ---- making ----

  uint32_t zeroed(uint32_t bytes) {
    const uint32_t p = this->alloc(bytes);
    for (uint32_t i = 0; i < bytes; i += 4) w32(this->c, p + i, 0);
    return p;
  }
  // A 4-byte String holding the text.
  uint32_t string_of(std::string_view text) {
    const uint32_t s = this->alloc(4);
    w32(this->c, s, new_rep(this->c, this->put_text(text)));
    return s;
  }
  uint32_t owners(uint32_t string) { return r32(this->c, r32(this->c, string) + 4); }
  // An argument list of text arguments in counted storage with capacity = count.
  uint32_t argument_list(const std::vector<std::string>& texts) {
    const uint32_t list = zeroed(ObjectArray::kSize);
    if (texts.empty()) return list;
    const auto n = static_cast<uint32_t>(texts.size());
    const uint32_t block = this->alloc(4 + n * EventArgument::kSize);
    w32(this->c, block, n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = block + 4 + i * EventArgument::kSize;
      construct_argument(this->c, a, this->put_text(texts[i]));
      w16(this->c, a + EventArgument::kStaleBits, static_cast<uint16_t>(0x100 + i));
      w32(this->c, a + EventArgument::kInteger, 7 * i + 1);
    }
    this->words(list, {block + 4, n, n});
    return list;
  }

  uint32_t argument_vtable = 0;
  int weak_sets = 0;
  std::vector<uint32_t> root_destroyed;
  std::vector<std::pair<uint32_t, uint32_t>> deleted_arguments;

 private:
  void route(Route r) {
    const bool developer = P::Crt::kProfile.module == crt::Module::Game && r.table != 0 && r.at == 1;
    if constexpr (requires { P::kServiceTable; }) {
      if (r.table != 0) {
        this->print_service(r.at, developer ? "developer" : "console");
        return;
      }
    }
    this->print_at(r.at, developer ? "developer" : "console");
  }

  void construct_argument(CpuContext& c, uint32_t a, uint32_t text) {
    w32(c, a, argument_vtable);
    w32(c, a + EventArgument::kWeakReferences, 0);
    w16(c, a + EventArgument::kKind, 0);
    w16(c, a + EventArgument::kStaleBits, 0);
    w32(c, a + EventArgument::kText, new_rep(c, text));
    for (uint32_t off = EventArgument::kX; off < EventArgument::kSize; off += 4) w32(c, a + off, 0);
  }

  // A StringRep holding a copy of the text (null: empty).
  static uint32_t new_rep(CpuContext& c, uint32_t text) {
    const std::string bytes = text == 0 ? std::string() : read_guest_bytes(c, text);
    const auto length = static_cast<uint32_t>(bytes.size());
    const uint32_t data = crt::body::malloc(c, length + 1);
    write_guest_string(c, data, bytes);
    const uint32_t rep = crt::body::malloc(c, 16);
    w32(c, rep, data);
    w32(c, rep + 4, 0);
    w32(c, rep + 8, length + 1);
    w32(c, rep + 12, length);
    return rep;
  }
  static void release(CpuContext& c, uint32_t rep) {
    if (rep == 0) return;
    const auto owners = static_cast<int32_t>(r32(c, rep + 4)) - 1;
    w32(c, rep + 4, static_cast<uint32_t>(owners));
    if (owners >= 0) return;
    if (r32(c, rep) != 0) crt::body::free(c, r32(c, rep));
    crt::body::free(c, rep);
  }
  // String::Reserve (size, keep): creates the representation of a null word; grows in steps of 20.
  static void reserve(CpuContext& c) {
    const uint32_t s = c.ecx;
    const auto size = static_cast<int32_t>(arg(c, 1));
    const bool keep = (arg(c, 2) & 0xFF) != 0;
    uint32_t rep = r32(c, s);
    if (rep == 0) {
      rep = crt::body::malloc(c, 16);
      for (uint32_t i = 0; i < 16; i += 4) w32(c, rep + i, 0);
      w32(c, s, rep);
    }
    const auto capacity = static_cast<int32_t>(r32(c, rep + 8));
    if (size >= capacity) {
      const int32_t grown = size == 1 ? 1 : (size % 20 == 0 ? size : size + 20 - size % 20);
      w32(c, rep + 8, static_cast<uint32_t>(grown));
      const uint32_t data = crt::body::malloc(c, static_cast<uint32_t>(grown));
      const uint32_t old = r32(c, rep);
      if (capacity != 0 && keep) write_guest_string(c, data, read_guest_bytes(c, old));
      if (old != 0) crt::body::free(c, old);
      w32(c, rep, data);
    }
    ret(c, 8);
  }
  // ObjectArray::GrowPointers (n).
  static void grow_pointers(CpuContext& c) {
    const uint32_t a = c.ecx;
    const auto n = static_cast<int32_t>(arg(c, 1));
    const uint32_t old = r32(c, a);
    if (n <= 0) {
      if (old != 0) crt::body::free(c, old);
      w32(c, a, 0);
      w32(c, a + 4, 0);
      w32(c, a + 8, 0);
    } else {
      const auto count = static_cast<int32_t>(r32(c, a + 4));
      const int32_t capacity = n < count ? count : n;
      const uint32_t block = crt::body::malloc(c, static_cast<uint32_t>(capacity) * 4);
      for (int32_t i = 0; old != 0 && i < count; ++i) w32(c, block + 4 * i, r32(c, old + 4 * i));
      if (old != 0) crt::body::free(c, old);
      w32(c, a, block);
      w32(c, a + 8, static_cast<uint32_t>(capacity));
    }
    ret(c, 4);
  }
};

}  // namespace recomp::fw::testing

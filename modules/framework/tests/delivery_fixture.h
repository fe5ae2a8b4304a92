#pragma once
// What the delivery tests stand on: an EventGuest with stand-ins for the services delivery uses
// (prints, the error report, a scripted millisecond clock, console variables that record their
// creation, the client command of the game), for the routines of other areas it calls by address
// (argument readers and errors, format parsing, the engine's static formatter), hand-made receiver
// classes whose handler words lead to recording handlers, and the module texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cgame/framework/profile.h"
#include "engine/framework/profile.h"
#include "game/framework/profile.h"
#include "modules/framework/delivery.h"
#include "modules/framework/testing/event_guest.h"
#include "modules/framework/tests/copies.h"

namespace recomp::fw::testing {

// What each copy's delivery is expected to use besides the routes of copies.h, written out here
// rather than read from the profile, so that a wrong profile field shows.
template <class P>
struct DeliveryCopy;
template <>
struct DeliveryCopy<game::GameFw> {
  static constexpr uint32_t in_delivery = 0x1117a364, nesting = 0x1117a234;
  static constexpr uint32_t pool_nodes = 4500;
  static constexpr std::array<std::array<uint32_t, 3>, 5> variables{{{0x1117a4d4, 0x11178670, 0x111a8880},
                                                                     {0x1117a4bc, 0x1117a4cc, 0x111a887c},
                                                                     {0x1117a4ac, 0x11178670, 0x111a888c},
                                                                     {0x1117a4a4, 0x11178670, 0x111a87f0},
                                                                     {0x1117a494, 0x11178670, 0x111a86c8}}};
};
template <>
struct DeliveryCopy<engine::EngineFw> {
  static constexpr uint32_t in_delivery = 0x4e5d88, nesting = 0x4e5ce0;
  static constexpr uint32_t pool_nodes = 192;
  static constexpr std::array<std::array<uint32_t, 3>, 4> variables{{{0x4e5eb4, 0x4df958, 0x6630c0},
                                                                     {0x4e5ea0, 0x4e5eb0, 0x6630bc},
                                                                     {0x4e5e90, 0x4df958, 0x6630d0},
                                                                     {0x4e5e80, 0x4df958, 0x662f08}}};
};
template <>
struct DeliveryCopy<cgame::CgameFw> {
  static constexpr uint32_t in_delivery = 0x12049e1c, nesting = 0x12049d74;
  static constexpr uint32_t pool_nodes = 512;
  static constexpr std::array<std::array<uint32_t, 3>, 4> variables{{{0x12049e84, 0x120481b8, 0x121929d0},
                                                                     {0x12049e70, 0x12049e80, 0x121929cc},
                                                                     {0x12049e60, 0x120481b8, 0x121929e0},
                                                                     {0x12049e50, 0x120481b8, 0x12192818}}};
};

template <class P>
constexpr bool kGame = P::Crt::kProfile.module == crt::Module::Game;

struct Handled {
  uint32_t self, event, nesting;
  bool operator==(const Handled&) const = default;
};
struct Created {
  std::string name, default_text;
  uint32_t flags;
  bool operator==(const Created&) const = default;
};
struct ArgumentError {
  uint32_t event;
  std::string text;
};

template <class P>
class DeliveryGuest : public EventGuest<P> {
 public:
  static constexpr const DeliveryProfile& D = P::kDelivery;
  static constexpr const EventsProfile& E = P::kEvents;
  using EventGuest<P>::c;

  DeliveryGuest() {
    auto& g = *this;
    print(D.console_print, "console");
    print(D.developer_print, "developer");
    print(D.debugger_print, "debugger");
    at(D.clock, [this](CpuContext& x) {
      ++clock_reads;
      if (!clock.empty()) {
        now = clock.front();
        clock.pop_front();
      }
      x.eax = static_cast<uint32_t>(now);
      ret(x);
    });
    at(D.console_variable, [this](CpuContext& x) {
      const std::string name = this->text_at(arg(x, 1));
      created.push_back({name, this->text_at(arg(x, 2)), arg(x, 3)});
      auto [it, fresh] = variables.try_emplace(name, 0);
      if (fresh) it->second = this->zeroed(48);
      x.eax = it->second;
      ret(x);
    });
    if (D.client_command.table != 0)
      at(D.client_command, [this](CpuContext& x) {
        const uint32_t buffer = this->alloc(1024);
        crt::body::format_cut(x, buffer, 1024, arg(x, 2), VaArgs{x.esp + 12});
        told.push_back({arg(x, 1), this->text_at(buffer)});
        ret(x);
      });
    g.stub_at(D.report_argument_error, [this](CpuContext& x) {
      const uint32_t buffer = this->alloc(1024);
      crt::body::format_cut(x, buffer, 1024, arg(x, 2), VaArgs{x.esp + 12});
      argument_errors.push_back({arg(x, 1), this->text_at(buffer)});
      ret(x);
    });
    // EventArgument's text reader: the text of its String; the owner is the event.
    g.stub_at(D.as_text, [this](CpuContext& x) {
      readers_owners.push_back(arg(x, 1));
      x.eax = r32(x, r32(x, x.ecx + EventArgument::kText));
      ret(x, 4);
    });
    if (D.argument_at != 0)
      g.stub_at(D.argument_at, [](CpuContext& x) {
        x.eax = r32(x, x.ecx) + (arg(x, 1) - 1) * EventArgument::kSize;
        ret(x, 4);
      });
    if (D.format_to_static != 0) {
      format_buffers = {g.alloc(1024), g.alloc(1024)};
      g.stub_at(D.format_to_static, [this](CpuContext& x) {
        const uint32_t buffer = format_buffers[format_calls++ & 1];
        crt::body::format_cut(x, buffer, 1024, arg(x, 1), VaArgs{x.esp + 8});
        x.eax = buffer;
        ret(x);
      });
    }
    if (D.get_source_script != 0)
      g.stub_at(D.get_source_script, [this](CpuContext& x) {
        x.eax = source_task;
        ret(x);
      });
    g.stub_at(D.parse_format_specs, [this](CpuContext& x) {
      parsed.push_back(x.ecx);
      ret(x);
    });
    g.stub_at(D.release_format_specs, [this](CpuContext& x) {
      released.push_back(x.ecx);
      ret(x);
    });
    g.stub_at(P::kClass.compare_names, [this](CpuContext& x) {
      const std::string a = fold(this->text_at(arg(x, 1))), b = fold(this->text_at(arg(x, 2)));
      x.eax = a == b ? 0 : (a < b ? 0xFFFFFFFFu : 1u);
      ret(x);
    });

    handler_a = g.stub([this](CpuContext& x) { handle(x, 'a'); });
    handler_b = g.stub([this](CpuContext& x) { handle(x, 'b'); });
    delete_receiver = g.stub([this](CpuContext& x) {
      deleted_receivers.push_back({x.ecx, arg(x, 1)});
      x.eax = x.ecx;
      ret(x, 4);
    });

    // The texts lie close together in the module's data: each of these fits its room.
    // The console variables as the start-up leaves them, all 0.
    for (const DeliveryProfile::Variable& v : D.variables)
      if (v.global != 0) g.words(v.global, {g.zeroed(48)});
    for (uint32_t gate : {D.gate_a, D.gate_b})
      if (gate != 0) g.words(gate, {g.zeroed(48)});
    if (D.margin != 0) g.f64(D.margin, 0.0);

    g.text(D.in_delivery_text, "in delivery %s");
    g.text(D.nesting_text, "nesting %s");
    g.text(D.beyond_table_format, "beyond the table of %s");
    g.text(D.slow_format, "slow %s %d");
    text_if(D.level_load_text, "loading %s");
    text_if(D.slow_entity_format, "ent %d");
    text_if(D.denied_text, "denied");
    text_if(D.gated_text, "gated");
    text_if(D.pass_limit_text, "pass limit");
    text_if(D.statistics_format, "lookups %d compares %d hits %d ratio %g");
    text_if(D.queue_format, "queued %d free %d all %d");
    text_if(D.responds_where, "RespondsTo");
    text_if(D.responds_format, "%s beyond %s");
    const DeliveryProfile::TraceTexts& t = D.texts;
    g.text(t.first, D.trace == TraceForm::Full ? "[%.2f %d %s]" : "[%.2f %d]");
    text_if(t.entity, " e%d");
    text_if(t.script_name, " '%s'");
    text_if(t.task, " t%d %s");
    text_if(t.value, " v=%s");
    g.text(t.console_origin, " console:");
    text_if(t.script_origin, " %s:%d:");
    text_if(t.no_task, " script:");
    g.text(t.other_origin, " code:");
    g.text(t.argument, " %s");
    g.text(t.argument_error, "no argument %d");
    g.text(t.empty, "");
    g.text(t.closing, ".");
    text_if(t.line_format, "%s");
    g.text(P::kClass.class_message_format, "%s|%s|%s");
    text_if(P::kClass.summary_format, "classes %d events %d bytes %d");
  }

  // ---- the system ----

  void start() { w8(c, D.running, 1); }
  void set(uint32_t global, int32_t value) {
    w32(c, r32(c, global) + engine::ConsoleVariable::kInteger, static_cast<uint32_t>(value));
  }
  void set_time(double t) {
    if constexpr (E.level_time != 0) {
      this->f32(E.level_time, static_cast<float>(t));
    } else {
      this->f32(E.clock_factor, 0.001f);
      this->words(E.clock_ms, {static_cast<uint32_t>(static_cast<int32_t>(t * 1000))});
    }
  }
  // The event time as the copy computes it.
  double time() {
    if constexpr (E.level_time != 0)
      return ldf(c, E.level_time);
    else
      return static_cast<int32_t>(r32(c, E.clock_ms)) * ldf(c, E.clock_factor);
  }

  // ---- receivers ----

  // A class record with a handler table of `size` entries; numbers in `handlers` get a handler
  // word holding the code address.
  uint32_t receiver_class(std::string_view name, int32_t size, std::vector<std::pair<int32_t, uint32_t>> handlers,
                          uint32_t super = 0) {
    const uint32_t record = this->zeroed(ClassRecord::kSize);
    const uint32_t table = this->zeroed(static_cast<uint32_t>(size > 0 ? size : 1) * 4);
    for (const auto& [n, code] : handlers) {
      const uint32_t pair = this->zeroed(ResponsePair::kSize);
      this->words(pair + ResponsePair::kHandler, {code});
      this->words(table + static_cast<uint32_t>(n) * 4, {pair + ResponsePair::kHandler});
    }
    this->words(record + ClassRecord::kName, {this->put_text(name)});
    this->words(record + ClassRecord::kHandlerCount, {static_cast<uint32_t>(size), table});
    this->words(record + ClassRecord::kSuper, {super});
    const uint32_t vtable = this->alloc(8);
    this->words(vtable, {this->stub([record](CpuContext& x) {
                           x.eax = record;
                           ret(x);
                         }),
                         delete_receiver});
    vtables[record] = vtable;
    return record;
  }
  // An object of the class (room for the entity fields the game reads).
  uint32_t receiver(uint32_t record) {
    const uint32_t object = this->zeroed(340);
    this->words(object, {vtables.at(record)});
    return object;
  }

  // ---- events ----

  uint32_t define_at(uint32_t object, std::string_view name) {
    this->template call_this<uint32_t>(E.define, object, this->put_text(name), -1, 0u, 0u, 0u);
    return object;
  }
  uint32_t number(uint32_t event) { return this->word(event + Event::kNumber); }
  // A dynamic event built from the definition, on the live list.
  uint32_t make(uint32_t definition) {
    const uint32_t event = this->allocate();
    this->template call_this<uint32_t>(E.construct_from_definition, event, definition);
    return event;
  }
  int32_t deliver(uint32_t receiver, uint32_t event) {
    return this->template call_this<int32_t>(D.deliver_now, receiver, event);
  }
  void schedule(uint32_t receiver, uint32_t event, float delay, int32_t tag = 0) {
    this->template call_this(D.schedule, receiver, event, delay, tag);
  }
  float fire(uint32_t event) { return static_cast<float>(ldf(c, event + Event::kFireTime)); }
  uint32_t nesting(uint32_t event) { return this->word(event + Event::kFlags) & 3; }
  uint32_t target(uint32_t event) { return this->word(event + Event::kReceiver + WeakReference::kTarget); }
  std::vector<uint32_t> queue() { return this->list(E.queue); }
  std::vector<uint32_t> live() { return this->list(E.live_list); }
  // The weak-reference ring of an object, from its first node.
  std::vector<uint32_t> ring(uint32_t object) {
    std::vector<uint32_t> out;
    const uint32_t first = this->word(object + ClassRoot::kWeakReferences);
    for (uint32_t n = first; n != 0 && out.size() < 64;) {
      out.push_back(n);
      n = this->word(n + WeakReference::kNext);
      if (n == first) break;
    }
    return out;
  }
  std::vector<std::string> channel(const std::string& name) {
    std::vector<std::string> out;
    for (const Printed& p : this->printed)
      if (p.channel == name) out.push_back(p.text);
    return out;
  }

  // A stand-in on one of the copy's routes.
  uint32_t at(Route r, HostFn fn) {
    if constexpr (requires { P::kServiceTable; })
      if (r.table != 0) return this->service(r.at, std::move(fn));
    return this->stub_at(r.at, std::move(fn));
  }

  // ---- recorded ----

  uint32_t handler_a = 0, handler_b = 0, delete_receiver = 0;
  std::vector<Handled> handled;
  std::string handlers_seen;  // 'a' or 'b' per call
  std::function<void(CpuContext&, uint32_t self, uint32_t event)> on_handle;
  std::deque<int32_t> clock;
  int32_t now = 0;
  int clock_reads = 0;
  std::vector<Created> created;
  std::map<std::string, uint32_t> variables;
  std::vector<std::pair<uint32_t, std::string>> told;
  std::vector<ArgumentError> argument_errors;
  std::vector<uint32_t> readers_owners;
  std::vector<uint32_t> parsed, released;
  std::vector<std::pair<uint32_t, uint32_t>> deleted_receivers;
  uint32_t source_task = 0;

 private:
  void handle(CpuContext& x, char which) {
    const uint32_t self = x.ecx, event = arg(x, 1);
    handled.push_back({self, event, r32(x, event + Event::kFlags) & 3});
    handlers_seen += which;
    if (on_handle) on_handle(x, self, event);
    ret(x, 4);
  }
  void print(Route r, std::string name) {
    if constexpr (requires { P::kServiceTable; })
      if (r.table != 0) {
        this->print_service(r.at, std::move(name));
        return;
      }
    this->print_at(r.at, std::move(name));
  }
  void text_if(uint32_t address, std::string_view s) {
    if (address != 0) this->text(address, s);
  }
  static std::string fold(std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  }

  std::map<uint32_t, uint32_t> vtables;
  std::array<uint32_t, 2> format_buffers{};
  uint32_t format_calls = 0;
};

using Profiles = ::testing::Types<game::GameFw, engine::EngineFw, cgame::CgameFw>;
using QueueProfiles = ::testing::Types<game::GameFw, engine::EngineFw>;

}  // namespace recomp::fw::testing

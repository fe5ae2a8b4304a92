#pragma once
// Bodies of delivery.h, included only where a module instantiates them.
#include "modules/framework/args.h"
#include "modules/framework/delivery.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/string.h"
#include "modules/framework/string_impl.h"
#include "modules/framework/text.h"

namespace recomp::fw {

namespace delivery_detail {

// Delivery's helpers extend the events area's: the node lists, the counters and the tables' access.
template <class P>
struct Guest : events_detail::Guest<P> {
  using Base = events_detail::Guest<P>;
  using Base::add, Base::E, Base::event_time, Base::link_before, Base::next, Base::previous, Base::unlink;
  using typename Base::Crt;
  static constexpr const DeliveryProfile& D = P::kDelivery;

  static bool running(const CpuContext& c) { return r8(c, D.running) != 0; }
  static int32_t variable(const CpuContext& c, uint32_t global) {
    return static_cast<int32_t>(r32(c, r32(c, global) + engine::ConsoleVariable::kInteger));
  }
  static uint32_t target(const CpuContext& c, Route r) { return route_target(c, r); }

  // ---- event fields ----
  static uint32_t flags(const CpuContext& c, uint32_t e) { return r32(c, e + Event::kFlags); }
  static int32_t number(const CpuContext& c, uint32_t e) { return static_cast<int32_t>(r32(c, e + Event::kNumber)); }
  static uint32_t receiver(const CpuContext& c, uint32_t e) {
    return r32(c, e + Event::kReceiver + WeakReference::kTarget);
  }
  static double fire_time(const CpuContext& c, uint32_t e) { return ldf(c, e + Event::kFireTime); }
  static void set_nesting(CpuContext& c, uint32_t e, uint32_t nesting) {
    w32(c, e + Event::kFlags, (flags(c, e) & ~Event::kNestingMask) | (nesting & Event::kNestingMask));
  }

  // ---- lists ----
  static uint32_t sentinel(const CpuContext& c, uint32_t list_global) { return r32(c, list_global); }
  static void take_off_queue(CpuContext& c, uint32_t e) {
    unlink(c, e);
    add(c, E.queue_count, -1);
  }
  // The first node at or after `from` before which an event firing at `fire` goes: the first
  // whose fire time is later, or the sentinel. An unordered comparison (a NaN on either side)
  // counts as later, so a NaN fire time goes in front.
  static uint32_t insertion_point(const CpuContext& c, uint32_t from, double fire) {
    const uint32_t end = sentinel(c, E.queue);
    uint32_t node = from;
    for (; node != end; node = next(c, node)) {
      const x87::Order o = x87::cmp(fire_time(c, node), fire);
      if (o == x87::Order::Greater || o == x87::Order::Unordered) break;
    }
    return node;
  }
  // Whether a queued event is due at the limit: not later than it. An unordered comparison counts
  // as due, so a NaN fire time never blocks the queue.
  static bool due(const CpuContext& c, uint32_t e, double limit) {
    return x87::cmp(fire_time(c, e), limit) != x87::Order::Greater;
  }

  // The limit of the due-event walks, rounded to a float once before any comparison.
  static double due_limit(const CpuContext& c) {
    return static_cast<double>(static_cast<float>(event_time(c) + load<double>(c, D.margin)));
  }

  // ---- classes ----
  static uint32_t class_record(CpuContext& c, uint32_t object) {
    return call_virtual<uint32_t>(c, object, ClassRoot::kGetClassRecordSlot);
  }
  static uint32_t class_name(CpuContext& c, uint32_t object, uint32_t record) {
    if constexpr (D.class_name_call)
      return call_this<uint32_t, kGetClassName<P>>(c, object);
    else
      return r32(c, record + ClassRecord::kName);
  }
  // Whether a number lies inside a class's handler table, and its entry there.
  static bool inside_table(const CpuContext& c, uint32_t record, int32_t n) {
    return n >= 0 && n < static_cast<int32_t>(r32(c, record + ClassRecord::kHandlerCount));
  }
  static uint32_t handler_entry(const CpuContext& c, uint32_t record, int32_t n) {
    return r32(c, r32(c, record + ClassRecord::kHandlers) + static_cast<uint32_t>(n) * 4);
  }
  static bool is_a(CpuContext& c, uint32_t base, uint32_t object) {
    return call_c<int32_t, kIsClassOrSubclass<P>>(c, base, class_record(c, object)) != 0;
  }

  // ---- texts ----
  static int32_t string_length(const CpuContext& c, uint32_t string) {
    const uint32_t rep = r32(c, string);
    return rep == 0 ? 0 : static_cast<int32_t>(r32(c, rep + StringRep::kLength));
  }
  template <class... A>
  static uint32_t format_static(CpuContext& c, uint32_t format, const A&... args) {
    return format_to_static<P, D.format_to_static>(c, format, args...);
  }

  // Runs f with the event's name text, taken into a temporary String that is released after.
  template <class F>
  static void with_name(CpuContext& c, uint32_t e, F&& f) {
    Local name(c, String::kSize);
    call_this<uint32_t, kEventNameString<P>>(c, e, name.address());
    f(string_text(c, name.address()));
    call_this<void, kStringDestroy<P>>(c, name.address());
  }
  // ReportError with code 1, a text and the event's name: the report does not come back (the
  // name's String is never released, as in the module's code).
  [[noreturn]] static void fatal(CpuContext& c, uint32_t text, uint32_t e, const char* where) {
    Local name(c, String::kSize);
    call_this<uint32_t, kEventNameString<P>>(c, e, name.address());
    call_c(c, target(c, D.error_report), 1, text, string_text(c, name.address()));
    returned(P::kName, where);
  }
  // Element i of an event table, with the tables' list-index test.
  static uint32_t word_element(CpuContext& c, uint32_t array, int32_t i, const char* where) {
    return r32(c, Base::element(c, array, i, where));
  }
  // Frees an event table whose elements the table does not own, and clears its global.
  static void free_table(CpuContext& c, uint32_t global) {
    const uint32_t table = r32(c, global);
    if (table == 0) return;
    const uint32_t elements = r32(c, table + ObjectArray::kElements);
    if (elements != 0) crt::api<Crt>::operator_delete(c, elements);
    zero_array(c, table);
    crt::api<Crt>::operator_delete(c, table);
    w32(c, global, 0);
  }

  // Runs a member of every documented definition, re-reading the list and its count each time.
  static void each_documented(CpuContext& c, uint32_t member, const char* where) {
    for (int32_t i = 1;; ++i) {
      const uint32_t list = r32(c, E.documented);
      if (list == 0 || i > static_cast<int32_t>(r32(c, list + ObjectArray::kCount))) return;
      call_this(c, member, word_element(c, list, i, where));
    }
  }

  // ---- delivery ----

  // Tells the receiver's client a text, for entity receivers only.
  static void tell_client(CpuContext& c, uint32_t self, uint32_t record, uint32_t text) {
    if (call_c<int32_t, kIsClassOrSubclass<P>>(c, D.entity_class, record) == 0) return;
    const auto offset = static_cast<int32_t>(r32(c, self + EntityFields::kRecord) - r32(c, D.entity_records));
    call_c(c, target(c, D.client_command), offset / static_cast<int32_t>(EntityRecordFields::kSize), text);
  }
  // Whether an event's handler may run: console-origin events need their permission bits.
  static bool permitted(CpuContext& c, uint32_t self, uint32_t record, uint32_t e) {
    const uint32_t f = flags(c, e);
    if ((f & Event::kOriginMask) != Event::kConsoleOrigin) return true;
    const bool bit4 = (f & 0x10) != 0, bit5 = (f & 0x20) != 0;
    if (!bit5) {
      if (bit4) return true;
      tell_client(c, self, record, D.denied_text);
      return false;
    }
    if (variable(c, D.gate_a) == 0 || variable(c, D.gate_b) != 0) return true;
    tell_client(c, self, record, D.gated_text);
    return false;
  }
  static void report_slow_handler(CpuContext& c, uint32_t self, uint32_t record, uint32_t e, int32_t elapsed) {
    if constexpr (D.slow_handler_entity_line) {
      if (number(c, e) != number(c, D.deferred_definition) &&
          call_c<int32_t, kIsClassOrSubclass<P>>(c, D.entity_class, record) != 0)
        call_c(c, target(c, D.debugger_print), D.slow_entity_format, r32(c, self + EntityFields::kNumber));
    }
    with_name(c, e, [&](uint32_t name) { call_c(c, target(c, D.debugger_print), D.slow_format, name, elapsed); });
  }

  // ---- the trace line ----

  static void append(CpuContext& c, uint32_t s, uint32_t text) { call_this<uint32_t, kAppendText<P>>(c, s, text); }

  static void append_receiver_part(CpuContext& c, uint32_t s, uint32_t r) {
    constexpr const DeliveryProfile::TraceTexts& t = D.texts;
    if (is_a(c, D.entity_class, r)) {
      append(c, s, format_static(c, t.entity, r32(c, r + EntityFields::kNumber)));
      if (string_length(c, r + EntityFields::kScriptName) > 0)
        append(c, s, format_static(c, t.script_name, string_text(c, r + EntityFields::kScriptName)));
    } else if (is_a(c, D.task_class, r)) {
      const uint32_t text = string_text(c, r + ScriptTaskFields::kText);
      append(c, s, format_static(c, t.task, r32(c, r + ScriptTaskFields::kNumber), text));
    } else if (is_a(c, D.value_class, r)) {
      append(c, s, format_static(c, t.value, string_text(c, r + ScriptValueFields::kName)));
    }
  }
  static void append_origin(CpuContext& c, uint32_t s, uint32_t e) {
    constexpr const DeliveryProfile::TraceTexts& t = D.texts;
    const uint32_t f = flags(c, e);
    const uint32_t origin = f & Event::kOriginMask;
    if (origin == Event::kConsoleOrigin) {
      append(c, s, t.console_origin);
      return;
    }
    if constexpr (D.trace == TraceForm::Full) {
      if (origin == Event::kScriptOrigin) {
        const uint32_t task = call_this<uint32_t>(c, D.get_source_script, e);
        if (task == 0)
          append(c, s, t.no_task);
        else
          append(c, s,
                 format_static(c, t.script_origin, string_text(c, task + ScriptTaskFields::kFileName),
                               f >> Event::kSourceShift));
        return;
      }
    }
    // The reduced form has no script origin: a script line counts as any other origin.
    append(c, s, t.other_origin);
  }
  static uint32_t argument_text(CpuContext& c, uint32_t e, int32_t i) {
    const uint32_t list = r32(c, e + Event::kArguments);
    if (list == 0 || i < 1 || i > static_cast<int32_t>(r32(c, list + ObjectArray::kCount))) {
      call_c(c, D.report_argument_error, e, D.texts.argument_error, i);
      return D.texts.empty;
    }
    uint32_t element;
    if constexpr (D.argument_at != 0) {
      element = call_this<uint32_t>(c, D.argument_at, list, i);
    } else {
      // The game's element access inline: its index test is the one just passed.
      element = r32(c, list + ObjectArray::kElements) + static_cast<uint32_t>(i - 1) * EventArgument::kSize;
    }
    return call_this<uint32_t>(c, D.as_text, element, e);
  }
  // Whether the entity filter lets the line through (full form).
  static bool passes_filter(CpuContext& c, uint32_t r) {
    const int32_t only = variable(c, D.entity_filter_variable);
    if (only == 0) return true;
    return is_a(c, D.entity_class, r) && static_cast<int32_t>(r32(c, r + EntityFields::kNumber)) == only;
  }
};

}  // namespace delivery_detail

// ---- delivery ----

template <class P>
int32_t Delivery<P>::DeliverNow(CpuContext& c, uint32_t self, uint32_t event) {
  using G = delivery_detail::Guest<P>;
  if (!G::running(c)) return 0;
  if ((G::flags(c, event) & Event::kNestingMask) != 0)
    G::fatal(c, D.in_delivery_text, event, "EventReceiver::DeliverNow");

  if (G::variable(c, D.trace_variable) != 0) {
    if (G::receiver(c, event) == 0) call_this<void, kWeakReferenceSet<P>>(c, event + Event::kReceiver, self);
    call_c<void, kPrintTraceLine<P>>(c, event);
  }

  const uint32_t record = G::class_record(c, self);
  const int32_t n = G::number(c, event);
  if (!G::inside_table(c, record, n)) {
    call_c(c, D.report_argument_error, event, D.beyond_table_format, G::class_name(c, self, record));
    return 0;
  }
  const uint32_t entry = G::handler_entry(c, record, n);
  if (entry == 0) {
    if constexpr (D.nested_no_handler_report)
      if ((G::flags(c, event) & Event::kNestingMask) != 0)
        G::fatal(c, D.nesting_text, event, "EventReceiver::DeliverNow");
    G::delete_event(c, event);
    return 0;
  }

  G::set_nesting(c, event, G::flags(c, event) + 1);
  const int32_t limit = G::variable(c, D.handler_time_variable);
  int32_t start = 0;
  if (limit != 0) start = call_c<int32_t>(c, G::target(c, D.clock));
  bool run = true;
  if constexpr (kOriginChecks) run = G::permitted(c, self, record, event);
  // The handler word (module data) holds the code address; the handler pops its 4 bytes.
  if (run) call_this<int32_t>(c, r32(c, entry), self, event);
  if (limit != 0) {
    const int32_t elapsed = call_c<int32_t>(c, G::target(c, D.clock)) - start;
    if (elapsed >= limit) G::report_slow_handler(c, self, record, event, elapsed);
  }

  // A report inside the handler unwinds past here and leaves the count at 1, as the module's
  // long jump did.
  G::set_nesting(c, event, G::flags(c, event) - 1);
  if ((G::flags(c, event) & Event::kNestingMask) != 0) G::fatal(c, D.nesting_text, event, "EventReceiver::DeliverNow");
  G::delete_event(c, event);
  return 1;
}

template <class P>
void Delivery<P>::Schedule(CpuContext& c, uint32_t self, uint32_t event, float delay, int32_t tag) {
  using G = delivery_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  if constexpr (kLevelLoadDiscard) {
    if (r32(c, D.level_load) != 0) {
      if ((G::flags(c, event) & Event::kNestingMask) != 0)
        G::fatal(c, D.level_load_text, event, "EventReceiver::Schedule");
      G::delete_event(c, event);
      return;
    }
  }
  if (!G::running(c)) return;
  const uint32_t record = G::class_record(c, self);
  const int32_t n = G::number(c, event);
  if (!G::inside_table(c, record, n)) {
    call_c(c, D.report_argument_error, event, D.beyond_table_format, G::class_name(c, self, record));
    return;
  }
  if (G::handler_entry(c, record, n) == 0) {
    G::delete_event(c, event);
    return;
  }
  G::unlink(c, event);

  const uint32_t ref = event + Event::kReceiver;
  const uint32_t current = r32(c, ref + WeakReference::kTarget);
  if (current != self) {
    if (current != 0) weak_unlink(c, ref, current);
    w32(c, ref + WeakReference::kTarget, self);
    weak_link(c, ref, self);
  }

  w32(c, event + Event::kTag, static_cast<uint32_t>(tag));
  // Computed in double and rounded once at the store.
  stf(c, event + Event::kFireTime, G::event_time(c) + static_cast<double>(delay));
  const double fire = G::fire_time(c, event);
  G::link_before(c, event, G::insertion_point(c, G::next(c, G::sentinel(c, E.queue)), fire));
  G::add(c, E.queue_count, 1);
}

template <class P>
void Delivery<P>::PostNewEvent(CpuContext& c, uint32_t self, uint32_t definition, float delay, int32_t tag) {
  uint32_t event = call_c<uint32_t, kAllocateEvent<P>>(c, Event::kSize);
  if (event != 0) event = call_this<uint32_t, kConstructEventFromDefinition<P>>(c, event, definition);
  call_this<void, kSchedule<P>>(c, self, event, delay, tag);
}

template <class P>
int32_t Delivery<P>::IsScheduled(CpuContext& c, uint32_t self, uint32_t kind)
  requires(P::kDelivery.is_scheduled != 0)
{
  using G = delivery_detail::Guest<P>;
  const uint32_t end = G::sentinel(c, P::kEvents.queue);
  for (uint32_t node = G::next(c, end); node != end; node = G::next(c, node)) {
    // The reference is passed by value: a copy that joins the receiver's ring for the call and
    // leaves it again inside.
    const int32_t same = call_c<int32_t, kEqualsPointer<P>>(
        c,
        InSlot<16>{[node](CpuContext& g, uint32_t at) {
          call_this<uint32_t, kWeakReferenceCopyConstruct<P>>(g, at, node + Event::kReceiver);
        }},
        self);
    if (same != 0 && G::number(c, node) == G::number(c, kind)) return 1;
  }
  return 0;
}

template <class P>
int32_t Delivery<P>::PostponeScheduled(CpuContext& c, uint32_t self, uint32_t kind, float delta) {
  using G = delivery_detail::Guest<P>;
  const uint32_t end = G::sentinel(c, P::kEvents.queue);
  uint32_t node = G::next(c, end);
  while (node != end && !(G::receiver(c, node) == self && G::number(c, node) == G::number(c, kind)))
    node = G::next(c, node);
  if (node == end) return 0;
  stf(c, node + Event::kFireTime, G::fire_time(c, node) + static_cast<double>(delta));
  // The new place is sought from the old successor on: a negative delta never moves it forward.
  const uint32_t at = G::insertion_point(c, G::next(c, node), G::fire_time(c, node));
  G::unlink(c, node);
  G::link_before(c, node, at);
  return 1;
}

namespace delivery_detail {
// The cancel walk: each successor is read before the event is looked at and perhaps deleted.
template <class P, class Match>
void cancel_where(CpuContext& c, uint32_t self, Match&& match) {
  using G = Guest<P>;
  const uint32_t end = G::sentinel(c, P::kEvents.queue);
  uint32_t node = G::next(c, end);
  while (node != end) {
    const uint32_t after = G::next(c, node);
    if (G::receiver(c, node) == self && match(node)) {
      G::take_off_queue(c, node);
      G::delete_event(c, node);
    }
    node = after;
  }
}
}  // namespace delivery_detail

template <class P>
void Delivery<P>::CancelScheduledOfKind(CpuContext& c, uint32_t self, uint32_t kind) {
  using G = delivery_detail::Guest<P>;
  const int32_t n = G::number(c, kind);
  delivery_detail::cancel_where<P>(c, self, [&](uint32_t node) { return G::number(c, node) == n; });
}

template <class P>
void Delivery<P>::CancelScheduledWithTag(CpuContext& c, uint32_t self, uint32_t mask) {
  delivery_detail::cancel_where<P>(c, self, [&](uint32_t node) { return (r32(c, node + Event::kTag) & mask) != 0; });
}

template <class P>
void Delivery<P>::CancelAllScheduled(CpuContext& c, uint32_t self) {
  delivery_detail::cancel_where<P>(c, self, [](uint32_t) { return true; });
}

template <class P>
int32_t Delivery<P>::DeliverDueNow(CpuContext& c, uint32_t self) {
  using G = delivery_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  const double limit = G::due_limit(c);
  int32_t result = 0;
  const uint32_t end = G::sentinel(c, E.queue);
  uint32_t node = G::next(c, end);
  while (node != end && G::due(c, node, limit)) {
    if (G::receiver(c, node) != self) {
      node = G::next(c, node);
      continue;
    }
    // Off the queue before the handler runs; the handler may change the queue, so the walk
    // starts again at its head.
    G::take_off_queue(c, node);
    G::link_before(c, node, G::sentinel(c, E.live_list));
    call_this<int32_t, kDeliverNow<P>>(c, self, node);
    result = 1;
    node = G::next(c, end);
  }
  return result;
}

template <class P>
int32_t Delivery<P>::RespondsTo(CpuContext& c, uint32_t self, uint32_t event) {
  using G = delivery_detail::Guest<P>;
  const uint32_t record = G::class_record(c, self);
  const int32_t n = G::number(c, event);
  if (!G::inside_table(c, record, n)) {
    G::with_name(c, event, [&](uint32_t name) {
      call_c<void, kPrintClassMessage<P>>(c, self, D.responds_where, D.responds_format, name,
                                          G::class_name(c, self, record));
    });
    return 0;
  }
  return G::handler_entry(c, record, n) != 0 ? 1 : 0;
}

template <class P>
int32_t Delivery<P>::RespondsToName(CpuContext& c, uint32_t self, uint32_t name) {
  using G = delivery_detail::Guest<P>;
  // The lookup that does not create the tables (HandlesEventNamed's): 0 for a null name or
  // before the tables exist.
  const auto n = static_cast<int32_t>(Events<P>::lookup(c, name));
  const uint32_t record = G::class_record(c, self);
  if (!G::inside_table(c, record, n)) {
    call_c<void, kPrintClassMessage<P>>(c, self, D.responds_where, D.responds_format, name,
                                        G::class_name(c, self, record));
    return 0;
  }
  return G::handler_entry(c, record, n) != 0 ? 1 : 0;
}

template <class P>
void Delivery<P>::EventReceiverDestructor(CpuContext& c, uint32_t self) {
  w32(c, self + ClassRoot::kVtable, D.receiver_vtable);
  if (delivery_detail::Guest<P>::running(c)) call_this<void, kCancelAllScheduled<P>>(c, self);
  w32(c, self + ClassRoot::kVtable, P::kClass.root_vtable);
  call_this<void, kClearWeakReferences<P>>(c, self);
}

// ---- the queue ----

template <class P>
void Delivery<P>::RunScheduledEvents(CpuContext& c) {
  using G = delivery_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  const double limit = G::due_limit(c);
  const int32_t most = G::variable(c, D.delivery_limit_variable);
  int32_t delivered = 0;
  const uint32_t end = G::sentinel(c, E.queue);
  // The head is read again every turn: handlers may queue events that are due in this pass.
  for (uint32_t first = G::next(c, end); first != end && G::due(c, first, limit); first = G::next(c, end)) {
    G::take_off_queue(c, first);
    G::link_before(c, first, G::sentinel(c, E.live_list));
    call_this<int32_t, kDeliverNow<P>>(c, G::receiver(c, first), first);
    if (++delivered > most) {
      call_c(c, G::target(c, D.console_print), D.pass_limit_text);
      break;
    }
  }
  switch (G::variable(c, D.statistics_variable)) {
    case 1: {
      const auto lookups = static_cast<int32_t>(r32(c, E.lookup_count));
      const auto compares = static_cast<int32_t>(r32(c, E.compare_count));
      // Before any lookup this is 0/0: a NaN for the format, as the x87 gives it.
      const double ratio = static_cast<double>(compares) / static_cast<double>(lookups);
      call_c(c, G::target(c, D.console_print), D.statistics_format, lookups, compares,
             static_cast<int32_t>(r32(c, E.cache_hits)), ratio);
      break;
    }
    case 2: {
      const auto queued = static_cast<int32_t>(r32(c, E.queue_count));
      const auto spare = static_cast<int32_t>(r32(c, E.free_count));
      call_c(c, G::target(c, D.console_print), D.queue_format, queued, spare, queued + spare);
      break;
    }
    default:
      break;
  }
}

template <class P>
void Delivery<P>::ClearAllEvents(CpuContext& c) {
  using G = delivery_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  const uint32_t queue = G::sentinel(c, E.queue);
  while (G::next(c, queue) != queue || G::previous(c, queue) != queue) {
    const uint32_t first = G::next(c, queue);
    G::take_off_queue(c, first);
    G::delete_event(c, first);
  }
  const uint32_t live = G::sentinel(c, E.live_list);
  while (G::next(c, live) != live || G::previous(c, live) != live) {
    const uint32_t first = G::next(c, live);
    G::unlink(c, first);
    G::delete_event(c, first);
  }
  w32(c, E.queue_count, 0);
}

// ---- the receiver class ----

template <class P>
uint32_t Delivery<P>::CreateInstance(CpuContext& c) {
  const uint32_t object = call_c<uint32_t, kAllocateObject<P>>(c, ClassRoot::kSize);
  if (object == 0) return 0;
  w32(c, object + ClassRoot::kVtable, P::kClass.root_vtable);
  w32(c, object + ClassRoot::kWeakReferences, 0);
  w32(c, object + ClassRoot::kVtable, D.receiver_vtable);
  return object;
}

template <class P>
uint32_t Delivery<P>::GetClassRecord(CpuContext&, uint32_t) {
  return D.receiver_class.record;
}

template <class P>
void Delivery<P>::HandleDelete(CpuContext& c, uint32_t self, uint32_t) {
  if (self != 0) call_virtual<uint32_t>(c, self, ClassRoot::kDeletingDestructorSlot, 1u);
}

template <class P>
void Delivery<P>::HandleDeferredDelete(CpuContext& c, uint32_t self, uint32_t) {
  call_this<void, kPostNewEvent<P>>(c, self, D.deferred_definition, 0.0f, 0);
}

// ---- weak references ----

template <class P>
uint32_t Delivery<P>::CopyConstruct(CpuContext& c, uint32_t self, uint32_t source) {
  w32(c, self + WeakReference::kVtable, P::kClass.weak_vtable_live);
  w32(c, self + WeakReference::kPrevious, 0);
  w32(c, self + WeakReference::kNext, 0);
  w32(c, self + WeakReference::kTarget, 0);
  const uint32_t target = r32(c, source + WeakReference::kTarget);
  if (target != 0) {
    w32(c, self + WeakReference::kTarget, target);
    weak_link(c, self, target);
  }
  return self;
}

template <class P>
int32_t Delivery<P>::EqualsPointer(CpuContext& c, Slot<16> copy, uint32_t object) {
  const int32_t same = r32(c, copy.address + WeakReference::kTarget) == object ? 1 : 0;
  // The by-value copy dies here, in the caller's argument area; the caller removes the 20 bytes.
  weak_release(c, copy.address, P::kClass.weak_vtable_dead);
  return same;
}

// ---- the trace line ----

template <class P>
void Delivery<P>::PrintTraceLine(CpuContext& c, uint32_t event) {
  using G = delivery_detail::Guest<P>;
  constexpr const DeliveryProfile::TraceTexts& t = D.texts;
  constexpr bool kFull = D.trace == TraceForm::Full;
  Local line(c, String::kSize);
  const uint32_t s = line.address();
  const uint32_t r = G::receiver(c, event);
  const double fire = G::fire_time(c, event);
  const uint32_t tag = r32(c, event + Event::kTag);
  uint32_t first;
  if constexpr (kFull)
    first = G::format_static(c, t.first, fire, tag, call_this<uint32_t, kGetClassName<P>>(c, r));
  else
    first = G::format_static(c, t.first, fire, tag);  // the reduced form never looks at the receiver
  call_this<uint32_t, kStringConstruct<P>>(c, s);
  G::append(c, s, first);
  if constexpr (kFull) G::append_receiver_part(c, s, r);
  G::append_origin(c, s, event);
  G::with_name(c, event, [&](uint32_t name) { G::append(c, s, name); });

  const uint32_t list = r32(c, event + Event::kArguments);
  const int32_t count = list == 0 ? 0 : static_cast<int32_t>(r32(c, list + ObjectArray::kCount));
  for (int32_t i = 1; i <= count; ++i) G::append(c, s, G::format_static(c, t.argument, G::argument_text(c, event, i)));
  G::append(c, s, t.closing);

  bool print = true;
  if constexpr (kFull) print = G::passes_filter(c, r);
  if (print) {
    const Route route = G::variable(c, D.trace_variable) == 2 ? D.debugger_print
                        : kFull                               ? D.developer_print
                                                              : D.console_print;
    // The finished line goes out unchanged: the module's one-text format, or a "%s" of our own.
    if constexpr (t.line_format != 0) {
      call_c(c, G::target(c, route), t.line_format, string_text(c, s));
    } else {
      Local format(c, 4);
      w32(c, format.address(), 0x00007325u);  // "%s"
      call_c(c, G::target(c, route), format.address(), string_text(c, s));
    }
  }
  call_this<void, kStringDestroy<P>>(c, s);
}

// ---- start-up and shutdown ----

template <class P>
void Delivery<P>::InitialiseEventSystem(CpuContext& c) {
  using G = delivery_detail::Guest<P>;
  constexpr const EventsProfile& E = P::kEvents;
  if (G::running(c)) call_c<void, kShutdownEventSystem<P>>(c);
  for (uint32_t global : {E.cache, E.lookup_count, E.compare_count, E.cache_hits}) w32(c, global, 0);
  if constexpr (E.pool_bytes != 0) w32(c, E.pool_bytes, 0);
  for (const DeliveryProfile::Variable& v : D.variables) {
    if (v.global == 0) break;
    w32(c, v.global, call_c<uint32_t>(c, G::target(c, D.console_variable), v.name, v.default_text, 0u));
  }
  call_c<void, c_at<P::kClass.build_all_handler_tables, &Registry<P>::BuildAllHandlerTables>>(c);
  call_c<void, c_at<E.pool_initialise, &Events<P>::InitialisePool>>(c);
  call_c<void, kClearAllEvents<P>>(c);
  call_c<void, kParseAllFormatSpecs<P>>(c);
  call_c<void, kSortEventNames<P>>(c);
  w8(c, D.running, 1);
}

template <class P>
void Delivery<P>::ShutdownEventSystem(CpuContext& c) {
  using G = delivery_detail::Guest<P>;
  using A = ObjectArray;
  constexpr const EventsProfile& E = P::kEvents;
  using Crt = typename P::Crt;
  if (!G::running(c)) return;
  call_c<void, c_at<E.pool_release, &Events<P>::ReleasePool>>(c);
  call_c<void, kReleaseAllFormatSpecs<P>>(c);

  const uint32_t names = r32(c, E.name_table);
  if (names != 0) {
    for (auto i = static_cast<int32_t>(r32(c, names + A::kCount)); i >= 1; --i) {
      const uint32_t string = G::word_element(c, names, i, "ShutdownEventSystem");
      if (string == 0) continue;
      const uint32_t rep = r32(c, string);
      if (rep != 0) string_detail::release<P>(c, rep);
      w32(c, string, 0);
      crt::api<Crt>::operator_delete(c, string);
    }
    G::free_table(c, E.name_table);
  }
  for (uint32_t global : {E.documented, E.flag_table, E.sorted_numbers}) G::free_table(c, global);
  w8(c, D.running, 0);
}

template <class P>
void Delivery<P>::ParseAllFormatSpecs(CpuContext& c) {
  delivery_detail::Guest<P>::each_documented(c, D.parse_format_specs, "ParseAllFormatSpecs");
}

template <class P>
void Delivery<P>::ReleaseAllFormatSpecs(CpuContext& c) {
  delivery_detail::Guest<P>::each_documented(c, D.release_format_specs, "ReleaseAllFormatSpecs");
}

template <class P>
std::vector<DispatchEntry> Delivery<P>::entries() {
  std::vector<DispatchEntry> out;
  add_this<D.deliver_now, &DeliverNow, 4>(out);
  add_this<D.schedule, &Schedule, 12>(out);
  if constexpr (D.is_scheduled != 0) add_this<D.is_scheduled, &IsScheduled, 4>(out);
  add_this<D.postpone_scheduled, &PostponeScheduled, 8>(out);
  add_this<D.cancel_of_kind, &CancelScheduledOfKind, 4>(out);
  add_this<D.cancel_with_tag, &CancelScheduledWithTag, 4>(out);
  add_this<D.cancel_all, &CancelAllScheduled, 0>(out);
  add_this<D.deliver_due_now, &DeliverDueNow, 0>(out);
  add_this<D.responds_to, &RespondsTo, 4>(out);
  add_this<D.responds_to_name, &RespondsToName, 4>(out);
  add_this<D.destructor, &EventReceiverDestructor, 0>(out);
  add_c<D.run_scheduled, &RunScheduledEvents>(out);
  add_c<D.clear_all, &ClearAllEvents>(out);
  add_c<D.create_instance, &CreateInstance>(out);
  add_this<D.get_class_record, &GetClassRecord, 0>(out);
  add_this<D.handle_delete, &HandleDelete, 4>(out);
  add_this<D.handle_deferred_delete, &HandleDeferredDelete, 4>(out);
  add_this<D.copy_construct, &CopyConstruct, 4>(out);
  add_c<D.equals_pointer, &EqualsPointer>(out);
  add_c<D.print_trace_line, &PrintTraceLine>(out);
  add_this<D.post_new_event, &PostNewEvent, 12>(out);
  add_c<D.initialise, &InitialiseEventSystem>(out);
  add_c<D.shutdown, &ShutdownEventSystem>(out);
  add_c<D.parse_all_formats, &ParseAllFormatSpecs>(out);
  add_c<D.release_all_formats, &ReleaseAllFormatSpecs>(out);
  ClassStatic<P, D.receiver_class>::add_entries(out);
  return out;
}

}  // namespace recomp::fw

#pragma once
// Event receivers: immediate delivery through the per-class handler tables, the time-ordered event
// queue with its per-frame service, queries and cancels, the receiver class, the one-line trace of
// an event, and the start-up and shutdown of a module's event system; written once for every
// module copy.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/variables/console_variable.h"
#include "modules/framework/events.h"
#include "modules/framework/module.h"
#include "modules/framework/object.h"
#include "modules/framework/registry.h"

namespace recomp::fw {

// Which trace line a copy prints: the full one (receiver part, script origins, entity filter, the
// developer print) or the reduced one (time, tag, two origins, name, arguments; PrintMessage).
enum class TraceForm : uint8_t { Full, Reduced };

// Where one module keeps its copy (P::kDelivery); a routine address of 0: this copy has none.
// Other names in use: PostponeScheduled = ScheduledKindQuery, EqualsPointer = CompareArguments,
// ClearAllEvents = DeleteAllEvents, HandleDelete = DeleteSelf, HandleDeferredDelete =
// ScheduleSelfEvent, CreateInstance = Factory, PrintTraceLine = PrintDescription (event),
// RespondsToName = Event::ConstructByNameWithDiagnostics (engine), PostNewEvent = CreateEventObject
// (engine), ParseAllFormatSpecs and ReleaseAllFormatSpecs = EventTables::ParseAllFormatSpecs and
// EventTables::ReleaseAllFormatSpecs.
struct DeliveryProfile {
  // A console variable the start-up creates: name and default texts, and the global keeping it.
  struct Variable {
    uint32_t name = 0, default_text = 0, global = 0;
  };
  // The texts of the trace line (module data); 0 where a form has no such part.
  struct TraceTexts {
    uint32_t first = 0;  // (fire time as a double, tag[, receiver's class name])
    uint32_t entity = 0, script_name = 0, task = 0, value = 0;  // receiver parts (full form)
    uint32_t console_origin = 0, script_origin = 0, no_task = 0, other_origin = 0;
    uint32_t argument = 0, argument_error = 0, empty = 0, closing = 0;
    uint32_t line_format = 0;  // the module's one-text format; 0: a "%s" of our own
  };

  // Routines built here.
  uint32_t deliver_now = 0, schedule = 0, is_scheduled = 0, postpone_scheduled = 0, cancel_of_kind = 0,
           cancel_with_tag = 0, cancel_all = 0, deliver_due_now = 0, responds_to = 0, responds_to_name = 0,
           destructor = 0, run_scheduled = 0, clear_all = 0, create_instance = 0, get_class_record = 0,
           handle_delete = 0, handle_deferred_delete = 0, copy_construct = 0, equals_pointer = 0,
           print_trace_line = 0, post_new_event = 0, initialise = 0, shutdown = 0, parse_all_formats = 0,
           release_all_formats = 0;
  ClassRow receiver_class{};

  // Switches.
  TraceForm trace = TraceForm::Reduced;
  bool origin_checks = false;             // console-origin events need their permission bits
  bool level_load_discard = false;        // Schedule discards events while a level is restored
  bool slow_handler_entity_line = false;  // the slow-handler report names the entity first
  bool nested_no_handler_report = false;  // no handler for an event in delivery is an error
  bool class_name_call = false;           // reports take the class name from GetClassName

  // Routines of other areas, called by address.
  uint32_t report_argument_error = 0;  // Event::ReportArgumentError (event, format, ...)
  uint32_t format_to_static = 0;       // FormatToStaticBuffer, where the copy has no text area
  uint32_t as_text = 0;                // the EventArgument text reader the trace line uses
  uint32_t argument_at = 0;            // an argument list's element access; 0: tested inline
  uint32_t get_source_script = 0;      // Event::GetSourceScript (full form)
  uint32_t parse_format_specs = 0, release_format_specs = 0;  // members of a definition

  // Services.
  Route console_print{}, developer_print{}, debugger_print{}, error_report{}, clock{}, console_variable{},
      client_command{};

  // Globals.
  uint32_t running = 0;  // byte
  uint32_t trace_variable = 0, delivery_limit_variable = 0, handler_time_variable = 0,
           entity_filter_variable = 0, statistics_variable = 0;  // ConsoleVariable pointers
  std::array<Variable, 5> variables{};                            // in creation order; global 0 ends
  uint32_t level_load = 0;                                        // int32, non-zero while restoring
  uint32_t entity_records = 0;                                    // pointer to the first EntityRecord
  uint32_t gate_a = 0, gate_b = 0;                                // ConsoleVariable pointers

  // Module data.
  uint32_t receiver_vtable = 0;
  uint32_t deferred_definition = 0;  // the Event HandleDeferredDelete posts
  uint32_t margin = 0;               // double added to the event time by the due-event walks
  uint32_t entity_class = 0, task_class = 0, value_class = 0;  // ClassRecords the game names
  uint32_t in_delivery_text = 0, nesting_text = 0, level_load_text = 0, beyond_table_format = 0,
           slow_entity_format = 0, slow_format = 0, denied_text = 0, gated_text = 0, pass_limit_text = 0,
           statistics_format = 0, queue_format = 0, responds_where = 0, responds_format = 0;
  TraceTexts texts{};

  constexpr std::array<uint32_t, 28> routines() const {
    return {deliver_now,     schedule,         is_scheduled,
            postpone_scheduled, cancel_of_kind, cancel_with_tag,
            cancel_all,      deliver_due_now,  responds_to,
            responds_to_name, destructor,      run_scheduled,
            clear_all,       create_instance,  get_class_record,
            handle_delete,   handle_deferred_delete, copy_construct,
            equals_pointer,  print_trace_line, post_new_event,
            initialise,      shutdown,         parse_all_formats,
            release_all_formats, receiver_class.initialiser, receiver_class.registration,
            receiver_class.exit};
  }
};

template <class P>
struct Delivery {
  static_assert(all_in_code<typename P::Crt>(P::kDelivery), "a routine address lies outside the module's code");

  static constexpr const DeliveryProfile& D = P::kDelivery;
  // The features the copies differ in.
  static constexpr bool kOriginChecks = D.origin_checks;
  static constexpr bool kLevelLoadDiscard = D.level_load_discard;
  static constexpr bool kSlowHandlerEntityLine = D.slow_handler_entity_line;
  static constexpr bool kQueueService = D.run_scheduled != 0;
  static constexpr bool kDueNow = D.deliver_due_now != 0;
  static constexpr bool kCancelByTag = D.cancel_with_tag != 0;

  // ---- receivers (ECX: the receiver) ----
  static int32_t DeliverNow(CpuContext& c, uint32_t self, uint32_t event);
  static void Schedule(CpuContext& c, uint32_t self, uint32_t event, float delay, int32_t tag);
  static void PostNewEvent(CpuContext& c, uint32_t self, uint32_t definition, float delay, int32_t tag);
  static int32_t IsScheduled(CpuContext& c, uint32_t self, uint32_t kind)
    requires(P::kDelivery.is_scheduled != 0);
  static int32_t PostponeScheduled(CpuContext& c, uint32_t self, uint32_t kind, float delta);
  static void CancelScheduledOfKind(CpuContext& c, uint32_t self, uint32_t kind);
  static void CancelScheduledWithTag(CpuContext& c, uint32_t self, uint32_t mask);
  static void CancelAllScheduled(CpuContext& c, uint32_t self);
  static int32_t DeliverDueNow(CpuContext& c, uint32_t self);
  static int32_t RespondsTo(CpuContext& c, uint32_t self, uint32_t event);
  static int32_t RespondsToName(CpuContext& c, uint32_t self, uint32_t name);
  static void EventReceiverDestructor(CpuContext& c, uint32_t self);

  // ---- the queue ----
  static void RunScheduledEvents(CpuContext& c);
  static void ClearAllEvents(CpuContext& c);

  // ---- the receiver class ----
  static uint32_t CreateInstance(CpuContext& c);
  static uint32_t GetClassRecord(CpuContext& c, uint32_t self);
  static void HandleDelete(CpuContext& c, uint32_t self, uint32_t event);
  static void HandleDeferredDelete(CpuContext& c, uint32_t self, uint32_t event);

  // ---- weak references ----
  static uint32_t CopyConstruct(CpuContext& c, uint32_t self, uint32_t source);
  static int32_t EqualsPointer(CpuContext& c, Slot<16> copy, uint32_t object);

  // ---- the trace line ----
  static void PrintTraceLine(CpuContext& c, uint32_t event);

  // ---- start-up and shutdown ----
  static void InitialiseEventSystem(CpuContext& c);
  static void ShutdownEventSystem(CpuContext& c);
  static void ParseAllFormatSpecs(CpuContext& c);
  static void ReleaseAllFormatSpecs(CpuContext& c);

  static std::vector<DispatchEntry> entries();
};

// Direct calls.
template <class P>
inline constexpr DispatchEntry kDeliverNow = this_at<P::kDelivery.deliver_now, &Delivery<P>::DeliverNow, 4>;
template <class P>
inline constexpr DispatchEntry kSchedule = this_at<P::kDelivery.schedule, &Delivery<P>::Schedule, 12>;
template <class P>
inline constexpr DispatchEntry kPostNewEvent = this_at<P::kDelivery.post_new_event, &Delivery<P>::PostNewEvent, 12>;
template <class P>
inline constexpr DispatchEntry kCancelAllScheduled =
    this_at<P::kDelivery.cancel_all, &Delivery<P>::CancelAllScheduled, 0>;
template <class P>
inline constexpr DispatchEntry kEventReceiverDestruct =
    this_at<P::kDelivery.destructor, &Delivery<P>::EventReceiverDestructor, 0>;
template <class P>
inline constexpr DispatchEntry kRunScheduledEvents = c_at<P::kDelivery.run_scheduled, &Delivery<P>::RunScheduledEvents>;
template <class P>
inline constexpr DispatchEntry kClearAllEvents = c_at<P::kDelivery.clear_all, &Delivery<P>::ClearAllEvents>;
template <class P>
inline constexpr DispatchEntry kWeakReferenceCopyConstruct =
    this_at<P::kDelivery.copy_construct, &Delivery<P>::CopyConstruct, 4>;
template <class P>
inline constexpr DispatchEntry kEqualsPointer = c_at<P::kDelivery.equals_pointer, &Delivery<P>::EqualsPointer>;
template <class P>
inline constexpr DispatchEntry kPrintTraceLine = c_at<P::kDelivery.print_trace_line, &Delivery<P>::PrintTraceLine>;
template <class P>
inline constexpr DispatchEntry kInitialiseEventSystem =
    c_at<P::kDelivery.initialise, &Delivery<P>::InitialiseEventSystem>;
template <class P>
inline constexpr DispatchEntry kShutdownEventSystem = c_at<P::kDelivery.shutdown, &Delivery<P>::ShutdownEventSystem>;
template <class P>
inline constexpr DispatchEntry kParseAllFormatSpecs =
    c_at<P::kDelivery.parse_all_formats, &Delivery<P>::ParseAllFormatSpecs>;
template <class P>
inline constexpr DispatchEntry kReleaseAllFormatSpecs =
    c_at<P::kDelivery.release_all_formats, &Delivery<P>::ReleaseAllFormatSpecs>;

}  // namespace recomp::fw

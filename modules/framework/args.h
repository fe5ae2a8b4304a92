#pragma once
// Event arguments: their constructors, the readers that convert between their forms, the index-
// testing front-ends, the argument-error report and an event's source script and client; written
// once for every module copy.
#include <array>
#include <cstdint>
#include <vector>

#include "modules/framework/argument.h"
#include "modules/framework/events.h"
#include "modules/framework/module.h"
#include "modules/framework/registry.h"

namespace recomp::fw {

// Layouts of records other areas own, as far as the argument code and delivery read them.
struct EntityFields {  // EntityBase
  static constexpr uint32_t kNumber = 8;
  static constexpr uint32_t kRecord = 12;       // its EntityRecord
  static constexpr uint32_t kPosition = 128;    // three floats
  static constexpr uint32_t kScriptName = 332;  // String
};
struct EntityRecordFields {  // EntityRecord: the first word is its entity number
  static constexpr uint32_t kNumber = 0;
  static constexpr uint32_t kObject = 616;  // the game object, or 0
  static constexpr uint32_t kSize = 708;
};
struct ScriptValueFields {  // ScriptValue
  static constexpr uint32_t kName = 8;   // String
  static constexpr uint32_t kReal = 12;  // float
  static constexpr uint32_t kText = 16;  // String
};
struct ScriptTaskFields {  // ScriptTask
  static constexpr uint32_t kNumber = 8;
  static constexpr uint32_t kText = 12;      // String
  static constexpr uint32_t kFileName = 32;  // String
};

// Where one module keeps its copy (P::kArgs); an address of 0: this copy has no such routine.
// Other names in use: AsTextResolved = Event::ArgumentAsText (game), AsInt/AsFloat/AsVector/AsEntity
// = Event::ArgumentAsInt/AsFloat/AsVector/AsEntity (game), ConstructFromString = ConstructFromToken
// = CopyConstruct (engine), ConstructFromEntity = ConstructFromVector, AsVector = StringSupportRoutine
// (engine), Event::ArgumentIsVector = Event::CheckedTextArgument, Event::GetSourceScript =
// Event::GetSourceFileName, Event::GetStringArg = Event::ArgumentAsText (client game).
struct ArgsProfile {
  // EventArgument
  uint32_t construct_default = 0, construct_from_text = 0, construct_from_string = 0, construct_from_entity = 0,
           construct_from_float = 0;
  uint32_t as_text = 0;         // the plain text reader the front-ends use where nothing resolves
  uint32_t as_text_second = 0;  // a second entry of the same body
  uint32_t as_text_resolved = 0, as_int = 0, as_float = 0, as_vector = 0, as_entity = 0, is_vector = 0;
  // Event
  uint32_t report_argument_error = 0;
  uint32_t argument_is_vector = 0, argument_as_text = 0, get_integer_arg = 0, get_float_arg = 0,
           get_string_arg = 0, get_vector_arg = 0;
  uint32_t set_source_script = 0, get_source_script = 0, set_source_entity = 0, source_entity_record = 0;
  uint32_t write_listing_text = 0;  // WriteEventListingText

  // Switches.
  bool script_variables = false;  // kind 6: made by the text constructors, resolved by every reader
  bool entity_arguments = false;  // the entity constructor and reader, '$' and '*' texts
  bool reader_reports = false;    // readers report bad variables and entities
  bool readers_take_owner = false;  // AsInt, AsFloat and AsVector take the owning event
  bool origin_rules = false;        // the report goes by the event's origin (client, script, developer)

  // Routines of other areas, called by address.
  uint32_t format_to_static = 0;  // FormatToStaticBuffer
  uint32_t is_variable_reference = 0, resolve_variable_reference = 0, thread_at = 0;  // on script_tasks
  uint32_t value_vector = 0;      // ScriptValue's vector accessor (result)
  uint32_t find_entities_by_name = 0, is_number_text = 0;
  uint32_t vector_assign = 0;     // Vec3Assign (x, y, z): the text case of AsVector stores through it

  // Services.
  Route console_print{}, developer_print{}, client_print{}, error_report{};

  // Module data.
  uint32_t argument_vtable = 0, root_vtable = 0, empty_text = 0;
  uint32_t vector_format = 0, integer_format = 0, float_format = 0, entity_format = 0, scan_format = 0;
  uint32_t zero_vector = 0;  // three floats: the vector of kinds without one, and the neutral vector
  uint32_t float_zero = 0;   // float: the neutral float
  uint32_t index_format = 0;     // bad argument index (the index)
  uint32_t list_index_text = 0;  // the element check's fatal text; 0: no element check
  uint32_t missing_variable_format = 0, not_a_number_format = 0, entity_range_format = 0, star_format = 0,
           no_reference_format = 0, no_entity_format = 0, entity_number_text = 0;
  uint32_t client_line_format = 0, script_line_format = 0, developer_line_format = 0, error_line_format = 0;
  uint32_t no_script_text = 0;
  // AsVector's case table (kinds 0-5) and the case blocks its entries lead to; table 0: fixed cases.
  uint32_t vector_cases = 0, vector_case_text = 0, vector_case_zero = 0, vector_case_zero_b = 0,
           vector_case_keep = 0;

  // Globals.
  uint32_t script_tasks = 0;       // the script task manager
  uint32_t entity_records = 0;     // pointer to the first EntityRecord
  uint32_t entity_count = 0;       // int32: entities the engine uses
  uint32_t allocated_records = 0;  // int32: entity records allocated
  uint32_t client_count = 0;       // int32: client records

  constexpr std::array<uint32_t, 33> routines() const {
    return {construct_default,    construct_from_text, construct_from_string, construct_from_entity,
            construct_from_float, as_text,             as_text_second,        as_text_resolved,
            as_int,               as_float,            as_vector,             as_entity,
            is_vector,            report_argument_error, argument_is_vector,  argument_as_text,
            get_integer_arg,      get_float_arg,       get_string_arg,        get_vector_arg,
            set_source_script,    get_source_script,   set_source_entity,     source_entity_record,
            write_listing_text,   format_to_static,      is_variable_reference,
            resolve_variable_reference, thread_at,        value_vector,          find_entities_by_name,
            is_number_text,       vector_assign};
  }
};

template <class P>
struct Args {
  static_assert(all_in_code<typename P::Crt>(P::kArgs), "a routine address lies outside the module's code");

  // ---- constructors (ECX: the 36 bytes) ----
  static uint32_t ConstructDefault(CpuContext& c, uint32_t self);
  static uint32_t ConstructFromText(CpuContext& c, uint32_t self, uint32_t text);
  static uint32_t ConstructFromString(CpuContext& c, uint32_t self, uint32_t source);
  static uint32_t ConstructFromEntity(CpuContext& c, uint32_t self, uint32_t entity);
  static uint32_t ConstructFromFloat(CpuContext& c, uint32_t self, float value);

  // ---- readers; owner: the event holding the argument, for reports ----
  static uint32_t AsText(CpuContext& c, uint32_t self, uint32_t owner);
  static uint32_t AsTextResolved(CpuContext& c, uint32_t self, uint32_t owner);
  static int32_t AsInt(CpuContext& c, uint32_t self, uint32_t owner);
  static double AsFloat(CpuContext& c, uint32_t self, uint32_t owner);
  static uint32_t AsVector(CpuContext& c, uint32_t self, uint32_t result, uint32_t owner);
  static uint32_t AsEntity(CpuContext& c, uint32_t self, uint32_t owner);
  static int32_t IsVector(CpuContext& c, uint32_t self, uint32_t owner);
  // The forms of the copies whose readers take no owner.
  static int32_t AsIntNoOwner(CpuContext& c, uint32_t self);
  static double AsFloatNoOwner(CpuContext& c, uint32_t self);
  static uint32_t AsVectorNoOwner(CpuContext& c, uint32_t self, uint32_t result);

  // ---- index-testing front-ends (ECX: the event; index from 1) ----
  // The module's out-of-line copies, and the typed helpers of the handlers that carry them inline
  // (Args<P>::GetFloatArg(c, event, i) and the like, in every copy).
  static int32_t GetIntegerArg(CpuContext& c, uint32_t event, int32_t index);
  static double GetFloatArg(CpuContext& c, uint32_t event, int32_t index);
  static uint32_t GetStringArg(CpuContext& c, uint32_t event, int32_t index);
  static uint32_t GetVectorArg(CpuContext& c, uint32_t event, uint32_t result, int32_t index);
  static uint32_t GetEntityArg(CpuContext& c, uint32_t event, int32_t index)
    requires(P::kArgs.as_entity != 0);
  static int32_t ArgumentIsVector(CpuContext& c, uint32_t event, int32_t index)
    requires(P::kArgs.is_vector != 0);

  // ---- the event's reports and sources ----
  static void ReportArgumentError(CpuContext& c, uint32_t event, uint32_t format, VaArgs values);
  static void SetSourceScript(CpuContext& c, uint32_t event, uint32_t task);
  static uint32_t GetSourceScript(CpuContext& c, uint32_t event);
  static void SetSourceEntity(CpuContext& c, uint32_t event, uint32_t record);
  static uint32_t SourceEntityRecord(CpuContext& c, uint32_t event);

  static void WriteEventListingText(CpuContext& c, uint32_t file, uint32_t format, VaArgs values);

  static std::vector<DispatchEntry> entries();
};

// ---- entries for direct calls ----
template <class P>
inline constexpr DispatchEntry kArgumentDefault = this_at<P::kArgs.construct_default, &Args<P>::ConstructDefault, 0>;
template <class P>
inline constexpr DispatchEntry kArgumentFromText =
    this_at<P::kArgs.construct_from_text, &Args<P>::ConstructFromText, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentFromString =
    this_at<P::kArgs.construct_from_string, &Args<P>::ConstructFromString, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentFromEntity =
    this_at<P::kArgs.construct_from_entity, &Args<P>::ConstructFromEntity, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentFromFloat =
    this_at<P::kArgs.construct_from_float, &Args<P>::ConstructFromFloat, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentAsText = this_at<P::kArgs.as_text, &Args<P>::AsText, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentAsTextResolved =
    this_at<P::kArgs.as_text_resolved, &Args<P>::AsTextResolved, 4>;
// AsInt, AsFloat and AsVector: with the owner (game, engine: 4 and 8 bytes) or without (client game).
template <class P>
inline constexpr DispatchEntry kArgumentAsInt = P::kArgs.readers_take_owner
                                                    ? this_at<P::kArgs.as_int, &Args<P>::AsInt, 4>
                                                    : this_at<P::kArgs.as_int, &Args<P>::AsIntNoOwner, 0>;
template <class P>
inline constexpr DispatchEntry kArgumentAsFloat = P::kArgs.readers_take_owner
                                                      ? this_at<P::kArgs.as_float, &Args<P>::AsFloat, 4>
                                                      : this_at<P::kArgs.as_float, &Args<P>::AsFloatNoOwner, 0>;
template <class P>
inline constexpr DispatchEntry kArgumentAsVector = P::kArgs.readers_take_owner
                                                       ? this_at<P::kArgs.as_vector, &Args<P>::AsVector, 8>
                                                       : this_at<P::kArgs.as_vector, &Args<P>::AsVectorNoOwner, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentAsEntity = this_at<P::kArgs.as_entity, &Args<P>::AsEntity, 4>;
template <class P>
inline constexpr DispatchEntry kArgumentIsVector = this_at<P::kArgs.is_vector, &Args<P>::IsVector, 4>;
// Event::ReportArgumentError (event, format, ...).
template <class P>
inline constexpr DispatchEntry kReportArgumentError =
    c_at<P::kArgs.report_argument_error, &Args<P>::ReportArgumentError>;
template <class P>
inline constexpr DispatchEntry kSetSourceScript = this_at<P::kArgs.set_source_script, &Args<P>::SetSourceScript, 4>;
template <class P>
inline constexpr DispatchEntry kGetSourceScript = this_at<P::kArgs.get_source_script, &Args<P>::GetSourceScript, 0>;
template <class P>
inline constexpr DispatchEntry kSetSourceEntity = this_at<P::kArgs.set_source_entity, &Args<P>::SetSourceEntity, 4>;
template <class P>
inline constexpr DispatchEntry kSourceEntityRecord =
    this_at<P::kArgs.source_entity_record, &Args<P>::SourceEntityRecord, 0>;
template <class P>
inline constexpr DispatchEntry kWriteEventListingText =
    c_at<P::kArgs.write_listing_text, &Args<P>::WriteEventListingText>;

}  // namespace recomp::fw

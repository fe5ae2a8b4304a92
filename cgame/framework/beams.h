#pragma once
// The client game's timed beam records and its entity beams.
#include <cstdint>
#include <vector>

#include "cgame/framework/profile.h"

namespace recomp::cgame {

// One record of the timed-record table (kTimedRecords).
struct TimedRecord {
  static constexpr uint32_t kCount = 128;
  static constexpr uint32_t kSize = 128;
  static constexpr uint32_t kOwner = 8;  // 1023: no owner
  static constexpr uint32_t kDrawValue = 12;
  static constexpr uint32_t kEndTime = 16;  // free once below the client time
  static constexpr uint32_t kStart = 20;    // Vec3
  static constexpr uint32_t kEnd = 32;      // Vec3
  static constexpr uint32_t kValue44 = 44;
  static constexpr uint32_t kStartAlpha = 48;  // float
  static constexpr uint32_t kFlags = 52;
  static constexpr uint32_t kValue60 = 60;  // float
  static constexpr uint32_t kValue64 = 64;  // float
  static constexpr uint32_t kFadeTime = 68;
  static constexpr uint32_t kValue72 = 72;
  static constexpr uint32_t kShader = 76;
  static constexpr uint32_t kColour = 80;  // red, green, blue, alpha bytes
  static constexpr uint32_t kPeriodTime = 84;
  static constexpr uint32_t kPeriod = 88;
  static constexpr uint32_t kLife = 92;  // float milliseconds
  static constexpr uint32_t kValue96 = 96;
  static constexpr uint32_t kValue100 = 100;
  static constexpr uint32_t kBlinkTime = 104;
  static constexpr uint32_t kBlinkInterval = 108;
  static constexpr uint32_t kBlinkOn = 112;
  static constexpr uint32_t kAlphaRate = 116;  // float
  static constexpr uint32_t kValue120 = 120;
  static constexpr uint32_t kName = 124;  // String

  static constexpr int32_t kNoOwner = 1023;
};

// The fields of a client entity's record that its beam reads.
struct EntityBeamFields {
  static constexpr uint32_t kOrigin = 108;        // Vec3
  static constexpr uint32_t kShaderIndex = 376;   // byte, from game-state string kFirstShaderString
  static constexpr uint32_t kHalfWidth = 420;     // float
  static constexpr uint32_t kDrop = 424;          // float
  static constexpr uint32_t kPolygonValue = 428;  // int32
  static constexpr uint32_t kEnd = 1308;          // Vec3
  static constexpr uint32_t kColour = 1344;       // 4 floats in 0..1

  static constexpr uint32_t kFirstShaderString = 672;
};

// A vertex of the renderer's simple polygons.
struct PolygonVertex {
  static constexpr uint32_t kPosition = 0;  // Vec3
  static constexpr uint32_t kS = 12;
  static constexpr uint32_t kT = 16;
  static constexpr uint32_t kColour = 20;  // red, green, blue, alpha bytes
  static constexpr uint32_t kSize = 24;
};

// What the beams call outside this folder: module routines by address, services by slot.
struct BeamServices {
  static constexpr uint32_t kVec3Magnitude = 0x12005e10;  // thiscall, the vector in ECX
  static constexpr uint32_t kAssignText = 0x12007b40;     // String::AssignText, thiscall
  static constexpr uint32_t kGetStateString = 0x120222d0;
  static constexpr uint32_t kTraceWorld = 0x120247f0;
  static constexpr uint32_t kRegisterShaderSlot = 55;
  static constexpr uint32_t kAddPolygonSlot = 60;
  static constexpr uint32_t kImageHeightSlot = 72;
};

// The routines of the timed-record table (kTimedRecords).
struct TimedRecords {
  static void Add(CpuContext& c, uint32_t start, uint32_t direction, int32_t owner, uint32_t draw_value,
                  float start_alpha, uint32_t value44, uint32_t flags, float length, int32_t life, uint32_t force_new,
                  uint32_t end, int32_t value64, int32_t value60, uint32_t value72, int32_t fade_time, uint32_t period,
                  uint32_t shader_name, uint32_t colour, uint32_t value96, uint32_t value100, uint32_t blink_interval,
                  float end_alpha, uint32_t value120, uint32_t name);
  static void DetachOwner(CpuContext& c, int32_t owner);
  static void ShiftTimes(CpuContext& c, int32_t delta);
};
void DrawEntityBeam(CpuContext& c, uint32_t entity);

inline constexpr DispatchEntry kTimedRecordsAdd = c_entry<0x120074c0, &TimedRecords::Add>;
inline constexpr DispatchEntry kTimedRecordsDetachOwner = c_entry<0x12007c10, &TimedRecords::DetachOwner>;
inline constexpr DispatchEntry kTimedRecordsShiftTimes = c_entry<0x12007c40, &TimedRecords::ShiftTimes>;
inline constexpr DispatchEntry kDrawEntityBeam = c_entry<0x12007c90, &DrawEntityBeam>;

std::vector<DispatchEntry> beam_entries();

}  // namespace recomp::cgame

#pragma once
// The engine's vector, plane, rotation and quaternion maths. Most routines share their steps with
// the other modules' copies and run the framework's bodies at the engine's addresses
// (EngineFw::kMath); the ones here are the engine's own: the fast unit vector, the box radius and
// packing, negation, scaling by the largest component, the plane record and its routines, the
// transposed matrix product and the basis from a forward direction. Vectors are three guest
// floats, matrices nine (row-major), quaternions four (x, y, z, w).
#include <cstdint>
#include <vector>

#include "engine/framework/profile.h"
#include "runtime/src/cpu/abi.h"

namespace recomp::engine {

// The plane record; also the stride of every plane array.
struct Plane {
  static constexpr uint32_t kNormal = 0;    // 3 floats
  static constexpr uint32_t kDist = 12;     // float: p . normal = dist on the plane
  static constexpr uint32_t kType = 16;     // uint8: 0, 1, 2 for the unit x, y, z normal, else 3
  static constexpr uint32_t kSignBits = 17;  // uint8: bit i set when normal[i] is negative
  static constexpr uint32_t kSize = 20;
};

// Box against plane: some part in front, some part behind.
inline constexpr int32_t kBoxFront = 1, kBoxBehind = 2, kBoxCrosses = 3;

void Vec3Negate(CpuContext& c, uint32_t v);
double RadiusFromBounds(CpuContext& c, uint32_t mins, uint32_t maxs);
void ComputePlaneSignMask(CpuContext& c, uint32_t plane);
int32_t ClassifyBoxToPlane(CpuContext& c, uint32_t mins, uint32_t maxs, uint32_t plane);
// Answers in AL; the rest of EAX is kept.
void ClassifyPlaneNormal(CpuContext& c, uint32_t normal);

void Vec3MakeUnitFast(CpuContext& c, uint32_t v);
double FastInverseSquareRoot(CpuContext& c, float x);
double Vec3NormalizeByLargest(CpuContext& c, uint32_t v, uint32_t out);
uint32_t PackBoxExtents(CpuContext& c, uint32_t mins, uint32_t maxs);
int32_t PlaneFromPoints(CpuContext& c, uint32_t plane, uint32_t a, uint32_t b, uint32_t p);
void Mat3TransposeApplyToVec3(CpuContext& c, uint32_t v, uint32_t m, uint32_t out);
void MakeOrthonormalBasis(CpuContext& c, uint32_t forward, uint32_t right, uint32_t up);

inline constexpr DispatchEntry kComputePlaneSignMask = c_entry<0x43c110, &ComputePlaneSignMask>;
inline constexpr DispatchEntry kClassifyBoxToPlane = c_entry<0x43c150, &ClassifyBoxToPlane>;
inline constexpr DispatchEntry kRadiusFromBounds = c_entry<0x43c3d0, &RadiusFromBounds>;  // BoundsRadius
inline constexpr DispatchEntry kVec3Negate = c_entry<0x43c660, &Vec3Negate>;
inline constexpr DispatchEntry kClassifyPlaneNormal = c_entry<0x43ccd0, &ClassifyPlaneNormal>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kVec3MakeUnitFast = c_entry<0, &Vec3MakeUnitFast>;
inline constexpr DispatchEntry kFastInverseSquareRoot = c_entry<0, &FastInverseSquareRoot>;
inline constexpr DispatchEntry kVec3NormalizeByLargest = c_entry<0, &Vec3NormalizeByLargest>;
inline constexpr DispatchEntry kPackBoxExtents = c_entry<0, &PackBoxExtents>;
inline constexpr DispatchEntry kPlaneFromPoints = c_entry<0, &PlaneFromPoints>;
inline constexpr DispatchEntry kMat3TransposeApplyToVec3 = c_entry<0, &Mat3TransposeApplyToVec3>;
inline constexpr DispatchEntry kMakeOrthonormalBasis = c_entry<0, &MakeOrthonormalBasis>;
// The framework's bodies that the engine has without an address.
inline constexpr DispatchEntry kMat3Copy = c_entry<0, &fw::Maths<EngineFw>::Mat3Copy>;
inline constexpr DispatchEntry kProjectPointOnPlane = c_entry<0, &fw::Maths<EngineFw>::Vec3ProjectOntoPlane>;
inline constexpr DispatchEntry kRotatePointAroundAxis = c_entry<0, &fw::Maths<EngineFw>::Vec3RotateAboutAxis>;
inline constexpr DispatchEntry kRotateBounds = c_entry<0, &fw::Maths<EngineFw>::RotateBounds>;
inline constexpr DispatchEntry kMat3ToQuaternion = c_entry<0, &fw::Maths<EngineFw>::Mat3ToQuaternion>;
inline constexpr DispatchEntry kEulerToQuaternion = c_entry<0, &fw::Maths<EngineFw>::EulerToQuaternion>;

std::vector<DispatchEntry> maths_entries();

}  // namespace recomp::engine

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

void vec3_negate(CpuContext& c, uint32_t v);
double radius_from_bounds(CpuContext& c, uint32_t mins, uint32_t maxs);
void compute_plane_sign_mask(CpuContext& c, uint32_t plane);
int32_t classify_box_to_plane(CpuContext& c, uint32_t mins, uint32_t maxs, uint32_t plane);
// Answers in AL; the rest of EAX is kept.
void classify_plane_normal(CpuContext& c, uint32_t normal);

void vec3_make_unit_fast(CpuContext& c, uint32_t v);
double fast_inverse_square_root(CpuContext& c, float x);
double vec3_normalize_by_largest(CpuContext& c, uint32_t v, uint32_t out);
uint32_t pack_box_extents(CpuContext& c, uint32_t mins, uint32_t maxs);
int32_t plane_from_points(CpuContext& c, uint32_t plane, uint32_t a, uint32_t b, uint32_t p);
void mat3_transpose_apply_to_vec3(CpuContext& c, uint32_t v, uint32_t m, uint32_t out);
void make_orthonormal_basis(CpuContext& c, uint32_t forward, uint32_t right, uint32_t up);

inline constexpr DispatchEntry kComputePlaneSignMask = c_entry<0x43c110, &compute_plane_sign_mask>;
inline constexpr DispatchEntry kClassifyBoxToPlane = c_entry<0x43c150, &classify_box_to_plane>;
inline constexpr DispatchEntry kRadiusFromBounds = c_entry<0x43c3d0, &radius_from_bounds>;  // BoundsRadius
inline constexpr DispatchEntry kVec3Negate = c_entry<0x43c660, &vec3_negate>;
inline constexpr DispatchEntry kClassifyPlaneNormal = c_entry<0x43ccd0, &classify_plane_normal>;

// Natives without an address of their own: only natives call them, and they make no entry.
inline constexpr DispatchEntry kVec3MakeUnitFast = c_entry<0, &vec3_make_unit_fast>;
inline constexpr DispatchEntry kFastInverseSquareRoot = c_entry<0, &fast_inverse_square_root>;
inline constexpr DispatchEntry kVec3NormalizeByLargest = c_entry<0, &vec3_normalize_by_largest>;
inline constexpr DispatchEntry kPackBoxExtents = c_entry<0, &pack_box_extents>;
inline constexpr DispatchEntry kPlaneFromPoints = c_entry<0, &plane_from_points>;
inline constexpr DispatchEntry kMat3TransposeApplyToVec3 = c_entry<0, &mat3_transpose_apply_to_vec3>;
inline constexpr DispatchEntry kMakeOrthonormalBasis = c_entry<0, &make_orthonormal_basis>;
// The framework's bodies that the engine has without an address.
inline constexpr DispatchEntry kMat3Copy = c_entry<0, &fw::Maths<EngineFw>::Mat3Copy>;
inline constexpr DispatchEntry kProjectPointOnPlane = c_entry<0, &fw::Maths<EngineFw>::Vec3ProjectOntoPlane>;
inline constexpr DispatchEntry kRotatePointAroundAxis = c_entry<0, &fw::Maths<EngineFw>::Vec3RotateAboutAxis>;
inline constexpr DispatchEntry kRotateBounds = c_entry<0, &fw::Maths<EngineFw>::RotateBounds>;
inline constexpr DispatchEntry kMat3ToQuaternion = c_entry<0, &fw::Maths<EngineFw>::Mat3ToQuaternion>;
inline constexpr DispatchEntry kEulerToQuaternion = c_entry<0, &fw::Maths<EngineFw>::EulerToQuaternion>;

std::vector<DispatchEntry> maths_entries();

}  // namespace recomp::engine

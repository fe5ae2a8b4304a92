#pragma once
// Steps that the skeletal and the vertex-animated model drawing share (each guest caller carries
// them inline), so that both behave alike down to the counters.
#include <cstdint>

#include "runtime/src/cpu/abi.h"

namespace recomp::engine::model_drawing {

// A value the guest stores as a float and loads again.
inline double rounded(double x) { return static_cast<double>(static_cast<float>(x)); }

// A frame of a skeletal animation file with the file's bone count (the keys the frame holds).
struct FrameRef {
  uint32_t frame = 0;
  int32_t bones = 0;
};
FrameRef look_up_frame(CpuContext& c, uint32_t model, uint32_t definition, uint32_t animation, uint32_t frame);

// The sphere and box test of two frames whose radius is the float at radius_field; 0 inside,
// 1 crossing, 2 outside, with the model culling counters.
int32_t cull_model(CpuContext& c, uint32_t entity, uint32_t frame0, uint32_t frame1, uint32_t radius_field);

// The entity's detail fraction for a sphere, stored at +416 or, in a portal view, at +420.
void store_detail_fraction(CpuContext& c, uint32_t entity, uint32_t definition, uint32_t centre, float radius);

// The kept and total triangle counts drawn above the entity (LodDebugVariable on).
void show_detail_counts(CpuContext& c, uint32_t entity, int32_t skeletal);

// The shader of a definition surface for the entity: its override, its skin or the surface's variant.
uint32_t choose_surface_shader(CpuContext& c, uint32_t entity, uint32_t definition_surface, int32_t index,
                               uint32_t flags);
// The shadow passes, the surface's own pass or pair and the overlay, in that order.
void queue_surface_passes(CpuContext& c, uint32_t entity, uint32_t definition_surface, uint32_t flags,
                          uint32_t shader, int32_t hidden, int32_t fog, uint32_t surface);

}  // namespace recomp::engine::model_drawing

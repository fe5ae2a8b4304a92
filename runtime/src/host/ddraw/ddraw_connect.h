#pragma once
// Ties DirectDraw to the host window: Flip paces and presents, and DrawDibDraw's DIBs become the
// DrawDib picture. Kept apart from the objects because the window unit itself reads DirectDraw.
namespace recomp {

struct RuntimeState;

void connect_directdraw(RuntimeState& runtime);

}  // namespace recomp

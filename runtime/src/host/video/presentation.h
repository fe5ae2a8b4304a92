#pragma once
// Everything the game draws reaches the window here: OpenGL frames through the gamma target,
// Glide and DirectDraw pictures letterboxed at 4:3, with the overlay on top.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/src/host/video/video_state.h"

namespace recomp {

struct RuntimeState;

// A picture to show: a texture, rows of pixels (first row at the top), or the one shown last.
struct PictureSource {
  enum class Kind { Texture, Pixels, Again } kind = Kind::Again;
  GLuint texture = 0;
  GLsizei width = 0;
  GLsizei height = 0;
  GLenum format = 0;  // GL pixel format and type of the rows
  GLenum type = 0;
  const void* pixels = nullptr;

  static PictureSource of_texture(GLuint name) { return {Kind::Texture, name}; }
  static PictureSource of_pixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* rows) {
    return {Kind::Pixels, 0, width, height, format, type, rows};
  }
  static PictureSource again() { return {}; }
};

// What Glide's source answers for its current frame.
struct GlideFrame {
  uint64_t frame = 0;
  // The front buffer: its texture with Glide on GL, else its BGRA rows of the Glide size.
  PictureSource picture;
};

struct Box {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Box&) const = default;
};

// The target's aspect centred in a W x H window (a side of 0 counts as 1), as a GL viewport.
Box letterbox_box(int32_t window_width, int32_t window_height, int32_t target_width, int32_t target_height);
// 4:3 centred in the window.
Box four_three_centred(int32_t window_width, int32_t window_height);
// 4:3 at the window's top-left corner, as a GL viewport (origin bottom-left).
Box four_three_top_left(int32_t window_width, int32_t window_height);

// The game asked for a window of this size: (re)builds the gamma target and sizes the window.
void set_game_resolution(VideoState& video, int32_t width, int32_t height);
// A planar ramp (256 red, 256 green, 256 blue); false unless mode 1 and at least 768 values.
bool upload_gamma_ramp(VideoState& video, std::span<const uint16_t> ramp);
// Ends an OpenGL frame: composes the target (mode 1), swaps, records the frame time.
void present_gl_frame(VideoState& video);
// Draws the target into the window through the gamma program, letterboxed, with the overlay.
struct OverlayPicture {
  const PictureProgram* program;
  GLuint texture;
  const SDL_Surface* pixels;
};
void compose_gamma_target(VideoState& video, const GammaTarget& target, int32_t window_width, int32_t window_height,
                          std::optional<OverlayPicture> overlay);
// A Glide or DirectDraw picture in the 4:3 box, with the overlay when asked.
void draw_picture(VideoState& video, const PictureSource& source, bool overlay);
// The video-pump slot: the event half, then any Glide or DirectDraw picture due.
void pump_video(RuntimeState& runtime);
// The present half alone.
void present_pending_picture(RuntimeState& runtime);

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // rows top-down
};
// The game's frame as it stands (the target in mode 1, the window in mode 0); none in mode 2.
std::optional<Picture> capture_frame_picture(VideoState& video);
// The whole window as the user sees it; none in mode 2.
std::optional<Picture> capture_window_picture(VideoState& video);

}  // namespace recomp

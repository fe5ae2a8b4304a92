// The value-track table: a file beside a sound holding a leading number, a count and that many
// byte values, loaded on first request into the next of 64 slots, the oldest replaced first.
#include <cstring>

#include "engine/core/browsing/browsing.h"
#include "engine/framework/profile.h"
#include "engine/globals.h"
#include "engine/services.h"
#include "modules/crt/api.h"
#include "modules/framework/tokenizer.h"
#include "runtime/src/cpu/guest.h"

namespace recomp::engine {
namespace {

using TrackCrt = crt::api<crt::EngineCrt>;

constexpr uint32_t kReplacedSuffix = 4;  // characters of the name the file name drops

uint32_t track_at(int32_t slot) { return kValueTracks + static_cast<uint32_t>(slot) * ValueTrack::kSize; }

uint32_t next_token(CpuContext& c, uint32_t cursor) {
  return call_c<uint32_t, fw::kTextTokenizer<EngineFw>>(c, cursor, 1u);
}

// The slot holding the name (letter case ignored), loading it when no slot does; -1 when there is
// no usable file.
int32_t find_or_load(CpuContext& c, uint32_t name) {
  const int32_t used = static_cast<int32_t>(r32(c, kValueTrackCount));
  for (int32_t slot = 0; slot < used; ++slot)
    if (TrackCrt::stricmp(c, track_at(slot) + ValueTrack::kKey, name) == 0) return slot;
  return call_c<int32_t, kLoadValueTrack>(c, name);
}

}  // namespace

int32_t LoadValueTrack(CpuContext& c, uint32_t name) {
  const auto slot = static_cast<int32_t>(r32(c, kValueTrackNext));
  const uint32_t track = track_at(slot);
  // A name shorter than the part it drops, a file name past its buffer or a key past its field
  // would be written outside them: such a name is refused as if its file were missing.
  const uint32_t length = TrackCrt::strlen(c, name);
  const uint32_t extension = TrackCrt::strlen(c, kValueTrackExtension);
  if (length < kReplacedSuffix || length >= kValueTrackKeySize ||
      uint64_t{length} - kReplacedSuffix + extension >= kValueTrackFileNameSize) {
    note_mended("LoadValueTrack", "refused a name that does not fit");
    return -1;
  }
  Local file_name(c, kValueTrackFileNameSize);
  const uint32_t stem = length - kReplacedSuffix;
  std::memmove(guest_span(c, file_name.address(), stem), guest_span(c, name, stem), stem);
  std::memmove(guest_span(c, file_name.address() + stem, extension + 1),
               guest_span(c, kValueTrackExtension, extension + 1), extension + 1);

  Local text(c, 4);
  call_c<int32_t>(c, service::kReadWholeFile, file_name.address(), text.address(), 1);
  const uint32_t loaded = r32(c, text.address());
  if (loaded == 0) return -1;
  std::memmove(guest_span(c, track + ValueTrack::kKey, length + 1), guest_span(c, name, length + 1), length + 1);

  Local cursor(c, 4);
  w32(c, cursor.address(), loaded);
  stf(c, track + ValueTrack::kNumber, TrackCrt::atof(c, next_token(c, cursor.address())));
  const int32_t count = TrackCrt::atoi(c, next_token(c, cursor.address()));
  w32(c, track + ValueTrack::kCount, static_cast<uint32_t>(count));
  if (count > kValueTrackMax) {
    print_developer(c, kValueTrackCountFormat, name);
    w8(c, track + ValueTrack::kKey, 0);
    call_c(c, service::kFreeFile, loaded);
    return -1;
  }
  for (int32_t i = 0; i < count; ++i)
    w8(c, track + ValueTrack::kValues + static_cast<uint32_t>(i),
       static_cast<uint8_t>(TrackCrt::atoi(c, next_token(c, cursor.address()))));
  call_c(c, service::kFreeFile, loaded);

  w32(c, kValueTrackNext, slot + 1 == kValueTrackSlots ? 0u : static_cast<uint32_t>(slot + 1));
  const auto used = static_cast<int32_t>(r32(c, kValueTrackCount));
  if (used < kValueTrackSlots) w32(c, kValueTrackCount, static_cast<uint32_t>(used + 1));
  return slot;
}

double GetValueTrackNumber(CpuContext& c, uint32_t name) {
  const int32_t slot = find_or_load(c, name);
  if (slot == -1) return ldf(c, kJoystickAxisLowest);
  return ldf(c, track_at(slot) + ValueTrack::kNumber);
}

uint32_t GetValueTrackValues(CpuContext& c, uint32_t name, uint32_t count) {
  const int32_t slot = find_or_load(c, name);
  if (slot == -1) {
    w32(c, count, 0);
    return 0;
  }
  w32(c, count, r32(c, track_at(slot) + ValueTrack::kCount));
  return track_at(slot) + ValueTrack::kValues;
}

}  // namespace recomp::engine

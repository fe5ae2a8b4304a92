// The cgame module's framework natives: the shared templates bound at this module's addresses.
#include "cgame/framework/profile.h"

#include "cgame/framework/beams.h"
#include "cgame/framework/text_parser.h"

#include "modules/framework/args_impl.h"
#include "modules/framework/array_impl.h"
#include "modules/framework/string_impl.h"
#include "modules/framework/text_impl.h"
#include "modules/framework/tokenizer_impl.h"
#include "modules/framework/math_impl.h"
#include "modules/framework/byteorder_impl.h"
#include "modules/framework/object_impl.h"
#include "modules/framework/registry_impl.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/formats_impl.h"
#include "modules/framework/delivery_impl.h"
#include "modules/framework/listings_impl.h"

namespace recomp::fw {
template struct Strings<cgame::CgameFw>;
template struct Array<cgame::CgameFw>;
template struct Text<cgame::CgameFw>;
template struct Tokenizer<cgame::CgameFw>;
template struct Maths<cgame::CgameFw>;
template struct ByteOrder<cgame::CgameFw>;
template struct Registry<cgame::CgameFw>;
template struct Objects<cgame::CgameFw>;
template struct Events<cgame::CgameFw>;
template struct Formats<cgame::CgameFw>;
template struct EventStatics<cgame::CgameFw, cgame::CgameFw::kEventStatics>;
template struct Args<cgame::CgameFw>;
template struct Delivery<cgame::CgameFw>;
template struct Listings<cgame::CgameFw>;
}  // namespace recomp::fw

namespace recomp::cgame {

std::vector<DispatchEntry> CgameFw::entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, fw::Strings<CgameFw>::entries());
  fw::append(out, fw::Array<CgameFw>::entries());
  fw::append(out, fw::Text<CgameFw>::entries());
  fw::append(out, fw::Tokenizer<CgameFw>::entries());
  fw::append(out, fw::Maths<CgameFw>::entries());
  fw::append(out, fw::ByteOrder<CgameFw>::entries());
  fw::append(out, fw::Events<CgameFw>::entries());
  fw::append(out, fw::Formats<CgameFw>::entries());
  fw::append(out, fw::EventStatics<CgameFw, kEventStatics>::entries());
  fw::append(out, fw::Delivery<CgameFw>::entries());
  fw::append(out, fw::Listings<CgameFw>::entries());
  fw::append(out, beam_entries());
  fw::append(out, text_parser_entries());
  fw::append(out, fw::Registry<CgameFw>::entries());
  fw::append(out, fw::Objects<CgameFw>::entries());
  fw::append(out, fw::Args<CgameFw>::entries());
  return out;
}

}  // namespace recomp::cgame

// The engine module's framework natives: the shared templates bound at this module's addresses.
#include "engine/framework/profile.h"

#include "modules/framework/args_impl.h"
#include "modules/framework/array_impl.h"
#include "modules/framework/byteorder_impl.h"
#include "modules/framework/math_impl.h"
#include "modules/framework/string_impl.h"
#include "modules/framework/object_impl.h"
#include "modules/framework/registry_impl.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/formats_impl.h"
#include "modules/framework/delivery_impl.h"
#include "modules/framework/listings_impl.h"
#include "modules/framework/text_impl.h"
#include "modules/framework/tokenizer_impl.h"

namespace recomp::fw {
template struct Strings<engine::EngineFw>;
template struct Array<engine::EngineFw>;
template struct Registry<engine::EngineFw>;
template struct Objects<engine::EngineFw>;
template struct Events<engine::EngineFw>;
template struct Formats<engine::EngineFw>;
template struct EventStatics<engine::EngineFw, engine::EngineFw::kEventStatics>;
template struct Args<engine::EngineFw>;
template struct Delivery<engine::EngineFw>;
template struct Listings<engine::EngineFw>;
template struct Maths<engine::EngineFw>;
template struct ByteOrder<engine::EngineFw>;
template struct Text<engine::EngineFw>;
template struct Tokenizer<engine::EngineFw>;
}  // namespace recomp::fw

namespace recomp::engine {

std::vector<DispatchEntry> EngineFw::entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, fw::Strings<EngineFw>::entries());
  fw::append(out, fw::Array<EngineFw>::entries());
  fw::append(out, fw::Registry<EngineFw>::entries());
  fw::append(out, fw::Objects<EngineFw>::entries());
  fw::append(out, fw::Events<EngineFw>::entries());
  fw::append(out, fw::Formats<EngineFw>::entries());
  fw::append(out, fw::EventStatics<EngineFw, kEventStatics>::entries());
  fw::append(out, fw::Args<EngineFw>::entries());
  fw::append(out, fw::Delivery<EngineFw>::entries());
  fw::append(out, fw::Listings<EngineFw>::entries());
  fw::append(out, fw::Maths<EngineFw>::entries());
  fw::append(out, fw::ByteOrder<EngineFw>::entries());
  fw::append(out, fw::Text<EngineFw>::entries());
  fw::append(out, fw::Tokenizer<EngineFw>::entries());
  return out;
}

}  // namespace recomp::engine

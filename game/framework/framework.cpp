// The game module's framework natives: the shared templates bound at this module's addresses.
#include "game/framework/profile.h"

#include "modules/framework/args_impl.h"
#include "game/framework/object_list.h"
#include "game/framework/saved_events.h"
#include "game/framework/self_posting_entity.h"

#include "modules/framework/array_impl.h"
#include "modules/framework/string_impl.h"
#include "modules/framework/text_impl.h"
#include "modules/framework/tokenizer_impl.h"
#include "modules/framework/math_impl.h"
#include "modules/framework/object_impl.h"
#include "modules/framework/registry_impl.h"
#include "modules/framework/events_impl.h"
#include "modules/framework/formats_impl.h"
#include "modules/framework/delivery_impl.h"
#include "modules/framework/listings_impl.h"

namespace recomp::fw {
template struct Strings<game::GameFw>;
template struct Array<game::GameFw>;
template struct Text<game::GameFw>;
template struct Tokenizer<game::GameFw>;
template struct Maths<game::GameFw>;
template struct Registry<game::GameFw>;
template struct Objects<game::GameFw>;
template struct Events<game::GameFw>;
template struct Formats<game::GameFw>;
template struct EventStatics<game::GameFw, game::GameFw::kEventStatics>;
template struct Args<game::GameFw>;
template struct Delivery<game::GameFw>;
template struct Listings<game::GameFw>;
}  // namespace recomp::fw

namespace recomp::game {

std::vector<DispatchEntry> GameFw::entries() {
  std::vector<DispatchEntry> out;
  fw::append(out, fw::Strings<GameFw>::entries());
  fw::append(out, fw::Array<GameFw>::entries());
  fw::append(out, fw::Text<GameFw>::entries());
  fw::append(out, fw::Tokenizer<GameFw>::entries());
  fw::append(out, fw::Maths<GameFw>::entries());
  fw::append(out, fw::Registry<GameFw>::entries());
  fw::append(out, fw::Objects<GameFw>::entries());
  fw::append(out, fw::Events<GameFw>::entries());
  fw::append(out, fw::Formats<GameFw>::entries());
  fw::append(out, fw::EventStatics<GameFw, kEventStatics>::entries());
  fw::append(out, fw::Args<GameFw>::entries());
  fw::append(out, object_list_entries());
  fw::append(out, fw::Delivery<GameFw>::entries());
  fw::append(out, fw::Listings<GameFw>::entries());
  fw::append(out, saved_events_entries());
  fw::append(out, self_posting_entity_entries());
  return out;
}

}  // namespace recomp::game

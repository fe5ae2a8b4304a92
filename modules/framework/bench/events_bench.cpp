// Benchmarks of events.h through guest entries: lookups by name, and an event's round trip
// through the pool.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/profile.h"
#include "modules/framework/testing/event_guest.h"

namespace recomp::fw::testing {
namespace {

using P = game::GameFw;
constexpr const EventsProfile& E = P::kEvents;

// 1,100 definitions, as many as the game module makes.
void define_names(EventGuest<P>& g) {
  for (int i = 0; i < 1100; ++i) g.define("event_" + std::to_string(i * 7919 % 1100));
}

void FindByNameCached(benchmark::State& state) {
  EventGuest<P> g;
  define_names(g);
  const uint32_t name = g.string_of("EVENT_500");
  g.find(name);
  for (auto _ : state) benchmark::DoNotOptimize(g.find(name));
}
BENCHMARK(FindByNameCached);

void FindByNameSearched(benchmark::State& state) {
  EventGuest<P> g;
  define_names(g);
  const uint32_t a = g.string_of("event_17"), b = g.string_of("event_1042");
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.find(a));  // each misses the other's cache
    benchmark::DoNotOptimize(g.find(b));
  }
}
BENCHMARK(FindByNameSearched);

void AllocateConstructDelete(benchmark::State& state) {
  EventGuest<P> g;
  const uint32_t definition = g.define("Damage", -1, g.put_text("doc"));
  g.initialise_pool();
  for (auto _ : state) {
    const uint32_t event = g.allocate();
    g.call_this<uint32_t>(E.construct_from_definition, event, definition);
    g.delete_event(event);
  }
}
BENCHMARK(AllocateConstructDelete);

}  // namespace
}  // namespace recomp::fw::testing

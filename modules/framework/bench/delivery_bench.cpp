// Benchmarks of delivery.h through the game's guest entries: scheduling into a full queue, one
// queue pass delivering a pool's worth of due events, and immediate delivery beside a direct call
// of the same handler.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "modules/framework/tests/delivery_fixture.h"

namespace recomp::fw::testing::delivery_bench {
namespace {

using P = game::GameFw;
constexpr const DeliveryProfile& D = P::kDelivery;
constexpr const EventsProfile& E = P::kEvents;
constexpr int kQueued = 4500;  // the game's pool

// A running system with one definition, answered by a handler that returns at once.
struct Bench {
  DeliveryGuest<P> g;
  uint32_t hit = 0, handler = 0, receiver = 0;
  Bench() {
    g.initialise_pool();
    hit = g.define("Hit");
    handler = g.stub([](CpuContext& c) { ret(c, 4); });
    receiver = g.receiver(g.receiver_class("Probe", 4, {{2, handler}}));
    g.start();
    g.set(D.delivery_limit_variable, 1 << 30);
  }
};

// The new event has the delay of every queued one, so it walks the whole queue to its end. It is
// taken off the tail again (a host unlink) and deleted, to keep the queue at its size.
void ScheduleIntoFullQueue(benchmark::State& state) {
  Bench b;
  for (int i = 0; i < kQueued; ++i) b.g.schedule(b.receiver, b.g.make(b.hit), 1.0f);
  const uint32_t sentinel = b.g.word(E.queue);
  for (auto _ : state) {
    b.g.schedule(b.receiver, b.g.make(b.hit), 1.0f);
    const uint32_t last = b.g.word(sentinel + Event::kPrevious);
    const uint32_t before = b.g.word(last + Event::kPrevious);
    b.g.words(before + Event::kNext, {sentinel});
    b.g.words(sentinel + Event::kPrevious, {before});
    b.g.words(last + Event::kNext, {last, last});
    b.g.words(E.queue_count, {b.g.word(E.queue_count) - 1});
    b.g.delete_event(last);
  }
}
BENCHMARK(ScheduleIntoFullQueue);

void RunScheduledEventsPass(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kQueued; ++i) b.g.schedule(b.receiver, b.g.make(b.hit), 0.0f);
    state.ResumeTiming();
    b.g.call_c(D.run_scheduled);
  }
  state.SetItemsProcessed(state.iterations() * kQueued);
}
BENCHMARK(RunScheduledEventsPass);

// Each delivery takes a fresh event from the pool, which the delivery gives back.
void DeliverNow(benchmark::State& state) {
  Bench b;
  for (auto _ : state) benchmark::DoNotOptimize(b.g.deliver(b.receiver, b.g.make(b.hit)));
}
BENCHMARK(DeliverNow);

void HandlerCalledDirectly(benchmark::State& state) {
  Bench b;
  const uint32_t event = b.g.make(b.hit);
  for (auto _ : state) b.g.call_this<int32_t>(b.handler, b.receiver, event);
}
BENCHMARK(HandlerCalledDirectly);

}  // namespace
}  // namespace recomp::fw::testing::delivery_bench

#include "runtime/src/host/pool/worker_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace recomp {
namespace {

size_t thread_count();

// Threads of the process before a pool starts. ThreadSanitizer starts a helper thread of its
// own at the first thread creation, so one thread is started and joined first.
size_t baseline_thread_count() {
  std::thread([] {}).join();
  return thread_count();
}

size_t thread_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Records which thread ran each job and whether it finished.
struct Record {
  std::mutex lock;
  std::vector<std::thread::id> ran;
  std::atomic<int> finished{0};
  std::thread::id thrower;   // this thread throws
  bool worker_throws = false;  // the first worker (not the caller) to arrive throws
  std::thread::id caller = std::this_thread::get_id();
  bool slow = false;
};

void record_job(void* data) {
  auto& r = *static_cast<Record*>(data);
  const std::thread::id me = std::this_thread::get_id();
  bool throws = false;
  {
    std::lock_guard lock(r.lock);
    r.ran.push_back(me);
    if (me == r.thrower) throws = true;
    if (r.worker_throws && r.thrower == std::thread::id{} && me != r.caller) {
      r.thrower = me;
      throws = true;
    }
  }
  if (throws) throw std::runtime_error("job failed");
  if (r.slow) {
    thread_local std::mt19937 random(std::hash<std::thread::id>{}(me));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 6));
  }
  r.finished.fetch_add(1);
}

TEST(WorkerPool, WithOneThreadOrNoneTheCallerRunsTheJobAlone) {
  const size_t before = baseline_thread_count();
  for (size_t n : {0, 1}) {
    WorkerPool pool(n);
    EXPECT_EQ(thread_count(), before);
    Record r;
    pool_run(pool, record_job, &r);
    EXPECT_EQ(r.ran, std::vector<std::thread::id>{std::this_thread::get_id()});
  }
}

TEST(WorkerPool, EveryThreadRunsTheJobOnceAndTheCallerWaitsForTheSlowest) {
  const size_t before = baseline_thread_count();
  {
    WorkerPool pool(4);
    EXPECT_EQ(pool.workers(), 3u);
    EXPECT_EQ(thread_count(), before + 3);
    for (int round = 0; round < 5; ++round) {
      Record r;
      r.slow = true;
      pool_run(pool, record_job, &r);
      EXPECT_EQ(r.finished.load(), 4);
      const std::set<std::thread::id> distinct(r.ran.begin(), r.ran.end());
      EXPECT_EQ(distinct.size(), 4u);
      EXPECT_EQ(distinct.count(std::this_thread::get_id()), 1u);
    }
  }
  EXPECT_EQ(thread_count(), before);
}

struct Generations {
  std::mutex lock;
  std::map<std::thread::id, std::vector<int>> seen;
  int current = 0;
};

TEST(WorkerPool, EachThreadSeesEachBroadcastOnceInOrder) {
  WorkerPool pool(4);
  Generations g;
  constexpr int kRuns = 300;
  for (g.current = 0; g.current < kRuns; ++g.current) {
    pool_run(
        pool,
        [](void* data) {
          auto& g = *static_cast<Generations*>(data);
          std::lock_guard lock(g.lock);
          g.seen[std::this_thread::get_id()].push_back(g.current);
        },
        &g);
  }
  std::vector<int> expected(kRuns);
  for (int i = 0; i < kRuns; ++i) expected[i] = i;
  ASSERT_EQ(g.seen.size(), 4u);
  for (const auto& [thread, runs] : g.seen) EXPECT_EQ(runs, expected);
}

// Shares handed out the way the rasteriser hands out bands: whoever comes takes the next one.
struct Shares {
  static constexpr int kThreads = 4;
  static constexpr int kShares = 3 * kThreads;
  std::atomic<int> next{0};
  std::atomic<int> runs{0};  // threads that ran the job
  std::array<std::atomic<int>, kShares> done{};
};

TEST(WorkerPool, TenThousandJobsInARowEachRunEveryShareOnce) {
  WorkerPool pool(Shares::kThreads);
  Shares shares;
  for (int job = 0; job < 10000; ++job) {
    pool_run(
        pool,
        [](void* data) {
          auto& s = *static_cast<Shares*>(data);
          s.runs.fetch_add(1);
          for (int i; (i = s.next.fetch_add(1)) < Shares::kShares;) s.done[i].fetch_add(1);
        },
        &shares);
    // Checked as soon as pool_run returns: a worker still at it, or one that runs the next job
    // twice or not at all, shows up here.
    ASSERT_EQ(shares.runs.exchange(0), Shares::kThreads) << job;
    for (int i = 0; i < Shares::kShares; ++i) ASSERT_EQ(shares.done[i].exchange(0), 1) << job << " share " << i;
    shares.next = 0;
  }
}

TEST(WorkerPool, AFailureReachesTheCallerOnlyAfterEveryThreadFinished) {
  for (bool on_worker : {true, false}) {
    SCOPED_TRACE(on_worker ? "failure on a worker" : "failure on the caller");
    WorkerPool pool(4);
    Record r;
    r.slow = true;
    if (on_worker)
      r.worker_throws = true;
    else
      r.thrower = std::this_thread::get_id();
    EXPECT_THROW(pool_run(pool, record_job, &r), std::runtime_error);
    EXPECT_EQ(r.finished.load(), 3);
    EXPECT_EQ(r.ran.size(), 4u);
    if (on_worker) {
      EXPECT_NE(r.thrower, std::this_thread::get_id());
    }

    // The pool goes on working.
    Record next;
    pool_run(pool, record_job, &next);
    EXPECT_EQ(next.finished.load(), 4);
  }
}

}  // namespace
}  // namespace recomp

#include "runtime/src/host/pool/worker_pool.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

// The hand-over is two atomics: the caller publishes the job and bumps `generation`; each worker
// counts `remaining` down when done. Both sides spin briefly before sleeping on the atomic, so
// back-to-back jobs (the rasteriser's flushes) cost no system call and no lock.
struct WorkerPool::Shared {
  // Broadcasts started, modulo 2^32: a worker's view is never more than one behind, since the
  // caller waits for every worker before the next one, so only equality matters.
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> remaining{0};  // workers that haven't finished the current job
  std::atomic<bool> stopping{false};
  // Written by the caller before `generation` moves on, read by workers after they see it move.
  PoolJob job = nullptr;  // none between broadcasts
  void* data = nullptr;
  std::mutex failure_lock;
  std::exception_ptr failure;  // the first job failure on a worker, rethrown by pool_run
};

namespace {

// Polls before sleeping: long enough that back-to-back jobs (the flushes of one frame) meet
// awake workers, short enough that idle ones soon leave the processors to others.
constexpr std::chrono::microseconds kSpinTime{5};

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Returns the atomic's value once it differs from `old`.
uint32_t await_change(const std::atomic<uint32_t>& a, uint32_t old) {
  const auto give_up = std::chrono::steady_clock::now() + kSpinTime;
  do {
    for (int i = 0; i < 64; ++i) {
      const uint32_t v = a.load(std::memory_order_acquire);
      if (v != old) return v;
      relax();
    }
  } while (std::chrono::steady_clock::now() < give_up);
  for (;;) {
    a.wait(old, std::memory_order_acquire);
    const uint32_t v = a.load(std::memory_order_acquire);
    if (v != old) return v;
  }
}

void worker_loop(std::shared_ptr<WorkerPool::Shared> shared) {
  // A fault while drawing must reach the crash report, not kill the process silently.
  use_fault_stack_on_this_thread();
  WorkerPool::Shared& s = *shared;
  uint32_t seen = 0;
  for (;;) {
    seen = await_change(s.generation, seen);
    if (s.stopping.load(std::memory_order_acquire)) return;
    try {
      s.job(s.data);
    } catch (...) {
      // Kept for the caller, which rethrows it; ending this thread instead would leave
      // `remaining` above 0 and the caller waiting for ever.
      std::lock_guard lock(s.failure_lock);
      if (!s.failure) s.failure = std::current_exception();
    }
    if (s.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) s.remaining.notify_one();
  }
}

}  // namespace

WorkerPool::WorkerPool(size_t n) : shared_(std::make_shared<Shared>()) {
  const size_t count = n > 1 ? n - 1 : 0;
  threads_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    try {
      threads_.emplace_back(worker_loop, shared_);
    } catch (const std::system_error& e) {
      shut_down();
      stop("failed to spawn thread: " + e.code().message());
    }
  }
}

WorkerPool::~WorkerPool() { shut_down(); }

void WorkerPool::shut_down() {
  shared_->stopping.store(true, std::memory_order_relaxed);
  shared_->generation.fetch_add(1, std::memory_order_release);
  shared_->generation.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void pool_run(WorkerPool& pool, PoolJob job, void* data) {
  if (pool.threads_.empty()) {
    job(data);
    return;
  }
  WorkerPool::Shared& s = *pool.shared_;
  s.job = job;
  s.data = data;
  s.remaining.store(static_cast<uint32_t>(pool.threads_.size()), std::memory_order_relaxed);
  s.generation.fetch_add(1, std::memory_order_release);
  s.generation.notify_all();  // no system call while every worker is still spinning

  // Whatever happens on the caller, no worker may still be running a job whose data is gone.
  auto finish = [&] {
    for (uint32_t left = s.remaining.load(std::memory_order_acquire); left != 0;)
      left = await_change(s.remaining, left);
    s.job = nullptr;
    s.data = nullptr;
    std::lock_guard lock(s.failure_lock);
    return std::exchange(s.failure, nullptr);
  };
  // The caller takes its share at once, without waiting for the workers to wake.
  try {
    job(data);
  } catch (...) {
    finish();
    throw;
  }
  if (std::exception_ptr failure = finish()) std::rethrow_exception(failure);
}

}  // namespace recomp

#include "runtime/src/host/pool/worker_pool.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "runtime/src/sys/run_log.h"
#include "runtime/src/sys/stop.h"

namespace recomp {

struct WorkerPool::Shared {
  std::mutex lock;
  std::condition_variable wake;  // a broadcast started, or `remaining` reached 0
  PoolJob job = nullptr;         // none between broadcasts
  void* data = nullptr;
  uint64_t generation = 0;       // broadcasts started
  size_t remaining = 0;          // workers that haven't finished the current job
  std::exception_ptr failure;    // the first job failure on a worker, rethrown by pool_run
  bool stopping = false;
};

namespace {

void worker_loop(std::shared_ptr<WorkerPool::Shared> shared) {
  // A fault while drawing must reach the crash report, not kill the process silently.
  use_fault_stack_on_this_thread();
  WorkerPool::Shared& s = *shared;
  uint64_t seen = 0;
  for (;;) {
    PoolJob job;
    void* data;
    uint64_t g;
    {
      std::unique_lock lock(s.lock);
      s.wake.wait(lock, [&] { return s.generation != seen || s.stopping; });
      if (s.stopping) return;
      job = s.job;
      data = s.data;
      g = s.generation;
    }
    std::exception_ptr failure;
    try {
      job(data);
    } catch (...) {
      // Kept for the caller, which rethrows it; ending this thread instead would leave
      // `remaining` above 0 and the caller waiting for ever.
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(s.lock);
      if (failure && !s.failure) s.failure = std::move(failure);
      if (--s.remaining == 0) s.wake.notify_all();
    }
    seen = g;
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
  {
    std::lock_guard lock(shared_->lock);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void pool_run(WorkerPool& pool, PoolJob job, void* data) {
  if (pool.threads_.empty()) {
    job(data);
    return;
  }
  WorkerPool::Shared& s = *pool.shared_;
  {
    std::lock_guard lock(s.lock);
    s.job = job;
    s.data = data;
    s.generation += 1;
    s.remaining = pool.threads_.size();
  }
  s.wake.notify_all();

  // Whatever happens on the caller, no worker may still be running a job whose data is gone.
  auto finish = [&] {
    std::unique_lock lock(s.lock);
    s.wake.wait(lock, [&] { return s.remaining == 0; });
    s.job = nullptr;
    s.data = nullptr;
    return std::exchange(s.failure, nullptr);
  };
  try {
    job(data);
  } catch (...) {
    finish();
    throw;
  }
  if (std::exception_ptr failure = finish()) std::rethrow_exception(failure);
}

}  // namespace recomp

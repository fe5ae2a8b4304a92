#pragma once
// One job broadcast to n threads at once: n - 1 workers plus the caller. The job decides which
// share of the work each thread takes (the processor rasteriser hands out row bands). There is
// no queue: one job at a time, and the caller returns only after every thread has finished it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace recomp {

// A plain function and a data pointer: no allocation per job.
using PoolJob = void (*)(void* data);

class WorkerPool {
 public:
  // Starts n - 1 workers (none for n <= 1). A thread that can't be started is the stop
  // "failed to spawn thread: {reason}".
  explicit WorkerPool(size_t n);
  // Joins the workers: a replaced pool leaves no sleeping threads behind.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  size_t workers() const { return threads_.size(); }

  struct Shared;

 private:
  friend void pool_run(WorkerPool& pool, PoolJob job, void* data);
  void shut_down();

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

// Runs the job on every worker and on the caller; returns when all have finished. A failure of
// the job on any thread continues outward on the caller once every thread is done with it.
void pool_run(WorkerPool& pool, PoolJob job, void* data);

}  // namespace recomp

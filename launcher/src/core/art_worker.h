// One background thread that works for the newest of a stream of requests
// only, so that quick repeated requests (a check box ticked again and
// again) never pile up work: the header's HD pictures are decoded on one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vxl {

// Each request gets a generation number, counting from 1. At most one job
// runs at a time; a newer request replaces the one waiting, and the job
// running learns that it has been superseded, so it can stop at its next
// step. A job hands on its result itself, tagged with its generation; the
// receiver keeps it only when `is_latest` still holds for it.
class LatestOnlyWorker {
 public:
  // True once a newer request (or a cancel) came after the job's own.
  using Superseded = std::function<bool()>;
  using Job = std::function<void(std::uint64_t generation, const Superseded& superseded)>;

  LatestOnlyWorker();
  // The thread is not waited for: the job it runs is superseded, stops at
  // its next step, and the thread ends.
  ~LatestOnlyWorker();
  LatestOnlyWorker(const LatestOnlyWorker&) = delete;
  LatestOnlyWorker& operator=(const LatestOnlyWorker&) = delete;

  // Queues the job in place of any waiting one and returns its generation.
  // The thread starts with the first job; when it cannot be started the
  // job waits, and the next request tries again.
  std::uint64_t post(Job job);
  // No earlier request is answered any more: the waiting job is dropped,
  // the running one superseded.
  std::uint64_t cancel();
  bool is_latest(std::uint64_t generation) const;

 private:
  struct State;
  static void run_jobs(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace vxl

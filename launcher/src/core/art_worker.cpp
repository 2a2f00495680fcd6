#include "art_worker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace vxl {

// Shared with the thread, which outlives the worker when a job is running
// at its end.
struct LatestOnlyWorker::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<std::uint64_t> generation{0};
  std::atomic<bool> closed{false};
  std::optional<std::pair<std::uint64_t, Job>> waiting;
  bool thread_started = false;
};

LatestOnlyWorker::LatestOnlyWorker() : state_(std::make_shared<State>()) {}

LatestOnlyWorker::~LatestOnlyWorker() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->waiting.reset();
  state_->wake.notify_all();
}

std::uint64_t LatestOnlyWorker::post(Job job) {
  std::lock_guard lock(state_->mutex);
  const std::uint64_t generation = ++state_->generation;
  state_->waiting.emplace(generation, std::move(job));
  if (!state_->thread_started) {
    try {
      std::thread([state = state_] { run_jobs(state); }).detach();
      state_->thread_started = true;
    } catch (const std::system_error&) {
      // The job waits for the next request's try.
    }
  }
  state_->wake.notify_all();
  return generation;
}

std::uint64_t LatestOnlyWorker::cancel() {
  std::lock_guard lock(state_->mutex);
  state_->waiting.reset();
  return ++state_->generation;
}

bool LatestOnlyWorker::is_latest(std::uint64_t generation) const {
  return generation == state_->generation.load();
}

void LatestOnlyWorker::run_jobs(const std::shared_ptr<State>& state) {
  for (;;) {
    std::unique_lock lock(state->mutex);
    state->wake.wait(lock, [&] { return state->closed || state->waiting; });
    if (state->closed) return;
    const std::uint64_t generation = state->waiting->first;
    const Job job = std::move(state->waiting->second);
    state->waiting.reset();
    lock.unlock();
    const Superseded superseded = [&state, generation] {
      return state->closed || state->generation.load() != generation;
    };
    // The job and its copies are freed before the next one is waited for.
    job(generation, superseded);
  }
}

}  // namespace vxl

// How worker threads talk to the window: they post WorkerMsg values on one
// channel and ask for a repaint, and the GUI thread drains the channel once
// per frame. Posts after the window is gone are dropped harmlessly.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "art.h"
#include "card_actions.h"
#include "reports.h"
#include "version_repo.h"
#include "version_requirements.h"

namespace vxl {

namespace msg {
struct Log {
  std::string line;
};
struct Requirements {
  RequirementsReport report;
};
struct Picked {
  std::string path;
  PickKind kind = PickKind::GameFolder;
};
struct JobDone {
  bool ok = false;
  bool stopped = false;  // ended by the player's Stop
};
struct GameExited {
  std::int32_t code = 0;  // -1 when a signal ended the game or it could not be waited for
};
struct Update {
  UpdateInfo info;
};
struct ZipDone {
  ZipOutcome outcome;
};
// The header's HD pictures, decoded for the key and request they were
// asked with.
struct HdBackdrops {
  std::string key;
  std::vector<std::optional<RgbaImage>> images;
  std::uint64_t generation = 0;  // of the header's decoder; 0 answers no request
};
}  // namespace msg

// What a worker thread posts to the GUI thread.
using WorkerMsg = std::variant<msg::Log, msg::Requirements, msg::Picked, msg::JobDone, msg::GameExited, msg::Update,
                               msg::HdBackdrops, msg::ZipDone>;

// The state both channel ends share. `wake` asks the window for a repaint
// from any thread; it is only called while the window is alive, under the
// lock, so it never runs after the window system is shut down.
struct ChannelCore {
  std::mutex mutex;
  std::deque<WorkerMsg> queue;
  bool alive = true;
  // A wake-up is on its way and the GUI thread has not drained since: one
  // is enough however many lines a job prints meanwhile.
  bool wake_pending = false;
  std::function<void()> wake;

  void wake_locked() {
    if (wake_pending || !wake) return;
    wake_pending = true;
    wake();
  }
};

// The posting handle of a worker thread: cheap to copy, safe from any thread.
class UiSender {
 public:
  UiSender() = default;
  explicit UiSender(std::shared_ptr<ChannelCore> core) : core_(std::move(core)) {}

  // Queues the message (dropped when the window is gone), then asks for a
  // repaint.
  void post(WorkerMsg m) const {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    if (!core_->alive) return;
    core_->queue.push_back(std::move(m));
    core_->wake_locked();
  }
  void request_repaint() const {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    if (core_->alive) core_->wake_locked();
  }

 private:
  std::shared_ptr<ChannelCore> core_;
};

inline void post_message(const UiSender& ui, WorkerMsg m) { ui.post(std::move(m)); }

// The GUI thread's end. Dropping it closes the channel: later posts vanish.
class UiReceiver {
 public:
  explicit UiReceiver(std::shared_ptr<ChannelCore> core) : core_(std::move(core)) {}
  UiReceiver(const UiReceiver&) = delete;
  UiReceiver& operator=(const UiReceiver&) = delete;
  UiReceiver(UiReceiver&&) = default;
  UiReceiver& operator=(UiReceiver&&) = default;
  ~UiReceiver() { close(); }

  std::optional<WorkerMsg> try_recv() {
    if (!core_) return std::nullopt;
    std::lock_guard lock(core_->mutex);
    if (core_->queue.empty()) {
      core_->wake_pending = false;  // drained: the next post wakes the window again
      return std::nullopt;
    }
    WorkerMsg m = std::move(core_->queue.front());
    core_->queue.pop_front();
    return m;
  }
  void close() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->alive = false;
    core_->queue.clear();
    core_->wake = nullptr;
  }

 private:
  std::shared_ptr<ChannelCore> core_;
};

// A new channel whose posts call `wake` (may be empty).
inline std::pair<UiSender, UiReceiver> make_channel(std::function<void()> wake = {}) {
  auto core = std::make_shared<ChannelCore>();
  core->wake = std::move(wake);
  return {UiSender(core), UiReceiver(core)};
}

}  // namespace vxl

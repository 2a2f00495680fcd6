// The bar under the header: the status row (the three dots, the update
// mark, the running job with its spinner, progress and Stop) and the
// right-hand group (log and setup toggles, the support link). The panel
// keeps no state of the app and changes nothing: it returns what was
// clicked, which its caller carries out.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "frame_model.h"
#include "jobs.h"

namespace vxl {

namespace status_act {
struct Stop {  // ends the running job
  bool operator==(const Stop&) const = default;
};
struct ToggleLog {
  bool operator==(const ToggleLog&) const = default;
};
struct ToggleSetup {
  bool operator==(const ToggleSetup&) const = default;
};
struct OpenSupport {  // the support page, in the browser
  bool operator==(const OpenSupport&) const = default;
};
// The reserved slot was measured anew: the next frame lays the bar out
// again with it.
struct Relayout {
  bool operator==(const Relayout&) const = default;
};
}  // namespace status_act
using StatusAction = std::variant<status_act::Stop, status_act::ToggleLog, status_act::ToggleSetup,
                                  status_act::OpenSupport, status_act::Relayout>;

// The donation page of the project's author, and its short form for the
// hover text.
inline constexpr const char* kSupportUrl = "https://ko-fi.com/vexwoldrecomp";
inline constexpr const char* kSupportShort = "ko-fi.com/vexwoldrecomp";
inline constexpr const char* kAuthorName = "the VexwoldRecomp team";

// The running job's part of the row.
struct StatusJob {
  std::string label;  // what runs, cut from its end when short of room
  std::string stop;
  std::string stop_hover;
  std::optional<ProgressView> progress;  // none: no bar
};

struct StatusView {
  std::vector<StatusItem> items;
  std::optional<std::string> update_mark;  // "update available", when shown
  std::optional<StatusJob> job;
  std::string log_button;                  // open or hide the log
  std::string setup_button;                // open or fold the setup view
  std::string support_hover;
};

// Draws the bar's content at the cursor, across the current window's work
// area; returns what was clicked.
std::optional<StatusAction> status_panel(const StatusView& view);

}  // namespace vxl

// The bug reports part of the window's record: the listed reports, the
// card's result line and its pending deletion.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "card_actions.h"
#include "reports.h"

namespace vxl {

struct ReportsPart {
  std::vector<BugReport> list;
  StatusLine status;
  std::optional<std::filesystem::path> pending_delete;
};

}  // namespace vxl

// Which of the program's own changes a saves record holds, and where the
// folder stands in it. A sealed record proves only that it is whole, not
// that the program wrote it: it is acted on only when it is one of the
// actions' plans exactly as they make them (a delete with its renumbering
// by one, an import into the next slot, a restore of the whole set, each
// with its index line or none), and the folder is in a state that plan
// passes through (before it, after it, or cut at a step).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plat_folder_fd.h"
#include "saves_journal.h"

namespace vxl {

// A name a step may give, as the actions make them: a save file, a hidden
// temporary of one, or a save file in a hidden folder of the program's
// pattern ("<folder>/<save>"). False for any other (an absolute one, "..",
// another "/", a control character…).
bool is_step_name(std::string_view name);

// The saves folder and the hidden folders a plan's steps go through, each
// held open: every later look and step goes through these handles.
struct PlanFolders {
  FolderHandle dir;
  std::map<std::string, FolderHandle, std::less<>> hidden;
};
// None when the folder cannot be opened or a hidden folder the plan names
// is missing or no real folder (a link, a file).
std::optional<PlanFolders> open_plan_folders(const std::filesystem::path& dir, const SavesChangePlan& plan);

// The folder and the entry name of a step's name.
struct StepPlace {
  const FolderHandle* folder = nullptr;
  std::string name;
};
StepPlace place_of(const PlanFolders& folders, std::string_view step);

// Where the folder stands in the plan.
struct PlanState {
  std::size_t moves_done = 0;
  // The index holds what the plan makes of it (and that differs from before).
  bool index_written = false;
  // Every step is taken: the change stands.
  bool whole = false;
};

// None when the plan is none of the program's, or the folder as found is in
// no state it passes through: every name it moves must be a regular file or
// nothing, and everything else the plan decides (the slots around it, the
// index, the rest of the hidden folders) as the action found it.
std::optional<PlanState> plan_state(const PlanFolders& folders, const SavesChangePlan& plan);

}  // namespace vxl

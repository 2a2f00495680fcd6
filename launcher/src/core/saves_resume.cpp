// The save PLAY resumes on, from the settings and the listed saves.
#include "saves.h"

namespace vxl {

namespace {

// Whether `a` is strictly later than `b`; a missing time is earlier than any.
bool later(const std::optional<FileTime>& a, const std::optional<FileTime>& b) {
  if (!a) return false;
  if (!b) return true;
  if (a->seconds != b->seconds) return a->seconds > b->seconds;
  return a->nanos > b->nanos;
}

}  // namespace

std::optional<std::uint32_t> pick_resume_slot(bool resume, std::uint32_t resume_slot, const SaveFolderInfo& saves) {
  if (!resume) return std::nullopt;
  auto listed = [&](std::uint32_t slot) -> const SaveEntry* {
    for (const auto& e : saves.saves)
      if (e.slot == slot) return &e;
    return nullptr;
  };
  if (saves.autosave && resume_slot == kAutosaveSlot) return kAutosaveSlot;
  if (resume_slot != 0 && listed(resume_slot)) return resume_slot;

  const SaveEntry* pick = saves.current != 0 ? listed(saves.current) : nullptr;
  if (!pick) {
    if (saves.saves.empty()) return saves.autosave ? std::optional<std::uint32_t>(kAutosaveSlot) : std::nullopt;
    // The newest; on equal times the later in the list (the higher slot).
    for (const auto& e : saves.saves)
      if (!pick || !later(pick->modified, e.modified)) pick = &e;
  }
  if (saves.autosave && saves.autosave->modified && later(saves.autosave->modified, pick->modified))
    return kAutosaveSlot;
  return pick->slot;
}

}  // namespace vxl

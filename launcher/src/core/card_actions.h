// What the cards ask for. A card never changes a file, a save, a setting or
// a job itself: its painter returns one of these records and its caller
// carries it out right after, in the same frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "i18n_said.h"
#include "version_repo.h"

namespace vxl {

// The saves card.
namespace saves_act {
struct AskDelete { std::uint32_t slot = 0; };
struct Cancel {};
struct Delete { std::uint32_t slot = 0; };
struct Backup {};
struct AskRestore { std::filesystem::path backup; };
struct Restore { std::filesystem::path backup; };
struct OpenFolder {};
struct Play { std::uint32_t slot = 0; };  // 99: the automatic save
struct PlayOther { std::filesystem::path file; };
struct CopyHere { std::filesystem::path file; };
struct SetAutosave { bool on = false; };  // the automatic-save switch
}  // namespace saves_act
using SavesAction = std::variant<saves_act::AskDelete, saves_act::Cancel, saves_act::Delete, saves_act::Backup,
                                 saves_act::AskRestore, saves_act::Restore, saves_act::OpenFolder, saves_act::Play,
                                 saves_act::PlayOther, saves_act::CopyHere, saves_act::SetAutosave>;

// The F12-menu saves card.
namespace f12_act {
struct Play { std::filesystem::path save; };
struct AskDelete { std::filesystem::path save; };
struct Cancel {};
struct Delete { std::filesystem::path save; };
struct ShowAll { bool all = false; };
struct OpenFolder {};
struct Refresh {};
}  // namespace f12_act
using F12SaveAction = std::variant<f12_act::Play, f12_act::AskDelete, f12_act::Cancel, f12_act::Delete,
                                   f12_act::ShowAll, f12_act::OpenFolder, f12_act::Refresh>;

// The bug reports card.
namespace report_act {
struct Replay { std::filesystem::path save; };
struct Zip { std::filesystem::path folder; };
struct Report { std::filesystem::path folder; std::string url; };
struct Open { std::filesystem::path folder; };
struct AskDelete { std::filesystem::path folder; };
struct Cancel {};
struct Delete { std::filesystem::path folder; };
struct OpenFolder {};
struct Refresh {};
struct SetCrashReport { bool on = false; };  // the crash-report switch
}  // namespace report_act
using ReportAction = std::variant<report_act::Replay, report_act::Zip, report_act::Report, report_act::Open,
                                  report_act::AskDelete, report_act::Cancel, report_act::Delete,
                                  report_act::OpenFolder, report_act::Refresh, report_act::SetCrashReport>;

// The updates card: a repository operation, a link to open, or the
// check-at-start-up switch.
namespace updates_act {
struct Run { UpdateAction what = UpdateAction::None; };
struct OpenLink { std::string url; };
struct SetCheckAtStart { bool on = false; };
}  // namespace updates_act
using UpdatesCardAction = std::variant<updates_act::Run, updates_act::OpenLink, updates_act::SetCheckAtStart>;

// What the chooser asks for.
enum class PickKind : std::uint8_t { GameFolder = 0, GameIso = 1, InstallFolder = 2 };

// The set-up cards.
namespace setup_act {
struct OpenSetup {};          // the summary's "Configurer / recompiler…"
struct CheckRequirements {};  // "Vérifier"
struct SetGamePath { std::string text; };    // typed in the game card: checked at once
struct SetInstallDir { std::string text; };  // the game card's advanced field
struct Pick { PickKind kind = PickKind::GameFolder; };
struct Build { bool regenerate = true; };
struct Install {};     // the missing libraries, with the distribution's command
struct InstallSdl {};  // SDL for MSVC (the Windows route; no Linux card asks for it)
}  // namespace setup_act
using SetupAction = std::variant<setup_act::OpenSetup, setup_act::CheckRequirements, setup_act::SetGamePath,
                                 setup_act::SetInstallDir, setup_act::Pick, setup_act::Build, setup_act::Install,
                                 setup_act::InstallSdl>;

// A result line under a card, as what happened (i18n_said.h); none: no line.
using StatusLine = std::optional<ResultLine>;

// The picture-export confirmation window.
namespace export_act {
struct Start {};
struct Cancel {};
}  // namespace export_act
using ExportConfirmAction = std::variant<export_act::Start, export_act::Cancel>;

}  // namespace vxl

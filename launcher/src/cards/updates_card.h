// The updates card: how the project's checkout stands against its
// repository, and the one action a player asks for in a frame (check, pull,
// rebuild or restart the launcher, rebuild the game, open the releases
// page, switch the check at start-up). The card changes nothing: it returns
// the action, which the left column carries out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card_actions.h"
#include "version_repo.h"

namespace vxl {

// Where the published versions of the project are listed.
inline constexpr std::string_view kReleasesUrl = "https://github.com/vexwold/VexwoldRecomp/releases";

struct UpdatesCardInputs {
  std::uint8_t lang = 0;
  std::optional<UpdateInfo> info;  // the last repository check, copied at the frame's start
  bool check_running = false;
  bool launcher_rebuilt = false;  // a launcher job succeeded since start-up
  std::optional<Said> update_error;
  bool busy = false;            // a job or check runs, or the game
  bool built_launcher = false;  // the running program is the project's own release build
  bool managed_install = false;
  bool can_build = false;  // the game can be built now
  bool check_updates = false;  // launcher.ini's check_updates
};

// One line of the card body.
struct UpdatesLine {
  enum class Kind : std::uint8_t {
    Weak,
    Plain,
    Warning,    // red
    Highlight,  // yellow
    Present,    // green
    Small,      // the small text style
    Link,
    Button,
  };
  Kind kind = Kind::Plain;
  std::string text;
  bool strong = false;
  std::string hover;  // empty: no hover text
  bool enabled = true;
  UpdateAction action = UpdateAction::None;  // a button's
  std::string url;                           // a link's
};

struct UpdatesView {
  std::string title;
  bool spinner = false;  // a check runs: a spinner instead of the button
  std::string check_label;
  std::string check_hover;
  bool check_enabled = false;
  std::vector<UpdatesLine> lines;
  std::optional<std::string> check_box;  // "Vérifier au démarrage", when shown
  bool check_updates = false;            // its state
};

UpdatesView updates_view(const UpdatesCardInputs& in);

// Draws the card body in the current layout; returns what was clicked.
std::optional<UpdatesCardAction> updates_card(const UpdatesView& view);

}  // namespace vxl

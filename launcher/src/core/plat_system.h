// Outside programs and the desktop: a command run to its end with its output
// captured, whether a program or a library is there, the desktop's file
// chooser and default application, the distribution's install command; and
// SystemWhy, why a step of the system failed, which the trash and the zip
// helpers report with too. Failure comes back in the result: the system's
// error as its text or an std::error_code (capture_process,
// capture_process_code), none (run_capture, run_capture_bytes,
// pick_path_dialog, lib_install_command), false (in_path, has_library), or
// a SystemWhy (open_path, open_folder, open_path_checked).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "i18n_said.h"
#include "plat_process.h"

namespace vxl {

// Why a step of the system failed: in the system's words (for the log),
// and with its reason kept as a value for a line of the window, worded in
// the player's language when drawn (i18n_reason.h).
struct SystemWhy {
  std::string text;
  Said said;
};

// What a command printed and how it ended.
struct Captured {
  std::optional<ExitStatus> status;  // none when it could not be waited for
  std::string out;
  std::string err;
};

// Runs the command to its end with standard input from the null device and
// both output streams read together (so neither can fill up and stall the
// child). The error text when it cannot start.
std::variant<Captured, std::string> capture_process(const Command& cmd);
std::variant<Captured, std::error_code> capture_process_code(const Command& cmd);

// Runs the command to its end (standard input from the null device) and
// returns its standard output as text, trimmed; its standard error when the
// output is empty. None when it cannot start or does not exit with 0.
std::optional<std::string> run_capture(const Command& cmd);
// The same with the bytes as the command printed them, not made into text:
// for an answer that names a file, whose name need not be text.
std::optional<std::string> run_capture_bytes(const Command& cmd);

// A regular file named `name` in some entry of PATH (not checked for being
// executable); empty entries are skipped.
bool in_path(std::string_view name);

// The desktop's file chooser (zenity, else kdialog): a `.iso` file when
// `pick_file`, else a folder. None when cancelled or when no chooser exists.
// The path comes as the chooser gave its bytes: one that is not text is for
// the caller to refuse (path_text_refusal), never turned into another name.
std::optional<std::string> pick_path_dialog(bool pick_file, const std::string& title);

// The distribution's command that installs SDL2 and OpenGL, as a shell text.
std::optional<std::string> lib_install_command();

// The launcher runs inside a managed installation (CORVANE=1).
bool is_managed_install();

// The shared library is in a standard folder or listed by `ldconfig -p`.
bool has_library(std::string_view name);

// Opens a file, folder or web address in the desktop's default application;
// returns at once, without waiting for the opener. Why the opener could not
// start (xdg-open not installed), else none.
std::optional<SystemWhy> open_path(const std::string& target);
// Makes the folder first when it is missing, then opens it the same way:
// why the folder could not be made or the opener not started, else none.
std::optional<SystemWhy> open_folder(const std::filesystem::path& dir);

// The same, saying whether it could: none when the opener started and did
// not fail within `grace_ms` (it may go on running with the program it
// started), else why not.
std::optional<SystemWhy> open_path_checked(const std::string& target, int grace_ms = 2000);

}  // namespace vxl

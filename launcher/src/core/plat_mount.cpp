// Mounting a CD image read-only through the desktop's own tools: an existing
// loop device (losetup), else udisksctl; an existing mount (findmnt), else
// udisksctl mount. The image is never unmounted.
#include "plat_mount.h"

#include <cctype>
#include <string>

#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

std::string_view first_line(std::string_view text) {
  // Everything before the first line feed, or all the text when there is none, without a trailing
  // carriage return.
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Any word starting with "/dev/" counts, "/dev/" alone included.
bool is_device(std::string_view word) { return word.size() >= 5 && word.starts_with("/dev/"); }

std::string_view trim_dots(std::string_view s) {
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return s;
}

std::optional<std::string> capture(std::string program, std::vector<std::string> args) {
  Command c;
  c.program = std::move(program);
  c.args = std::move(args);
  return run_capture(c);
}

}  // namespace

std::optional<std::string> loop_device_from_losetup(std::string_view answer) {
  const std::string_view line = first_line(answer);
  // Only the first line is used, and on it the text before the first colon; an empty answer gives
  // none.
  const std::string_view dev = line.substr(0, line.find(':'));
  if (is_device(dev)) return std::string(dev);
  return std::nullopt;
}

std::optional<std::string> loop_device_from_udisks(std::string_view answer) {
  // Returns the first whitespace-separated word that starts with /dev/: "Mapped file x.iso as
  // /dev/loop3." gives "/dev/loop3".
  std::size_t i = 0;
  while (i < answer.size()) {
    while (i < answer.size() && std::isspace(static_cast<unsigned char>(answer[i]))) ++i;
    std::size_t j = i;
    while (j < answer.size() && !std::isspace(static_cast<unsigned char>(answer[j]))) ++j;
    const std::string_view word = answer.substr(i, j - i);
    if (is_device(word)) return std::string(trim_dots(word));
    i = j;
  }
  return std::nullopt;
}

std::variant<fs::path, MountError> mount_folder_from_udisks(std::string_view answer) {
  const auto at = answer.find(" at ");
  // Without " at ", udisksctl's whole answer becomes the error text.
  if (at == std::string_view::npos) return MountError{std::string(answer)};
  std::string_view rest = answer.substr(at + 4);
  rest = rest.substr(0, rest.find(" at "));
  // Whitespace goes before dots: "Mounted /dev/loop3 at /run/media/u/CD.\n" gives /run/media/u/CD.
  return fs::path(std::string(trim_dots(trim_ws(rest))));
}

std::variant<fs::path, MountError> mount_iso(const fs::path& iso) {
  std::error_code ec;
  fs::path canonical = fs::canonical(iso, ec);
  // A path that cannot be resolved is passed on as given.
  const std::string abs = ec ? iso.native() : canonical.native();

  std::optional<std::string> device;
  // A loop device already set up on the image is reused before udisksctl is asked for a new
  // read-only one.
  if (const auto answer = capture("losetup", {"-j", abs})) device = loop_device_from_losetup(*answer);
  if (!device) {
    const auto answer = capture("udisksctl", {"loop-setup", "-r", "-f", abs});
    if (!answer)
      return MountError{"udisksctl loop-setup : échec / failed (décompressez l'image / extract the image)"};
    device = loop_device_from_udisks(*answer);
    if (!device) return MountError{"udisksctl : périphérique inconnu / unknown device"};
  }

  if (const auto answer = capture("findmnt", {"-n", "-o", "TARGET", "--source", *device})) {
    const std::string_view target = first_line(*answer);
    // A device that is already mounted is used at its first mount folder; an empty answer falls
    // through to mounting it.
    if (!target.empty()) return fs::path(std::string(target));
  }

  const auto answer = capture("udisksctl", {"mount", "-b", *device});
  if (!answer) return MountError{"udisksctl mount : échec / failed"};
  return mount_folder_from_udisks(*answer);
}

}  // namespace vxl

// Mounting a CD image read-only (losetup, udisksctl, findmnt), and the steps
// that read those programs' answers, apart for testing. Failure comes back as
// a MountError: a fixed text in French and English, or udisksctl's own answer
// when it names no mount folder; the device readers give none when the answer
// names no device.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vxl {

// Why an image could not be mounted (a fixed text, French / English).
struct MountError {
  std::string text;
};
// Mounts a CD image read-only (losetup, udisksctl, findmnt); the mount folder.
std::variant<std::filesystem::path, MountError> mount_iso(const std::filesystem::path& iso);
// The parsing steps of mount_iso, apart for testing.
std::optional<std::string> loop_device_from_losetup(std::string_view answer);
std::optional<std::string> loop_device_from_udisks(std::string_view answer);
std::variant<std::filesystem::path, MountError> mount_folder_from_udisks(std::string_view answer);

}  // namespace vxl

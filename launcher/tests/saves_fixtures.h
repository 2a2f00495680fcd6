// Small fixture folders for the saves, F12-menu saves and report tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace vxl_test {

namespace fs = std::filesystem;

// Removes the program's scratch folders at the end when every test passed
// (a failure keeps them to look at).
class ScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!::testing::UnitTest::GetInstance()->Passed()) return;
    std::error_code ec;
    for (const auto& d : dirs) fs::remove_all(d, ec);
  }
  std::vector<fs::path> dirs;
};
inline ScratchCleanup* const scratch_cleanup =
    static_cast<ScratchCleanup*>(::testing::AddGlobalTestEnvironment(new ScratchCleanup));

// A fresh, empty folder under the test scratch folder.
inline fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "saves_reports" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  scratch_cleanup->dirs.push_back(dir);
  return dir;
}

// A fresh folder on a memory file system where there is one (/dev/shm),
// else under the scratch folder: for tests of hundreds of runs, which the
// flushes of a disk would slow down.
inline fs::path memory_scratch(const std::string& group, const std::string& name) {
  std::error_code ec;
  const fs::path shm = "/dev/shm";
  if (fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) {
    const fs::path dir = shm / (group + "_" + std::to_string(::getpid())) / name;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (!ec) {
      scratch_cleanup->dirs.push_back(dir.parent_path());
      return dir;
    }
  }
  return fresh_dir(name);
}

// A process id that no longer runs.
inline long dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return pid;
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return std::nullopt;
  return bytes;
}

inline void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An engine save: `size` bytes whose content tells `tag` apart, with the
// location number at offset 1840 when the file is long enough.
inline std::vector<std::uint8_t> save_bytes(std::uint32_t tag, std::uint32_t location = 0, std::size_t size = 2000) {
  std::vector<std::uint8_t> b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(tag * 31 + i);
  if (size >= 1844) put_u32(b, 1840, location);
  return b;
}

// An F12-menu save of `size` bytes with a valid header: the location, the
// time stamp, a 2000-byte game state and a 320 x 200 picture; the rest zero.
inline std::vector<std::uint8_t> f12_save_bytes(std::int64_t stamp, std::uint32_t location, std::size_t size = 66832) {
  std::vector<std::uint8_t> b(size);
  const char magic[] = "VXRSAVE1";
  std::copy(magic, magic + 8, b.begin());
  put_u32(b, 8, 64);
  put_u32(b, 12, location);
  for (int i = 0; i < 8; ++i) b[16 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(stamp) >> (8 * i));
  put_u32(b, 24, 2000);
  put_u32(b, 28, 320);
  put_u32(b, 32, 200);
  return b;
}

}  // namespace vxl_test

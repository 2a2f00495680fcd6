// Scratch folders and whole-file reads shared by the launcher's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vxl_test {

// An empty folder of the test's own: <test tmp>/<area>/<name>-<pid>.
inline std::filesystem::path scratch_dir(const std::string& area, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(VXR_TEST_TMP) / area / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// An empty folder named after the running test: <test tmp>/<area>/<test name>-<pid>.
inline std::filesystem::path current_test_dir(const std::string& area) {
  return scratch_dir(area, ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// A file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A project root (`runtime/` and `build_zig.sh` mark one) and an empty
// configuration folder, named by CORVANE_DATA, side by side in a new folder
// of the system's temporary folder: outside any git checkout, so no git
// command run there reaches a real repository. Removed at the end; a test's
// own preparation goes in `prepare` and `clean_up`.
class TempProjectTest : public ::testing::Test {
 protected:
  TempProjectTest(std::string prefix, std::string root_name)
      : prefix_(std::move(prefix)), root_name_(std::move(root_name)) {}
  void SetUp() override {
    make_folders();
    if (!HasFatalFailure()) prepare();
  }
  void TearDown() override {
    clean_up();
    data_env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  virtual void prepare() {}
  virtual void clean_up() {}

  std::filesystem::path base_, root_, config_;

 private:
  void make_folders() {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix_ + "XXXXXX")).string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base_ = tmpl;
    root_ = base_ / root_name_;
    std::filesystem::create_directories(root_ / "runtime");
    std::ofstream(root_ / "build_zig.sh") << "#!/bin/sh\n";
    config_ = base_ / "config";
    std::filesystem::create_directories(config_);
    data_env_.emplace("CORVANE_DATA", config_.string());
  }

  std::string prefix_, root_name_;
  std::optional<ScopedEnv> data_env_;
};

}  // namespace vxl_test

/*
 * Tests for finding the upscayl-bin program and its models. env_of injects a fake environment, so
 * the candidate list can be checked exactly: UPSCAYL_BIN, the Windows install places, /opt, then
 * each PATH entry. find_upscayl_bin must take the first candidate that is a regular file.
 * list_upscayl_models must read the .param files two levels up from the program. Only
 * RealEnvironment reads the process environment, and only the current-folder test changes the
 * working folder, putting it back before asserting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "mods_upscayl.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

// The map is captured by value so the lambda outlives its argument; an absent name gives nullopt,
// which keeps an unset PATH distinct from an empty one.
vxl::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Creates the parent folders and a small regular file; only the file's kind matters to the search.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n";
}

// In the second case, "/usr/bin::/opt/x" splits into three entries, and the empty middle one
// becomes a bare "upscayl-bin" relative to the current folder.
TEST(Upscayl, PlacesTriedInOrder) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> vars;
    std::vector<fs::path> places;
  } cases[] = {
      {"nothing set: only /opt", {}, {"/opt/Upscayl/resources/bin/upscayl-bin"}},
      {"empty PATH entry is the current folder",
       {{"PATH", "/usr/bin::/opt/x"}},
       {"/opt/Upscayl/resources/bin/upscayl-bin", "/usr/bin/upscayl-bin", "upscayl-bin", "/opt/x/upscayl-bin"}},
      {"empty PATH is one empty entry", {{"PATH", ""}}, {"/opt/Upscayl/resources/bin/upscayl-bin", "upscayl-bin"}},
      {"Windows places on every system, in order",
       {{"UPSCAYL_BIN", "/u/bin"}, {"LOCALAPPDATA", "L"}, {"ProgramFiles(x86)", "P86"}, {"ProgramFiles", "P"}},
       {"/u/bin", "P/Upscayl/resources/bin/upscayl-bin.exe", "P86/Upscayl/resources/bin/upscayl-bin.exe",
        "L/Programs/Upscayl/resources/bin/upscayl-bin.exe", "/opt/Upscayl/resources/bin/upscayl-bin"}},
  };
  // Unset Windows variables add no candidate, and an unset PATH adds none, but PATH="" adds one.
  for (const auto& c : cases) EXPECT_EQ(vxl::upscayl_candidates(env_of(c.vars)), c.places) << c.what;
}

TEST(Upscayl, FindsTheFirstRegularFile) {
  const fs::path dir = vxl_test::scratch_dir("mods_upscayl", "find");
  touch(dir / "a" / "upscayl-bin");
  touch(dir / "b" / "upscayl-bin");
  fs::create_directories(dir / "folder_bin");
  const std::string a = (dir / "a").string(), b = (dir / "b").string();

  // A folder in UPSCAYL_BIN is passed over and the search goes on.
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({{"UPSCAYL_BIN", (dir / "folder_bin").string()}, {"PATH", a + ":" + b}})),
            dir / "a" / "upscayl-bin");
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({{"UPSCAYL_BIN", (dir / "b" / "upscayl-bin").string()}, {"PATH", a}})),
            dir / "b" / "upscayl-bin");
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({{"PATH", "/nonexistent:" + b}})), dir / "b" / "upscayl-bin");
  // A link to the program counts (links followed); a dangling one does not.
  fs::create_symlink(dir / "b" / "upscayl-bin", dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // The link path itself is returned, not the file it points to.
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({{"UPSCAYL_BIN", (dir / "link").string()}})), dir / "link");
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({{"UPSCAYL_BIN", (dir / "dangling").string()}})), std::nullopt);
  // Unset PATH finds nothing there.
  EXPECT_EQ(vxl::find_upscayl_bin(env_of({})), std::nullopt);
}

// The job runs in the project root, not in the launcher's folder: a program
// found through an empty PATH entry is handed on as an absolute path.
TEST(Upscayl, ProgramInTheCurrentFolderIsMadeAbsolute) {
  const fs::path dir = vxl_test::scratch_dir("mods_upscayl", "cwd");
  touch(dir / "upscayl-bin");
  const fs::path before = fs::current_path();
  // The working folder is process-wide, so it is put back before the ASSERT can end the test.
  fs::current_path(dir);
  const auto found = vxl::find_upscayl_bin(env_of({{"PATH", ":/nonexistent"}}));
  fs::current_path(before);
  ASSERT_TRUE(found);
  // The bare name found through the empty PATH entry comes back joined to the current folder.
  EXPECT_EQ(*found, dir / "upscayl-bin");
}

TEST(Upscayl, RealEnvironment) {
  const fs::path dir = vxl_test::scratch_dir("mods_upscayl", "env");
  touch(dir / "bin" / "upscayl-bin");
  ::setenv("UPSCAYL_BIN", (dir / "bin" / "upscayl-bin").c_str(), 1);
  EXPECT_EQ(vxl::find_upscayl_bin(), dir / "bin" / "upscayl-bin");
  ::unsetenv("UPSCAYL_BIN");
}

TEST(Upscayl, ModelsBesideTheProgramsFolder) {
  const fs::path dir = vxl_test::scratch_dir("mods_upscayl", "models");
  const fs::path bin = dir / "resources" / "bin" / "upscayl-bin";
  // The program sits at resources/bin, so the models are expected two levels up, in
  // resources/models.
  touch(bin);
  for (const char* name : {"realesrgan-x4plus.param", "realesrgan-x4plus.bin", "digital-art-4x.PARAM", "zeta.param",
                           "a.b.param", ".param", "ultrasharp.param.bak"})
    touch(dir / "resources" / "models" / name);
  // Only regular files are models (links followed): not a folder, a FIFO or
  // a dangling link of that name.
  fs::create_directories(dir / "resources" / "models" / "folder.param");
  ASSERT_EQ(::mkfifo((dir / "resources" / "models" / "fifo.param").c_str(), 0600), 0);
  fs::create_symlink(dir / "resources" / "models" / "zeta.param", dir / "resources" / "models" / "linked.param");
  fs::create_symlink(dir / "nowhere", dir / "resources" / "models" / "dangling.param");
  // Only names ending in lowercase ".param" count, with the suffix cut off. That excludes .PARAM,
  // .bin, .bak and the empty ".param", and it leaves a sorted list of the stems.
  EXPECT_EQ(vxl::list_upscayl_models(bin), (std::vector<std::string>{"a.b", "linked", "realesrgan-x4plus", "zeta"}));

  // Without the folder or without two parent levels: nothing.
  EXPECT_TRUE(vxl::list_upscayl_models(dir / "elsewhere" / "bin" / "upscayl-bin").empty());
  // A bare name has no parent folders, and "/upscayl-bin" has only the root, so neither gives a
  // models folder.
  EXPECT_TRUE(vxl::list_upscayl_models("upscayl-bin").empty());
  EXPECT_TRUE(vxl::list_upscayl_models("/upscayl-bin").empty());
}

}  // namespace

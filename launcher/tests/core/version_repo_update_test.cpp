// The self-update road on a scratch project: the release output moved to
// VexwoldLauncher.old, a failed build undone, a good one kept and .old
// removed at the next start. Stand-in programs and build commands replace
// the real cmake run; the moves are the launcher's own.
#include <gtest/gtest.h>

#include "copie_test_util.h"
#include "version_repo.h"

using namespace copie_test;

namespace {

std::string run_program(const fs::path& program, const fs::path& base) {
  fs::path out = base / "program_out.txt";
  fs::remove(out);
  if (run({program.string()}, {}, out) != 0) return "(did not run)";
  return read_file(out);
}

void make_program(const fs::path& p, const std::string& says) {
  write_file(p, "#!/bin/sh\necho " + says + "\n");
  fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

TEST(SelfUpdate, FailedThenGoodRebuild) {
  fs::path base = scratch("self_update");
  fs::path root = base / "project";
  fs::path program = vxl::release_launcher_path(root);
  EXPECT_EQ(program, root / "launcher" / "build" / "release" / "VexwoldLauncher");
  make_program(program, "old");
  write_file(vxl::old_launcher_path(program), "stale leftover");

  // Only the release output counts as the built launcher.
  EXPECT_EQ(vxl::built_launcher_path(root, root / "launcher" / ".." / "launcher" / "build" / "release" / "VexwoldLauncher"),
            root / "launcher" / ".." / "launcher" / "build" / "release" / "VexwoldLauncher");
  EXPECT_EQ(vxl::built_launcher_path(root, base / "elsewhere"), std::nullopt);
  EXPECT_EQ(vxl::built_launcher_path(std::nullopt, program), std::nullopt);

  // Rebuild that fails after writing half a program.
  std::error_code error;
  auto old = vxl::move_launcher_aside(program, &error);
  ASSERT_TRUE(old) << error.message();
  EXPECT_EQ(*old, program.parent_path() / "VexwoldLauncher.old");
  EXPECT_FALSE(fs::exists(program));
  EXPECT_EQ(run_program(*old, base), "old\n");
  EXPECT_NE(run({"sh", "-c", "printf '\\177EL' > VexwoldLauncher; exit 1"}, program.parent_path()), 0);
  ASSERT_TRUE(vxl::restore_old_launcher(*old, program));
  EXPECT_EQ(run_program(program, base), "old\n");
  EXPECT_FALSE(fs::exists(*old));

  // The same with the real launcher program: after the failed build it is
  // back and answers on its command line (no data folder: status 2).
  const fs::path real = fs::path(VXR_BINARY_DIR) / "launcher" / "VexwoldLauncher";
  if (fs::exists(real)) {
    fs::copy_file(real, program, fs::copy_options::overwrite_existing);
    old = vxl::move_launcher_aside(program, &error);
    ASSERT_TRUE(old) << error.message();
    EXPECT_NE(run({"sh", "-c", "head -c 1000 VexwoldLauncher.old > VexwoldLauncher; exit 1"}, program.parent_path()), 0);
    ASSERT_TRUE(vxl::restore_old_launcher(*old, program));
    EXPECT_EQ(run({"env", "CORVANE_DATA=", program.string(), "--play"}), 2);
    make_program(program, "old");
  }

  // Rebuild that succeeds: the next start removes .old.
  old = vxl::move_launcher_aside(program, &error);
  ASSERT_TRUE(old) << error.message();
  make_program(program, "new");
  vxl::remove_old_launcher(*old);  // a launcher running from .old keeps its own file
  EXPECT_TRUE(fs::exists(*old));
  vxl::remove_old_launcher(program);
  EXPECT_FALSE(fs::exists(*old));
  EXPECT_EQ(run_program(program, base), "new\n");

  // A rename that cannot happen is reported with the system's error.
  EXPECT_EQ(vxl::move_launcher_aside(base / "missing" / "VexwoldLauncher", &error), std::nullopt);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  fs::remove_all(base);
}

TEST(SelfUpdate, JobCommandAndBuildCommit) {
  EXPECT_EQ(vxl::launcher_job_commands(),
            std::vector<std::string>{"cd launcher && " + vxl::launcher_release_build_command()});
  // Every release build lands where the restart looks for it.
  EXPECT_NE(vxl::launcher_release_build_command().find("-B build/release"), std::string::npos);
  std::string_view c = vxl::launcher_build_commit();
  EXPECT_TRUE(c.empty() || vxl::is_commit_id(c)) << c;
}

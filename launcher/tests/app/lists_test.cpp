// The window's lists read again from disk: saves of every version, F12-menu
// saves, mods and the upscaler's models.
#include "lists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "plat_file.h"
#include "saves_fixtures.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace vxl;
using vxl_test::fresh_dir;
using vxl_test::f12_save_bytes;
using vxl_test::save_bytes;
using vxl_test::write_bytes;
using vxl_test::write_text;

namespace {

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    root = base / "root";
    fs::create_directories(root);
    unsetenv("CORVANE_DATA");
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    config = base / "config" / "VexwoldRecomp";
  }
  void TearDown() override {
    unsetenv("CORVANE_DATA");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("UPSCAYL_BIN");
  }
  fs::path base, root, config;
  // The parts the lists are read into, and the set-up they are read for.
  SetupPart setup;
  SavesPart saves;
  F12Part f12;
  ModsPart mods;
  PicturesPart pictures;

  // One save listed for the version, in `slot`, and one other version's
  // folder, of version index `other`.
  void expect_one_save_each(std::uint32_t slot, int other) {
    ASSERT_EQ(saves.folder.saves.size(), 1u);
    EXPECT_EQ(saves.folder.saves[0].slot, slot);
    ASSERT_EQ(saves.others.size(), 1u);
    EXPECT_EQ(saves.others[0].first, other);
  }
};

}  // namespace

// The English copy reads saves_en, lists the French saves as another
// version's, and the English F12-menu saves only.
TEST_F(ListsTest, RefreshReadsTheRecognisedVersionsFolders) {
  fs::create_directories(root / "saves_en");
  write_bytes(root / "saves_en" / "SAVEGM.03", save_bytes(3));
  fs::create_directories(root / "saves");
  write_bytes(root / "saves" / "SAVEGM.01", save_bytes(1));
  fs::create_directories(config / "parties" / "en");
  write_bytes(config / "parties" / "partie-fr.sav", f12_save_bytes(10, 1));
  write_bytes(config / "parties" / "en" / "partie-en.sav", f12_save_bytes(20, 2));

  setup.project_root = root;
  setup.report.version = VersionKnown{GameVersion::en};
  refresh_lists(saves, f12, setup);
  expect_one_save_each(3, 0);
  ASSERT_EQ(f12.saves.size(), 1u);
  EXPECT_EQ(f12.saves[0].path.filename(), "partie-en.sav");

  // A copy whose INTRO.EXE does not match counts as French.
  setup.report.version = VersionIntroMismatch{GameVersion::en};
  refresh_lists(saves, f12, setup);
  expect_one_save_each(1, 1);
  EXPECT_EQ(f12.saves[0].path.filename(), "partie-fr.sav");
}

// With a data folder the current saves come from it, while the other
// versions' saves are still looked for under the project root.
TEST_F(ListsTest, OtherVersionsStayUnderTheProjectRoot) {
  const fs::path data = base / "data";
  fs::create_directories(data / "saves_de");
  write_bytes(data / "saves_de" / "SAVEGM.07", save_bytes(7));
  fs::create_directories(data / "saves");
  write_bytes(data / "saves" / "SAVEGM.01", save_bytes(1));
  fs::create_directories(root / "saves_pl");
  write_bytes(root / "saves_pl" / "SAVEGM.02", save_bytes(2));
  setenv("CORVANE_DATA", data.c_str(), 1);

  setup.project_root = root;
  setup.report.version = VersionKnown{GameVersion::de};
  refresh_lists(saves, f12, setup);
  expect_one_save_each(7, 4);
}

// Without any saves folder the shown saves stay as they were; the other
// versions' list needs a project root.
TEST_F(ListsTest, NoSavesFolderKeepsTheLastScan) {
  saves.folder.saves.push_back(SaveEntry{"/old/SAVEGM.05", std::nullopt, 5, 0});
  saves.others.emplace_back(1, SaveFolderInfo{});
  refresh_lists(saves, f12, setup);
  ASSERT_EQ(saves.folder.saves.size(), 1u);
  EXPECT_EQ(saves.folder.saves[0].slot, 5u);
  EXPECT_TRUE(saves.others.empty());
}

// The chosen model stays while listed, else the first one is taken; the
// header's HD key is emptied so its backdrops reload.
TEST_F(ListsTest, RescanKeepsAListedModelOnly) {
  const fs::path up = base / "upscayl";
  fs::create_directories(up / "resources" / "bin");
  fs::create_directories(up / "resources" / "models");
  write_text(up / "resources" / "bin" / "upscayl-bin", "");
  write_text(up / "resources" / "models" / "b.param", "");
  write_text(up / "resources" / "models" / "a.param", "");
  write_text(up / "resources" / "models" / "a.bin", "");
  setenv("UPSCAYL_BIN", (up / "resources" / "bin" / "upscayl-bin").c_str(), 1);
  fs::create_directories(root / "mods" / "hd_one" / "hd");
  write_text(root / "mods" / "hd_one" / "mod.ini", "name=One\n");

  setup.project_root = root;
  mods.upscayl_model = "c";
  pictures.art.header_hd_key = "old";
  rescan_mods(mods, pictures, setup);
  EXPECT_EQ(mods.upscayl_bin, up / "resources" / "bin" / "upscayl-bin");
  EXPECT_EQ(mods.upscayl_models, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(mods.upscayl_model, "a");
  EXPECT_TRUE(pictures.art.header_hd_key.empty());
  ASSERT_EQ(mods.list.size(), 1u);
  EXPECT_EQ(mods.list[0].folder, "hd_one");

  mods.upscayl_model = "b";
  rescan_mods(mods, pictures, setup);
  EXPECT_EQ(mods.upscayl_model, "b");

  // Names a pack's mod.ini cannot hold are listed, never taken: not as the
  // first, nor kept when chosen.
  write_text(up / "resources" / "models" / " 0.param", "");
  write_text(up / "resources" / "models" / "\x01z.param", "");
  for (const char* chosen : {"c", " 0"}) {
    mods.upscayl_model = chosen;
    rescan_mods(mods, pictures, setup);
    EXPECT_EQ(mods.upscayl_models, (std::vector<std::string>{"\x01z", " 0", "a", "b"}));
    EXPECT_EQ(mods.upscayl_model, "a") << chosen;
  }

  // No models: the choice is left alone. No project root: no mods.
  fs::remove_all(up / "resources" / "models");
  mods.upscayl_model = "c";
  setup.project_root.reset();
  rescan_mods(mods, pictures, setup);
  EXPECT_TRUE(mods.upscayl_models.empty());
  EXPECT_EQ(mods.upscayl_model, "c");
  EXPECT_TRUE(mods.list.empty());
}

// A damaged recovery record in the saves folder is told once, in the
// player's language, in the saves card's result line, naming where it was
// set aside; the next listing finds none and leaves the line alone.
TEST_F(ListsTest, ADamagedRecoveryRecordIsToldOnce) {
  fs::create_directories(root / "saves_en");
  write_bytes(root / "saves_en" / "SAVEGM.03", save_bytes(3));
  write_text(root / "saves_en" / ".saves-journal", "vexwold saves change 2 00000000\nmove ../x\tSAVEGM.03\nend\n");
  setup.project_root = root;
  setup.report.version = VersionKnown{GameVersion::en};
  refresh_lists(saves, f12, setup);
  ASSERT_TRUE(saves.status);
  EXPECT_FALSE(saves.status->ok);
  const std::string said = saves.status->said.words(1);
  EXPECT_TRUE(said.starts_with("A damaged recovery record was found and set aside: " +
                               (root / "saves_en" / ".saves-journal.damaged-").string()))
      << said;
  EXPECT_TRUE(saves.status->said.words(2).starts_with("Ein beschädigter Wiederherstellungseintrag")) << said;
  ASSERT_EQ(saves.folder.saves.size(), 1u);

  saves.status.reset();
  refresh_lists(saves, f12, setup);
  EXPECT_FALSE(saves.status);
}

// A saves folder that another holder keeps (here a second lock of this
// process, which the folder lock treats alike): the listing does not wait,
// the folder keeps its last list, the others are read as usual, and a retry
// is set; once free, the next listing reads it and clears the retry.
TEST_F(ListsTest, AFolderHeldElsewhereKeepsItsLastListAndIsTriedAgain) {
  const fs::path fr = root / "saves", de = root / "saves_de", pl = root / "saves_pl";
  for (const auto& d : {fr, de, pl}) fs::create_directories(d);
  write_bytes(fr / "SAVEGM.01", save_bytes(1));
  write_bytes(de / "SAVEGM.02", save_bytes(2));
  write_bytes(pl / "SAVEGM.03", save_bytes(3));
  setup.project_root = root;
  setup.report.version = VersionKnown{GameVersion::fr};
  refresh_lists(saves, f12, setup);
  ASSERT_EQ(saves.others.size(), 2u);
  EXPECT_FALSE(saves.busy_retry_at);

  // Both folders change while held; the Polish one, free, changes too.
  write_bytes(fr / "SAVEGM.04", save_bytes(4));
  write_bytes(de / "SAVEGM.05", save_bytes(5));
  write_bytes(pl / "SAVEGM.06", save_bytes(6));
  struct Case {
    const char* what;
    std::vector<fs::path> held;
    std::size_t fr_saves, de_saves;
  };
  const Case cases[] = {
      {"the version's own folder", {fr}, 1, 2},
      {"another version's folder", {de}, 2, 1},
      {"both", {fr, de}, 1, 1},
  };
  for (const auto& c : cases) {
    SavesPart part = saves;  // as last read, before the changes
    const auto now = std::chrono::steady_clock::now();
    {
      std::vector<std::unique_ptr<FolderLock>> holders;
      for (const auto& d : c.held) holders.push_back(std::make_unique<FolderLock>(d));
      refresh_saves(part, setup, now);
    }
    EXPECT_EQ(part.folder.saves.size(), c.fr_saves) << c.what;
    ASSERT_EQ(part.others.size(), 2u) << c.what;
    EXPECT_EQ(part.others[0].first, 2) << c.what;
    EXPECT_EQ(part.others[0].second.saves.size(), c.de_saves) << c.what;
    EXPECT_EQ(part.others[1].second.saves.size(), 2u) << c.what;
    EXPECT_EQ(part.busy_retry_at, now + kBusySavesRetry) << c.what;

    refresh_saves(part, setup, now);
    EXPECT_EQ(part.folder.saves.size(), 2u) << c.what;
    EXPECT_EQ(part.others[0].second.saves.size(), 2u) << c.what;
    EXPECT_FALSE(part.busy_retry_at) << c.what;
  }
}

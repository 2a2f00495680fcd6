// Version recognition against a table of the test's own digests: each
// "executable" is a few bytes whose MD5 the test computes itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "scratch_files.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// Hashes the string's raw bytes with MD5 and returns the text form from vxr::digest_text, so the
// table entries match exactly what the checker computes from the written files.
std::string digest_of_text(const std::string& s) {
  std::vector<std::uint8_t> bytes(s.begin(), s.end());
  return vxr::digest_text(vxr::md5(bytes));
}

// Contents of the fake executables, one per version, and the two INTRO files.
const std::string kPellam[] = {"pellam fr", "pellam en", "pellam de", "pellam es", "pellam pl"};
const std::string kIntroDe = "intro de";
const std::string kIntroOther = "intro other";

// The pellam rows are listed in the order fr, en, es, pl, de, not in kPellam's index order, so
// each row picks its content by language: index 2 is German, 3 Spanish and 4 Polish.
vxr::KnownDigests test_table() {
  vxr::KnownDigests t;
  // Comparison order fr, en, es, pl, de.
  t.pellam = {{{"fr", digest_of_text(kPellam[0])},
               {"en", digest_of_text(kPellam[1])},
               {"es", digest_of_text(kPellam[3])},
               {"pl", digest_of_text(kPellam[4])},
               {"de", digest_of_text(kPellam[2])}}};
  // Only the German version pairs with intro_de; every other version expects intro_other.
  t.intro_de = digest_of_text(kIntroDe);
  t.intro_other = digest_of_text(kIntroOther);
  return t;
}

class GameVersionTest : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder, and TearDown deletes it with everything written into
  // it.
  void SetUp() override {
    dir_ = vxl_test::current_test_dir("game_version");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of the
  // statement, so the file is complete before check_game_version reads it; an existing file is
  // overwritten.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  fs::path dir_;
  vxr::KnownDigests table_ = test_table();
};

}  // namespace

// kPellam[i] holds the content for version_from_index(i), and each pass overwrites both files with
// that version's pair.
TEST_F(GameVersionTest, EachVersionWithItsIntroIsKnown) {
  for (unsigned i = 0; i < 5; ++i) {
    const auto v = *version_from_index(i);
    write("PELLAM.EXE", kPellam[i]);
    write("INTRO.EXE", v == GameVersion::de ? kIntroDe : kIntroOther);
    EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionKnown{v})) << lang_code(v);
  }
}

// The reported version comes from the PELLAM digest: the German executable with the other intro
// reports de, and the English one with the German intro reports en.
TEST_F(GameVersionTest, IntroOfTheOtherGroupIsAMismatch) {
  write("PELLAM.EXE", kPellam[2]);
  write("INTRO.EXE", kIntroOther);
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionIntroMismatch{GameVersion::de}));
  write("PELLAM.EXE", kPellam[1]);
  write("INTRO.EXE", kIntroDe);
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionIntroMismatch{GameVersion::en}));
}

// The lower-case name is still found, and a missing INTRO is accepted; once an INTRO with unknown
// content exists, the result is a mismatch.
TEST_F(GameVersionTest, MissingIntroIsAcceptedAndNamesIgnoreCase) {
  write("pellam.exe", kPellam[3]);
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionKnown{GameVersion::es}));
  write("Intro.Exe", "something else");
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionIntroMismatch{GameVersion::es}));
}

TEST_F(GameVersionTest, UnknownDigestIsTheTextMd5sumPrints) {
  // With no PELLAM.EXE in the empty folder, the result is Unknown with an empty digest.
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionUnknown{""}));
  write("PELLAM.EXE", "not a known game\n");
  const auto got = check_game_version(dir_, table_);
  ASSERT_TRUE(std::holds_alternative<VersionUnknown>(got));
  const std::string digest = std::get<VersionUnknown>(got).digest;

  // The path is single-quoted for the shell, and the first 32 characters of md5sum's output are
  // the hex digest that must equal the checker's.
  const std::string cmd = "md5sum '" + (dir_ / "PELLAM.EXE").string() + "'";
  // The pclose deleter closes the pipe on every exit, including a failed ASSERT.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  char buf[128] = {};
  ASSERT_NE(fgets(buf, sizeof buf, pipe.get()), nullptr);
  EXPECT_EQ(digest, std::string(buf).substr(0, 32));
  EXPECT_EQ(digest.size(), 32u);
}

TEST_F(GameVersionTest, UnreadablePellamIsUnknownWithoutDigest) {
  fs::create_directories(dir_ / "PELLAM.EXE");  // a folder cannot be read as a file
  EXPECT_EQ(check_game_version(dir_, table_), VersionCheck(VersionUnknown{""}));
}

// Without a table argument the shipped table is used, and it holds none of the test's digests.
TEST_F(GameVersionTest, ShippedTableRecognisesNothing) {
  write("PELLAM.EXE", kPellam[0]);
  EXPECT_TRUE(std::holds_alternative<VersionUnknown>(check_game_version(dir_)));
}

// French folders have no suffix; every other language appends _ and its code.
TEST(GameVersionNames, CodesAndFolders) {
  struct Case {
    GameVersion v;
    const char* code;
    const char* build;
    const char* saves;
  } cases[] = {
      {GameVersion::fr, "fr", "/r/build", "/s/saves"},    {GameVersion::en, "en", "/r/build_en", "/s/saves_en"},
      {GameVersion::de, "de", "/r/build_de", "/s/saves_de"}, {GameVersion::es, "es", "/r/build_es", "/s/saves_es"},
      {GameVersion::pl, "pl", "/r/build_pl", "/s/saves_pl"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lang_code(c.v), c.code);
    EXPECT_EQ(build_dir_name("/r", c.v), fs::path(c.build));
    EXPECT_EQ(saves_dir_name("/s", c.v), fs::path(c.saves));
    EXPECT_EQ(version_from_code(c.code), c.v);
  }
  EXPECT_EQ(lang_code(*version_from_index(2)), "de");
  EXPECT_EQ(lang_code(*version_from_index(3)), "es");
  // Index 5 lies past the five versions, and "it" is no known code, so both give an empty result.
  EXPECT_FALSE(version_from_index(5));
  EXPECT_FALSE(version_from_code("it"));
}

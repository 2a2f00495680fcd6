// Version recognition of a game folder: the digest table, INTRO.EXE, the
// case-insensitive lookup, and --version-jeu as a program.
#include <gtest/gtest.h>

#include "main_cli.h"
#include "spine_support.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using spine::ScratchDir;

// MD5 of the text's raw bytes rendered by digest_text, the same form that error messages carry.
std::string digest_of(const std::string& text) {
  return vxr::digest_text(vxr::md5(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

// A table in which each version's PELLAM.EXE is the text "pellam-<code>",
// the German INTRO.EXE "intro-de" and the others' "intro".
vxr::KnownDigests table() {
  vxr::KnownDigests t;
  const char* codes[] = {"fr", "en", "es", "pl", "de"};
  // pellam[0..4] take fr, en, es, pl, de in that order, each pairing a code with its digest.
  for (int i = 0; i < 5; ++i) t.pellam[i] = {codes[i], digest_of(std::string("pellam-") + codes[i])};
  // INTRO.EXE has only two known digests: the German one and one shared by every other version.
  t.intro_de = digest_of("intro-de");
  t.intro_other = digest_of("intro");
  return t;
}

// The PELLAM.EXE digest selects the version; a missing INTRO.EXE is accepted, but a present one
// must be intro-de for de and intro for the rest, and both file names are matched regardless of
// ASCII case.
TEST(GameVersion, PellamDigestNamesTheVersionAndIntroMustMatchIt) {
  ScratchDir dir;
  const auto t = table();
  const struct {
    const char* pellam_name;
    std::string pellam;
    const char* intro_name;  // nullptr: no INTRO.EXE
    std::string intro;
    std::string expected;  // code, or the whole error text
    bool ok;
  } cases[] = {
      {"PELLAM.EXE", "pellam-fr", nullptr, "", "fr", true},
      {"pellam.exe", "pellam-en", "intro.exe", "intro", "en", true},
      {"Pellam.Exe", "pellam-es", "INTRO.EXE", "intro", "es", true},
      {"PELLAM.EXE", "pellam-pl", "INTRO.EXE", "intro", "pl", true},
      {"PELLAM.EXE", "pellam-de", "INTRO.EXE", "intro-de", "de", true},
      {"PELLAM.EXE", "pellam-de", "INTRO.EXE", "intro", "INTRO.EXE inattendu pour la version de (" + digest_of("intro") + ")",
       false},
      {"PELLAM.EXE", "pellam-fr", "Intro.exe", "intro-de",
       "INTRO.EXE inattendu pour la version fr (" + digest_of("intro-de") + ")", false},
      {"PELLAM.EXE", "autre", "INTRO.EXE", "intro",
       "version de PELLAM.EXE non reconnue (" + digest_of("autre") + ") : ses adresses ne sont pas connues", false},
  };
  // Each case gets its own folder g0, g1, ... so files from earlier cases cannot be found.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const fs::path game = dir / ("g" + std::to_string(n++));
    spine::write_text(game / c.pellam_name, c.pellam);
    if (c.intro_name) spine::write_text(game / c.intro_name, c.intro);
    const auto r = vxr::detect_game_version(game, t);
    // On a wrong outcome the message shows either the code or the error text.
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? *r : r.error());
    EXPECT_EQ(r.ok() ? *r : r.error(), c.expected);
  }
}

TEST(GameVersion, ExactNameWinsAndOnlyAsciiCaseIsFolded) {
  ScratchDir dir;
  const auto t = table();
  // Both spellings present: the capitals are read.
  spine::write_text(dir / "both" / "pellam.exe", "pellam-en");
  // With both spellings present, the exact upper-case name is read, so the result is fr, not en.
  spine::write_text(dir / "both" / "PELLAM.EXE", "pellam-fr");
  EXPECT_EQ(*vxr::detect_game_version(dir / "both", t), "fr");

  // An unreadable INTRO.EXE (a folder) counts as absent.
  spine::write_text(dir / "introdir" / "PELLAM.EXE", "pellam-de");
  // A directory named INTRO.EXE is treated like no INTRO.EXE, so German passes without the
  // intro-de check.
  fs::create_directories(dir / "introdir" / "INTRO.EXE");
  EXPECT_EQ(*vxr::detect_game_version(dir / "introdir", t), "de");

  // "PELLAM.EXÉ" differs in a non-ASCII letter: not found.
  spine::write_text(dir / "nonascii" / "PELLAM.EX\xc3\x89", "pellam-fr");
  // A non-ASCII near match, an empty folder created here and a folder never created all give the
  // same not-found error.
  for (const char* folder : {"nonascii", "empty", "absent"}) {
    SCOPED_TRACE(folder);
    if (std::string(folder) == "empty") fs::create_directories(dir / "empty");
    const auto r = vxr::detect_game_version(dir / folder, t);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "PELLAM.EXE introuvable dans " + (dir / folder).string());
  }
}

// A found entry comes back in its own spelling; otherwise the path is the folder joined with the
// asked name, even when the folder is absent, while the _opt form returns nullopt.
TEST(GameVersion, LookupReturnsTheEntrysOwnName) {
  ScratchDir dir;
  spine::write_text(dir / "Intro.Exe", "");
  EXPECT_EQ(vxr::find_file_nocase(dir.path(), "INTRO.EXE"), dir / "Intro.Exe");
  EXPECT_EQ(vxr::find_file_nocase(dir.path(), "INTRO.EX"), dir / "INTRO.EX");
  EXPECT_EQ(vxr::find_file_nocase(dir / "absent", "INTRO.EXE"), dir / "absent" / "INTRO.EXE");
  EXPECT_EQ(vxr::find_file_nocase_opt(dir.path(), "INTRO.EX"), std::nullopt);
}

// --version-jeu prints the code and a newline; only a lower-case "addr" argument turns pl into es,
// later arguments are ignored, and every other version is printed unchanged.
TEST(VersionMode, AddrTurnsPolishIntoSpanishOnly) {
  ScratchDir dir;
  const auto t = table();
  const struct {
    const char* pellam;
    std::vector<std::string> extra;
    std::string out;
  } cases[] = {
      {"pellam-pl", {}, "pl\n"},
      {"pellam-pl", {"addr"}, "es\n"},
      {"pellam-pl", {"addr", "plus"}, "es\n"},
      {"pellam-pl", {"ADDR"}, "pl\n"},
      {"pellam-es", {"addr"}, "es\n"},
      {"pellam-de", {"addr"}, "de\n"},
      {"pellam-fr", {"addr"}, "fr\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path game = dir / ("g" + std::to_string(n++));
    spine::write_text(game / "PELLAM.EXE", c.pellam);
    std::vector<std::string> args = {"--version-jeu", game.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto r = vxr::run_cli(args, t);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // Failure gives status 1, nothing on out and the error plus newline on err, despite the trailing
  // arguments.
  const auto bad = vxr::run_cli({"--version-jeu", (dir / "none").string(), "--runtime", "x"}, t);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "PELLAM.EXE introuvable dans " + (dir / "none").string() + "\n");
}

// The shipped table knows no real CD yet: the fixture game is reported with
// the digest md5sum prints; the fixture build recognises it as French.
TEST(VersionMode, ProgramsOnTheFixtureGame) {
  ScratchDir dir;
  const auto md5sum = spine::run({"/usr/bin/md5sum", (fs::path(VXR_FIXTURE_GAME_DIR) / "PELLAM.EXE").string()},
                                 dir.path());
  ASSERT_EQ(md5sum.status, 0);
  // md5sum's line starts with the 32 hex digits of the digest.
  const std::string digest = md5sum.out.substr(0, 32);

  // The shipped table does not know the fixture game, so the real binary exits 1 naming its
  // digest.
  const auto shipped = spine::run({VXR_RECOMP_BIN, "--version-jeu", VXR_FIXTURE_GAME_DIR}, dir.path());
  EXPECT_EQ(shipped.status, 1);
  EXPECT_EQ(shipped.out, "");
  EXPECT_EQ(shipped.err, "version de PELLAM.EXE non reconnue (" + digest + ") : ses adresses ne sont pas connues\n");

  const auto fixture = spine::run({VXR_RECOMP_FIXTURE_BIN, "--version-jeu", VXR_FIXTURE_GAME_DIR, "addr"}, dir.path());
  EXPECT_EQ(fixture.status, 0) << fixture.err;
  EXPECT_EQ(fixture.out, "fr\n");

  // Without a folder the program exits 2 with its usage line.
  const auto usage = spine::run({VXR_RECOMP_BIN, "--version-jeu"}, dir.path());
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "usage : vxr-recomp --version-jeu DOSSIER [addr]\n");
}

}  // namespace

/*
 * Tests the crash-report helpers of reports.h. These parse "Key: value" lines from a report
 * folder's rapport.txt, turn a folder name into a date, read and list report folders, and build a
 * bug-report URL with percent-encoded fields cut by character count. They also zip a report folder
 * beside itself and copy a report's save into slot 98. Each test builds report folders under a
 * fresh scratch directory with the saves_fixtures helpers. The listing and zip tests change
 * CORVANE_DATA and PATH and put them back afterwards.
 */
#include "reports.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "saves_fixtures.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

// Writes rapport.txt only when text is given, so nullopt gives a report folder without that file.
// Returns the folder.
fs::path make_report(const fs::path& root, const std::string& name, const std::optional<std::string>& text) {
  const fs::path dir = root / name;
  fs::create_directories(dir);
  if (text) write_text(dir / "rapport.txt", *text);
  return dir;
}

// `n` characters cycling through plain and accented letters.
std::string accented(std::size_t n) {
  // é, ł and ß take two bytes each in UTF-8 and a takes one, so four characters are 7 bytes. Byte
  // counts and character counts therefore differ.
  static const std::array<const char*, 4> letters = {"é", "a", "ł", "ß"};
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += letters[i % letters.size()];
  return s;
}

std::string query_value(const std::string& url, const std::string& key) {
  const std::string needle = "&" + key + "=";
  const auto at = url.find(needle);
  if (at == std::string::npos) return "<none>";
  const auto start = at + needle.size();
  return url.substr(start, url.find('&', start) - start);
}

// Runs the command through the shell with popen and returns everything it wrote to stdout, read in
// chunks of 4096 bytes. Returns an empty string when popen fails.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace

TEST(ReportFields, FirstLineWithTheExactKey) {
  const std::string text =
      "Type : Crash: bis\r\n"
      "Type: second\n"
      "type: lower\n"
      "no colon here\n"
      "  Commentaire  :   (aucun)  \n"
      "Lieu:\n";
  // The key before the colon must match exactly, case included, after trimming. The value keeps
  // everything after the first colon, trimmed, including \r. The first matching line wins.
  EXPECT_EQ(report_field(text, "Type"), "Crash: bis");
  EXPECT_EQ(report_field(text, "type"), "lower");
  EXPECT_EQ(report_field(text, "Commentaire"), "(aucun)");
  // A key present with nothing after it gives "", not nullopt.
  EXPECT_EQ(report_field(text, "Lieu"), "");
  EXPECT_EQ(report_field(text, "Version"), std::nullopt);
  EXPECT_EQ(report_field("", "Type"), std::nullopt);
}

TEST(ReportFields, DateFromFolderName) {
  const std::pair<const char*, const char*> cases[] = {
      {"2025-03-14_153012", "2025-03-14 15:30"},
      {"2025-03-14_1530", "2025-03-14 15:30"},
      {"2025-03-14_1530_crash", "2025-03-14 15:30"},
      {"2025-03-14", "2025-03-14"},
      {"2025-03-14_153", "2025-03-14_153"},
      {"2025-03-14_1é30", "2025-03-14_1é30"},  // the cut would split é
      {"2025-03-14_é30", "2025-03-14 é:30"},   // é is two bytes: the cuts fall around it
      {"_1530", " 15:30"},
  };
  // The part before the first underscore is kept as it is. If four or more bytes follow the
  // underscore, the first two and the next two become " HH:MM", and anything after them is
  // dropped. Fewer than four bytes, or a cut that would split a character, leave the name
  // unchanged.
  for (const auto& [name, date] : cases) EXPECT_EQ(report_date(name), date) << name;
}

TEST(Reports, ReadsKeysDefaultsAndTheAttachedSave) {
  const fs::path root = fresh_dir("reports_read");
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool listed;
    std::string kind, comment, version;
    std::optional<std::uint32_t> location;
  };
  // No rapport.txt, or text that is not valid UTF-8, gives no report. A missing Type gives "?".
  // The comment "(aucun)" counts as empty, but "Aucun" is kept. Lieu accepts an optional "+" and
  // digits up to 4294967295; "-3", "12a", 4294967296 and an empty value give nullopt.
  const Case cases[] = {
      {"2025-01-01_0000 none", std::nullopt, false, "", "", "", std::nullopt},
      {"2025-01-02_0000 badutf8", std::string("Type: \xff\xfe\n"), false, "", "", "", std::nullopt},
      {"2025-01-03_0000 empty", std::string(""), true, "?", "", "", std::nullopt},
      {"2025-01-04_0000 aucun", std::string("Commentaire:   (aucun)  \nLieu: +12\n"), true, "?", "", "", 12u},
      {"2025-01-05_0000 Aucun", std::string("Commentaire: Aucun\nLieu: 12a\nVersion: v1.2\n"), true, "?", "Aucun",
       "v1.2", std::nullopt},
      {"2025-01-06_0000 minus", std::string("Type: Crash\nType: Freeze\nLieu: -3\n"), true, "Crash", "", "",
       std::nullopt},
      {"2025-01-07_0000 big", std::string("Type: Crash: bis\nLieu: 4294967296\n"), true, "Crash: bis", "", "",
       std::nullopt},
      {"2025-01-08_0000 max", std::string("Lieu: 4294967295\nCommentaire: Le jeu plante\n"), true, "?",
       "Le jeu plante", "", 4294967295u},
      {"2025-01-09_0000 emptylieu", std::string("Lieu:\n"), true, "?", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_report(make_report(root, c.name, c.text));
    ASSERT_EQ(r.has_value(), c.listed);
    if (!r) continue;
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->comment, c.comment);
    EXPECT_EQ(r->version, c.version);
    EXPECT_EQ(r->location, c.location);
    // None of these folders holds a save file.
    EXPECT_EQ(r->save, std::nullopt);
  }

  // SAVEGM.98 first; a folder of that name does not count.
  const fs::path both = make_report(root, "2025-02-01_1000", "Type: x\n");
  write_text(both / "SAVEGM.99", "99");
  // With only SAVEGM.99 present, that file is the save; once SAVEGM.98 exists it is chosen
  // instead.
  EXPECT_EQ(read_report(both)->save, both / "SAVEGM.99");
  write_text(both / "SAVEGM.98", "98");
  EXPECT_EQ(read_report(both)->save, both / "SAVEGM.98");
  const fs::path dir98 = make_report(root, "2025-02-02_1000", "Type: x\n");
  fs::create_directories(dir98 / "SAVEGM.98");
  write_text(dir98 / "SAVEGM.99", "99");
  // A directory named SAVEGM.98 is skipped and the regular SAVEGM.99 is used.
  EXPECT_EQ(read_report(dir98)->save, dir98 / "SAVEGM.99");
  // The "_1000" suffix becomes " 10:00".
  EXPECT_EQ(read_report(dir98)->date, "2025-02-02 10:00");
}

TEST(Reports, ListsFoldersNewestFirst) {
  const fs::path cfg = fresh_dir("reports_list");
  const fs::path root = cfg / "rapports";
  make_report(root, "2025-03-14_153012", "Type: a\n");
  make_report(root, "2025-03-15_090000", "Type: b\n");
  make_report(root, "2024-12-31_235959", "Type: c\n");
  // A folder without rapport.txt is not listed, and neither is a plain file.
  make_report(root, "2025-03-16_000000", std::nullopt);  // no rapport.txt
  write_text(root / "2025-03-17_000000.zip", "zip");      // a file, not a folder
  // A symlink to a report folder is listed under the link's own name, so report "a" appears twice.
  fs::create_directory_symlink(root / "2025-03-14_153012", root / "2026-01-01_000000");

  auto list = list_reports_in(root);
  std::vector<std::string> kinds;
  for (const auto& r : list) kinds.push_back(r.kind);
  // The list runs in descending order of folder name, so the link, whose name sorts last, comes
  // first.
  EXPECT_EQ(kinds, (std::vector<std::string>{"a", "b", "a", "c"}));
  EXPECT_EQ(list[0].folder, root / "2026-01-01_000000");

  // reports_dir_in appends "rapports" to the data folder it is given; nullopt in gives nullopt
  // out.
  EXPECT_EQ(reports_dir_in(cfg), root);
  EXPECT_EQ(reports_dir_in(std::nullopt), std::nullopt);
  ::setenv("CORVANE_DATA", cfg.c_str(), 1);
  EXPECT_EQ(list_reports().size(), 4u);
  ::setenv("CORVANE_DATA", (cfg / "elsewhere").c_str(), 1);
  // A data folder that does not exist gives an empty list and is not created.
  EXPECT_TRUE(list_reports().empty());
  EXPECT_FALSE(fs::exists(cfg / "elsewhere"));
  ::unsetenv("CORVANE_DATA");
}

TEST(ReportUrl, PercentEncoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"Crash : Le jeu plante", "Crash%20%3A%20Le%20jeu%20plante"},
      {"é", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c/d?e+f%", "a%26b%3Dc%2Fd%3Fe%2Bf%25"},
      {"\n", "%0A"},
      {"", ""},
  };
  // Letters, digits and - . _ ~ stay as they are. Every other byte becomes %XX in upper-case hex,
  // so é, which is two UTF-8 bytes, becomes two escapes.
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
  // Pairs with an empty value are dropped.
  EXPECT_EQ(encode_query_pairs({{"a", "1 2"}, {"b", ""}, {"c", "x"}}), (std::vector<std::string>{"a=1%202", "c=x"}));
}

TEST(ReportUrl, FieldsInOrderAndEmptyOnesLeftOut) {
  const std::string base = "https://github.com/vexwold/VexwoldRecomp/issues/new?template=bug.yml&labels=bug&";
  BugReport r;
  r.kind = "Crash";
  r.date = "2025-03-14 15:30";
  // With no comment the title is the kind alone; with a comment it is "kind : comment". The fields
  // come in the order title, type, comment, location, version, game, date.
  EXPECT_EQ(bug_report_url(r, "Français"),
            base + "title=Crash&type=Crash&game=Fran%C3%A7ais&date=2025-03-14%2015%3A30");

  r.comment = "Le jeu plante";
  r.location = 12;
  r.version = "0.3.1";
  EXPECT_EQ(bug_report_url(r, "?"), base +
                                        "title=Crash%20%3A%20Le%20jeu%20plante&type=Crash&comment=Le%20jeu%20plante&"
                                        "location=12&version=0.3.1&game=%3F&date=2025-03-14%2015%3A30");
  r.location = 0;
  // location 0 is set, not absent, so it is still written.
  EXPECT_EQ(query_value(bug_report_url(r, "?"), "location"), "0");

  // No pair left: the fixed text still ends with "&".
  EXPECT_EQ(bug_report_url(BugReport{}, ""), base);
}

// Cuts count characters, not bytes: 61 and 1501 accented characters lose
// exactly their last one; 2000 give 1500 and 60.
TEST(ReportUrl, CommentAndTitleCutByCharacters) {
  // The comment is cut to 1500 characters. The title's comment part is cut to 60 characters, after
  // "Bug : ".
  for (const std::size_t n : {60u, 61u, 1500u, 1501u, 2000u}) {
    SCOPED_TRACE(n);
    BugReport r;
    r.kind = "Bug";
    r.comment = accented(n);
    const std::string url = bug_report_url(r, "Polski");
    EXPECT_EQ(query_value(url, "comment"), percent_encode(accented(std::min<std::size_t>(n, 1500))));
    EXPECT_EQ(query_value(url, "title"), percent_encode("Bug : " + accented(std::min<std::size_t>(n, 60))));
  }
  // cut_chars counts UTF-8 characters, so the four-byte emoji counts as one. A limit above the
  // length keeps everything, and 0 gives "".
  EXPECT_EQ(cut_chars("aé€😀b", 4), "aé€😀");
  EXPECT_EQ(cut_chars("aé€😀b", 2), "aé");
  EXPECT_EQ(cut_chars("abc", 10), "abc");
  EXPECT_EQ(cut_chars("abc", 0), "");
}

// The parameter is true to use the system zip and false for a PATH that holds only python3.
class ZipReport : public ::testing::TestWithParam<bool> {};

// With zip on PATH, and with only python3 (the fallback) on it.
TEST_P(ZipReport, ZipBesideTheFolderListsItsFiles) {
  const bool with_zip = GetParam();
  const fs::path root = fresh_dir(with_zip ? "zip_with" : "zip_python");
  const fs::path dir = make_report(root, "2025-03-14_153012", "Type: Crash\n");
  write_bytes(dir / "SAVEGM.98", save_bytes(1, 2));

  const char* old_path = std::getenv("PATH");
  // PATH is saved and restored before any assertion on the result, so a failing check cannot leave
  // the reduced PATH for later tests.
  const std::string saved = old_path ? old_path : "";
  const fs::path bin = root / "bin";
  if (with_zip) {
    ASSERT_NE(run("command -v zip"), "") << "zip is not installed";
  } else {
    // A PATH that holds python3 but no zip.
    fs::create_directories(bin);
    // The interpreter itself: a launcher shim would need more of PATH.
    const std::string py = run("python3 -c 'import sys; print(sys.executable)'");
    ASSERT_FALSE(py.empty());
    // The printed path ends in a newline, which is cut off. canonical resolves symlinks, so
    // bin/python3 points at the real interpreter file.
    fs::create_symlink(fs::canonical(py.substr(0, py.find('\n'))), bin / "python3");
    ::setenv("PATH", bin.c_str(), 1);
  }
  const auto r = zip_report(with_zip ? dir : dir / "");  // a trailing "/" names the same folder
  ::setenv("PATH", saved.c_str(), 1);

  ASSERT_FALSE(file_failed(r)) << file_error_text(r);
  // The archive is written next to the folder, as the folder's name plus ".zip".
  EXPECT_EQ(std::get<fs::path>(r), root / "2025-03-14_153012.zip");
  const std::string listing = run("unzip -l '" + (root / "2025-03-14_153012.zip").string() + "'");
  EXPECT_NE(listing.find("rapport.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("SAVEGM.98"), std::string::npos) << listing;
}

INSTANTIATE_TEST_SUITE_P(Programs, ZipReport, ::testing::Bool());

TEST(ZipReportErrors, FolderWithoutPlainNameOrZipFailure) {
  // A path whose last component is not a plain folder name (root, ".", "..", or empty) fails
  // before any zip is tried. The error carries the same message in other wordings through
  // said.words.
  for (const char* bad : {"/", "/tmp/..", ".", "./", "", "/tmp/../"}) {
    const auto r = zip_report(bad);
    ASSERT_TRUE(file_failed(r)) << bad;
    EXPECT_EQ(file_error_text(r), "dossier invalide / invalid folder") << bad;
    EXPECT_EQ(std::get<FileError>(r).said.words(4), "nieprawidłowy folder") << bad;
  }
  const fs::path root = fresh_dir("zip_missing");
  // A missing folder passes the name check, but zipping fails. The text then gives the path, " : "
  // and the reason.
  const auto r = zip_report(root / "no-such-report");
  ASSERT_TRUE(file_failed(r));
  // The reason follows: here the folder that is not there.
  EXPECT_EQ(file_error_text(r).rfind("zip : échec / failed (" + (root / "no-such-report").string() + " : ", 0), 0u)
      << file_error_text(r);
}

TEST(ReportReplay, CopiesTheSaveIntoSlot98) {
  const fs::path root = fresh_dir("replay");
  const fs::path rep = make_report(root, "2025-03-14_153012", "Type: Crash\n");
  write_bytes(rep / "SAVEGM.99", save_bytes(5, 6));
  const fs::path saves = root / "data" / "saves";
  // The saves folder did not exist before; the copy goes into SAVEGM.98 there, and the call
  // returns slot 98.
  const auto r = replay_report_save(saves, rep / "SAVEGM.99");
  ASSERT_FALSE(file_failed(r));
  EXPECT_EQ(std::get<std::uint32_t>(r), 98u);
  EXPECT_EQ(read_bytes(saves / "SAVEGM.98"), save_bytes(5, 6));

  // A missing source fails with an error that starts with its path, and the copy made earlier in
  // slot 98 is left untouched.
  const auto bad = replay_report_save(saves, rep / "SAVEGM.98");
  ASSERT_TRUE(file_failed(bad));
  EXPECT_TRUE(file_error_text(bad).starts_with((rep / "SAVEGM.98").string() + " : ")) << file_error_text(bad);
  EXPECT_EQ(read_bytes(saves / "SAVEGM.98"), save_bytes(5, 6));
}

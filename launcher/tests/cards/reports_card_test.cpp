// The bug reports card: which rows, texts and buttons it shows for each
// state and what each button asks for (tables of its view), then the card
// in the real left column, driven headless: replay, the two-step delete, and
// its layout in every language.
#include "reports_card.h"

#include <gtest/gtest.h>

#include "i18n.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "column_actions.h"
#include "disk_faults.h"
#include "plat_system.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// `n` characters, some of them two bytes long, so a cut by bytes shows.
std::string accented(std::size_t n) {
  static const char* const letters[] = {"é", "a", "ł", "ß", "z"};
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += letters[i % 5];
  return s;
}

ReportRow report(const std::string& name, bool save = true, std::optional<std::uint32_t> location = 12,
                 std::string comment = {}) {
  ReportRow r;
  r.folder = fs::path("/data/rapports") / name;
  r.date = "2025-03-14 15:30";
  r.kind = "Crash";
  r.comment = std::move(comment);
  if (save) r.save = r.folder / "SAVEGM.98";
  r.location = location;
  r.url = "https://example.org/new?title=" + name;
  return r;
}

std::string labels(const ReportRowView& row) {
  std::string out;
  for (const auto& b : row.buttons) out += (out.empty() ? "" : "|") + b.face.label;
  return out;
}

struct Case {
  std::string what;
  std::vector<ReportRow> rows;
  std::size_t pictures;  // picture slots handed beside the rows
  std::size_t more;
  std::optional<fs::path> pending;
  bool can_replay;
  // Expected: one entry per row shown (its buttons, right to left).
  std::vector<std::string> buttons;
  bool empty_text;
  std::optional<std::string> more_text;
};

ReportsCardView view_of(const Case& c, std::uint8_t lang = 0) {
  static std::vector<std::optional<TextureRef>> pictures;
  pictures.assign(c.pictures, std::nullopt);
  ReportsCardInputs in;
  in.lang = lang;
  in.rows = c.rows;
  in.pictures = pictures;
  in.more = c.more;
  in.pending_delete = c.pending;
  in.can_replay = c.can_replay;
  return reports_view(in);
}

}  // namespace

TEST(ReportsCard, RowsAndButtonsByState) {
  const std::string all = "Supprimer|Ouvrir|Signaler|Zip|Rejouer";
  const std::string no_replay = "Supprimer|Ouvrir|Signaler|Zip";
  std::vector<ReportRow> five;
  for (int i = 0; i < 5; ++i) five.push_back(report("r" + std::to_string(i)));

  const std::vector<Case> cases = {
      {"no report", {}, 0, 0, {}, true, {}, true, {}},
      {"eight reports: five rows and the count", five, 5, 3, {}, true, {all, all, all, all, all}, false,
       "+ 3 autres"},
      {"five reports: no count", five, 5, 0, {}, true, {all, all, all, all, all}, false, {}},
      {"a report without a save", {report("a", false)}, 1, 0, {}, true, {no_replay}, false, {}},
      {"a save while replay is not allowed", {report("a")}, 1, 0, {}, false, {no_replay}, false, {}},
      {"a pending delete turns only its own row", {report("a"), report("b"), report("c")}, 3, 0,
       fs::path("/data/rapports/b"), true, {all, "Annuler|Mettre à la corbeille", all}, false, {}},
      {"the pending folder is compared as a path", {report("a")}, 1, 0, fs::path("/data//rapports/a"), true,
       {"Annuler|Mettre à la corbeille"}, false, {}},
      {"rows without a picture slot are not drawn", {report("a"), report("b")}, 1, 0, {}, true, {all}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = view_of(c);
    EXPECT_EQ(v.title, "Rapports de bug");
    EXPECT_EQ(v.crash_label, "Rapport automatique si le jeu plante");
    EXPECT_EQ(v.empty.has_value(), c.empty_text);
    EXPECT_EQ(v.empty.value_or("Aucun rapport."), "Aucun rapport.");
    EXPECT_EQ(v.more, c.more_text);
    ASSERT_EQ(v.rows.size(), c.buttons.size());
    for (std::size_t i = 0; i < v.rows.size(); ++i) EXPECT_EQ(labels(v.rows[i]), c.buttons[i]) << i;
    EXPECT_EQ(v.open_folder, "Ouvrir le dossier des rapports");
    EXPECT_EQ(v.refresh, "Actualiser");
  }
}

TEST(ReportsCard, CountInEveryLanguage) {
  Case c{"", {report("a")}, 1, 3, {}, true, {}, false, {}};
  const char* expected[] = {"+ 3 autres", "+ 3 more", "+ 3 weitere", "+ 3 más", "+ 3 więcej"};
  for (std::uint8_t lang = 0; lang < 5; ++lang) EXPECT_EQ(view_of(c, lang).more, expected[lang]);
  // One further report: the word agrees.
  c = Case{"", {report("a")}, 1, 1, {}, true, {}, false, {}};
  const char* one[] = {"+ 1 autre", "+ 1 more", "+ 1 weiterer", "+ 1 más", "+ 1 więcej"};
  for (std::uint8_t lang = 0; lang < 5; ++lang) EXPECT_EQ(view_of(c, lang).more, one[lang]);
}

// Each button asks for its own row's folder, the form address and the save.
TEST(ReportsCard, ButtonsCarryTheirRow) {
  std::vector<ReportRow> rows = {report("a"), report("b")};
  std::vector<std::optional<TextureRef>> pictures(2);
  ReportsCardInputs in;
  in.rows = rows;
  in.pictures = pictures;
  in.can_replay = true;
  const auto v = reports_view(in);
  const auto& b = v.rows[1].buttons;
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(std::get<report_act::AskDelete>(b[0].action).folder, rows[1].folder);
  EXPECT_EQ(std::get<report_act::Open>(b[1].action).folder, rows[1].folder);
  EXPECT_EQ(std::get<report_act::Report>(b[2].action).folder, rows[1].folder);
  EXPECT_EQ(std::get<report_act::Report>(b[2].action).url, rows[1].url);
  EXPECT_EQ(std::get<report_act::Zip>(b[3].action).folder, rows[1].folder);
  EXPECT_EQ(std::get<report_act::Replay>(b[4].action).save, *rows[1].save);
  EXPECT_EQ(b[4].face.look, ButtonLook::Play);
  for (std::size_t i = 2; i < 5; ++i) EXPECT_FALSE(b[i].face.hover.empty()) << b[i].face.label;

  in.pending_delete = rows[0].folder;
  const auto p = reports_view(in).rows[0].buttons;
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<report_act::Cancel>(p[0].action));
  EXPECT_EQ(std::get<report_act::Delete>(p[1].action).folder, rows[0].folder);
  EXPECT_EQ(p[1].face.look, ButtonLook::Confirm);
}

TEST(ReportsCard, RowTexts) {
  struct T {
    std::string what;
    std::optional<std::uint32_t> location;
    std::string comment;
    std::string date_line;
    std::optional<std::string> comment_line;
  };
  const std::string sixty = accented(60);
  const std::vector<T> cases = {
      {"location after the date", 12, "", "2025-03-14 15:30 · lieu 12", std::nullopt},
      {"no location: the date alone", std::nullopt, "", "2025-03-14 15:30", std::nullopt},
      {"location 0 is still a location", 0u, "", "2025-03-14 15:30 · lieu 0", std::nullopt},
      {"exactly 60 characters whole", 12, sixty, "2025-03-14 15:30 · lieu 12", "« " + sixty + " »"},
      {"61 characters cut to 60", 12, sixty + "q", "2025-03-14 15:30 · lieu 12", "« " + sixty + "… »"},
      {"a long comment", 12, accented(500), "2025-03-14 15:30 · lieu 12", "« " + sixty + "… »"},
      {"marks kept as written", 12, "100% ##id %s", "2025-03-14 15:30 · lieu 12", "« 100% ##id %s »"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ReportRow> rows = {report("a", true, c.location, c.comment)};
    std::vector<std::optional<TextureRef>> pictures(1);
    ReportsCardInputs in;
    in.rows = rows;
    in.pictures = pictures;
    const auto v = reports_view(in);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].kind, "Crash");
    EXPECT_EQ(v.rows[0].date_line, c.date_line);
    EXPECT_EQ(v.rows[0].comment_line, c.comment_line);
  }
}

namespace {

// The window drawn headless with eight reports in a scratch
// configuration folder and a stand-in engine that records its arguments.
class ReportsCardUi : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = vxl_test::current_test_dir("main_card_reports");
    config_ = base_ / "config";
    root_ = base_ / "project";
    fs::create_directories(config_ / "rapports");
    fs::create_directories(root_ / "build");
    fs::create_directories(base_ / "cd");
    data_env_.emplace("CORVANE_DATA", config_.string());
    args_env_.emplace("VXR_ENGINE_ARGS", (base_ / "args.txt").string());
    const fs::path engine = root_ / "build" / "pellam";
    std::ofstream(engine) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VXR_ENGINE_ARGS\"\n";
    fs::permissions(engine, fs::perms::owner_all);

    app_ = test::make_test_app(root_);
    app_->setup.settings.check_updates = false;
    app_->setup.settings_saved = app_->setup.settings;
    app_->setup.shown = false;
    app_->setup.report.game_dir = base_ / "cd";
    app_->setup.report.build_dir = root_ / "build";
    app_->setup.report.done = app_->setup.report.built = app_->setup.report.engine_can_load_save = true;
    // Eight report folders as the engine writes them, each with its save;
    // the list is read as the window reads it, newest first.
    for (int i = 0; i < 8; ++i) {
      const fs::path folder = config_ / "rapports" / ("2025-03-1" + std::to_string(8 - i) + "_1530");
      fs::create_directories(folder);
      std::ofstream(folder / "rapport.txt")
          << "Type: Crash\n"
          << "Commentaire: "
          << (i == 1 ? "100% ##bloqué %s%n dans la cave, la porte ne s'ouvre plus quand on revient du puits"
                     : "(aucun)")
          << "\n"
          << (i % 2 ? "Lieu: 12\n" : "");
      std::ofstream(folder / "SAVEGM.98") << "save of report " << i;
    }
    app_->reports.list = list_reports();
    ASSERT_EQ(app_->reports.list.size(), 8u);
  }
  void TearDown() override {
    app_.reset();
    args_env_.reset();
    data_env_.reset();
    fs::remove_all(base_);
  }

  // Whole frames of the window, tall enough to show the column's last card.
  void frame() { d_.frame(*app_); }
  bool click(std::string_view label, std::size_t index = 0) { return d_.click(*app_, label, index); }

  fs::path base_, config_, root_;
  std::optional<vxl_test::ScopedEnv> data_env_, args_env_;
  std::unique_ptr<LauncherApp> app_;
  test::UiDriver d_{1000.0f, 2000.0f};
};

bool overlap(const ui::Control& a, const ui::Control& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

TEST_F(ReportsCardUi, ReplayCopiesTheReportSaveAsSlot98AndStartsTheEngineOnIt) {
  frame();
  EXPECT_EQ(d_.trace().count("Rejouer"), 5u);
  EXPECT_NE(d_.find("+ 3 autres"), nullptr);
  // The comment, cut, and shown with its marks as written.
  EXPECT_NE(d_.find("« 100% ##bloqué %s%n dans la cave, la porte ne s'ouvre plus qu… »"), nullptr);

  ASSERT_TRUE(click("Rejouer", 2));
  EXPECT_EQ(vxl_test::slurp(config_ / "saves" / "SAVEGM.98"), "save of report 2");
  EXPECT_TRUE(app_->game.running);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app_->game.running && std::chrono::steady_clock::now() < deadline) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(app_->game.running);
  EXPECT_TRUE(vxl_test::slurp(base_ / "args.txt").ends_with("--charger\n98\n")) << vxl_test::slurp(base_ / "args.txt");

  // While the game runs nothing can be replayed; the other buttons stay.
  app_->game.running = true;
  frame();
  EXPECT_EQ(d_.trace().count("Rejouer"), 0u);
  EXPECT_EQ(d_.trace().count("Signaler"), 5u) << d_.trace().text();
  app_->game.running = false;
}

TEST_F(ReportsCardUi, DeleteAsksOnItsOwnRowOnly) {
  frame();
  ASSERT_EQ(d_.trace().count("Supprimer"), 5u);
  ASSERT_TRUE(click("Supprimer", 2));
  EXPECT_EQ(app_->reports.pending_delete, app_->reports.list[2].folder);
  frame();
  EXPECT_EQ(d_.trace().count("Supprimer"), 4u);
  EXPECT_EQ(d_.trace().count("Rejouer"), 4u);
  ASSERT_EQ(d_.trace().count("Annuler"), 1u);
  ASSERT_EQ(d_.trace().count("Mettre à la corbeille"), 1u);
  // Between the second and the fourth row.
  const float y = d_.find("Annuler")->y0;
  EXPECT_GT(y, d_.find("Supprimer", 1)->y1);
  EXPECT_LT(y, d_.find("Supprimer", 2)->y0);

  ASSERT_TRUE(click("Annuler"));
  EXPECT_FALSE(app_->reports.pending_delete);
  frame();
  EXPECT_EQ(d_.trace().count("Supprimer"), 5u);
  EXPECT_TRUE(fs::is_directory(app_->reports.list[2].folder));
}

TEST_F(ReportsCardUi, NoTextUnderAButtonInAnyLanguage) {
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    for (float width : {1000.0f, 760.0f}) {
      SCOPED_TRACE(std::to_string(lang) + " at " + std::to_string(int(width)));
      d_.io().DisplaySize = ImVec2(width, 2000.0f);
      app_->setup.settings.lang = lang;
      frame();
      frame();
      const auto& controls = d_.trace().controls;
      // The card's inner left edge, where its title begins.
      const ui::Control* title = d_.find(tr(lang, "Rapports de bug", "Bug reports"));
      ASSERT_NE(title, nullptr);
      std::size_t buttons = 0;
      for (const auto& a : controls) {
        if (a.kind != "button") continue;
        ++buttons;
        EXPECT_LE(a.x1, width) << a.label;
        if (a.y0 > title->y0) {
          EXPECT_GE(a.x0, title->x0 - 0.5f) << a.label;
        }
        for (const auto& b : controls) EXPECT_FALSE(b.kind == "text" && overlap(a, b)) << a.label << " / " << b.label;
      }
      EXPECT_GE(buttons, 5u * 5u + 2u);
    }
  }
}

TEST_F(ReportsCardUi, TheCrashReportBoxTogglesTheGameSetting) {
  frame();
  const bool before = app_->setup.game_settings.crash_report;
  ASSERT_TRUE(click("Rapport automatique si le jeu plante"));
  EXPECT_EQ(app_->setup.game_settings.crash_report, !before);
  EXPECT_EQ(d_.find("Rapport automatique si le jeu plante")->active, !before);
  ASSERT_TRUE(click("Rapport automatique si le jeu plante"));
  EXPECT_EQ(app_->setup.game_settings.crash_report, before);
}

// A result line that appears or changes below the visible part of the page
// comes into view, once: at 1000 x 840 the reports card's line lies below
// the page. The player's own scrolling is left alone until the line changes
// again.
TEST_F(ReportsCardUi, TheResultLineComesIntoViewWhenItChanges) {
  for (int i = 5; i < 8; ++i) fs::remove_all(app_->reports.list[std::size_t(i)].folder);
  app_->reports.list = list_reports();
  ASSERT_EQ(app_->reports.list.size(), 5u);
  // The zip is made by a stand-in that waits for the test's go (or gives up
  // after a minute), and the folder is opened by one that does nothing.
  const fs::path bin = base_ / "bin";
  const fs::path go = base_ / "go";
  fs::create_directories(bin);
  std::ofstream(bin / "zip") << "#!/bin/sh\ni=0\nwhile [ ! -e '" << go.string()
                             << "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n: > \"$3\"\n";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 0\n";
  for (const char* name : {"zip", "xdg-open"}) fs::permissions(bin / name, fs::perms::owner_all);
  const vxl_test::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  struct Go {
    fs::path file;
    ~Go() { std::ofstream{file}; }
  } release{go};
  d_.io().DisplaySize = ImVec2(1000.0f, 840.0f);
  frame();
  frame();

  const auto page = [&] { return *d_.visible_area("##main_scroll"); };
  const auto in_view = [&](std::string_view text) {
    const ui::Control* line = d_.find(text);
    if (!line) return ::testing::AssertionFailure() << "not drawn: " << text;
    if (line->y0 >= page().Min.y && line->y1 <= page().Max.y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << " at y " << line->y0 << "-" << line->y1
                                         << ", the page shows y " << page().Min.y << "-" << page().Max.y;
  };
  const auto wheel = [&](float notches) {
    d_.io().MousePos = ImVec2(300.0f, page().Min.y + 20.0f);
    d_.io().MouseWheel = notches;
    frame();
    d_.io().MouseWheel = 0.0f;
    frame();
  };
  // The player scrolls down until the first report's buttons show.
  ASSERT_TRUE(d_.visible_area("##main_scroll"));
  for (int i = 0; i < 40 && d_.find("Zip") && d_.find("Zip")->y1 > page().Max.y; ++i) wheel(-1.0f);
  ASSERT_TRUE(d_.find("Zip"));
  ASSERT_LE(d_.find("Zip")->y1, page().Max.y);

  ASSERT_TRUE(click("Zip"));
  frame();
  frame();
  EXPECT_TRUE(in_view("Création du zip…"));

  // Scrolled back up by the player, the line stays out of view...
  wheel(20.0f);
  frame();
  EXPECT_FALSE(in_view("Création du zip…"));

  // ...until it changes: the zip made, it shows again.
  std::ofstream{go};
  const std::string made = "Zip créé : " + app_->reports.list[0].folder.filename().string() + ".zip";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!d_.find(made) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
  }
  frame();
  EXPECT_TRUE(in_view(made));
}

// A zip made whose folder cannot be opened (no xdg-open): the zip's line and
// the folder's line are drawn apart, one under the other, both in view; the
// first is the success it is.
TEST_F(ReportsCardUi, AZipMadeAndItsFolderNotOpenedAreTwoLines) {
  const fs::path bin = base_ / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "zip") << "#!/bin/sh\n: > \"$3\"\n";
  fs::permissions(bin / "zip", fs::perms::owner_all);
  // Nothing else on the PATH: no opener.
  const vxl_test::ScopedEnv path("PATH", bin.string());
  d_.io().DisplaySize = ImVec2(1000.0f, 840.0f);
  frame();
  frame();
  const fs::path folder = app_->reports.list[0].folder;
  const std::string made = "Zip créé : " + folder.string() + ".zip";
  const std::string not_opened =
      "Impossible d'ouvrir le dossier : " + folder.parent_path().string() + " (xdg-open n'est pas installé).";
  carry_out_report_action(*app_, report_act::Zip{folder});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!d_.find(made) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
  }
  frame();
  const ui::Control* zip_line = d_.find(made);
  const ui::Control* folder_line = d_.find(not_opened);
  ASSERT_NE(zip_line, nullptr);
  ASSERT_NE(folder_line, nullptr);
  EXPECT_GE(folder_line->y0, zip_line->y1);
  const auto shown = shown_line(app_->reports.status, app_->lang());
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->first);
  const ImRect page = *d_.visible_area("##main_scroll");
  EXPECT_GE(zip_line->y0, page.Min.y);
  EXPECT_LE(folder_line->y1, page.Max.y);
}

// "Zip" on a report whose disk is full, with the real zip (and Python after
// it) on a real 64 KiB disk: the German and the Polish window tell the
// programs' reason in their language, not zip's English summary.
TEST_F(ReportsCardUi, ARealFullDiskIsToldInThePlayersLanguage) {
  if (!in_path("zip") || !in_path("python3")) GTEST_SKIP() << "zip or python3 is not installed";
  vxl_test::ScopedTmpfs disk(config_ / "rapports", "size=64k");
  VXL_SKIP_UNLESS_MOUNTED(disk);
  // One report on that disk, whose save does not shrink in a zip: the
  // archive cannot fit beside it.
  const fs::path folder = disk.dir() / "2025-03-18_1530";
  fs::create_directories(folder);
  std::ofstream(folder / "rapport.txt") << "Type: Crash\nLieu: 12\n";
  std::string noise(40 * 1024, '\0');
  std::uint32_t x = 2025;
  for (char& ch : noise) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  std::ofstream(folder / "SAVEGM.98", std::ios::binary) << noise;
  app_->reports.list = list_reports();
  ASSERT_EQ(app_->reports.list.size(), 1u);

  const struct {
    std::uint8_t lang;
    const char* line;
  } cases[] = {
      {2,
       "ZIP nicht erstellt: zip: kein Speicherplatz mehr auf dem Datenträger · python3: kein Speicherplatz mehr auf "
       "dem Datenträger"},
      {4, "Nie utworzono pliku zip: zip: brak miejsca na dysku · python3: brak miejsca na dysku"},
  };
  for (const auto& c : cases) {
    app_->setup.settings.lang = c.lang;
    carry_out_report_action(*app_, report_act::Zip{folder});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto failed = [&] {
      const auto shown = shown_line(app_->reports.status, app_->lang());
      return shown && !shown->first;
    };
    while (!failed() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    frame();
    EXPECT_NE(d_.find(c.line), nullptr) << shown_line(app_->reports.status, app_->lang())->second;
  }
  // The log keeps what the real zip wrote.
  EXPECT_NE(std::find(app_->log.begin(), app_->log.end(), "zip : zip I/O error: No space left on device"),
            app_->log.end());
}

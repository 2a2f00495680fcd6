// Every reader of the data, mods and game folders takes a FIFO, a link to a
// device and a file past its format's cap for an unreadable file: the window
// never waits on a FIFO's writer nor reads a device without end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fifo_probe.h"
#include "mods.h"
#include "plat_file.h"
#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "saves_fixtures.h"
#include "scratch_files.h"
#include "settings.h"
#include "settings_game.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using vxl_test::f12_save_bytes;
using vxl_test::save_bytes;

std::string bytes_text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// One reader: the file it reads (under a scratch root), a content it reads
// as present, the format's cap (0 when only a few bytes at fixed places are
// read, so size does not matter), what it makes of the present file and of
// an unreadable one, and the reading itself, summed up as a text; and what
// it makes of a FIFO or a link at the name, when that differs from an
// unreadable file (a save that is not a regular file is not listed at all).
struct Reader {
  const char* file;
  std::string present;
  std::size_t cap;
  std::string when_present;
  std::string when_unreadable;
  std::function<std::string(const fs::path& root)> read;
  std::optional<std::string> when_not_a_file{};

  const std::string& not_a_file() const { return when_not_a_file ? *when_not_a_file : when_unreadable; }
};

std::vector<Reader> readers() {
  std::vector<std::uint8_t> index = {5, 0, 0, 0, 3, 0, 0, 0, 7, 0};
  return {
      {"rapports/2025-01-01_120000/rapport.txt", "Type: Crash\n", vxl::kSmallFileCap, "1 Crash", "0",
       [](const fs::path& root) {
         const auto list = vxl::list_reports_in(root / "rapports");
         return std::to_string(list.size()) + (list.empty() ? "" : " " + list[0].kind);
       }},
      {"launcher.ini", "lang=de\n", vxl::kSmallFileCap, "2", "0",
       [](const fs::path& root) {
         vxl_test::ScopedEnv data("CORVANE_DATA", root.string());
         return std::to_string(vxl::load_settings().lang);
       }},
      {"settings.ini", "[display]\nfullscreen=1\n", vxl::kSmallFileCap, "1", "0",
       [](const fs::path& root) {
         return std::to_string(vxl::load_game_settings_from(root / "settings.ini", false).fullscreen);
       }},
      {"mods/m/mod.ini", "[mod]\nname=Zed\n", vxl::kSmallFileCap, "Zed", "m",
       [](const fs::path& root) { return vxl::read_mod(root / "mods" / "m").name; }},
      {"saves/NOFILES.DTA", bytes_text(index), vxl::kSmallFileCap, "3", "0",
       [](const fs::path& root) { return std::to_string(vxl::scan_saves(root / "saves").current); }},
      // The index read before an import keeps its other bytes (here byte 8);
      // an unreadable one is made afresh.
      {"saves/NOFILES.DTA", bytes_text(index), vxl::kSmallFileCap, "7", "1",
       [](const fs::path& root) {
         vxl_test::write_bytes(root / "import.sav", save_bytes(4, 9));
         if (file_failed(vxl::import_save(root / "saves", root / "import.sav"))) return std::string("failed");
         const auto after = vxl_test::read_bytes(root / "saves" / "NOFILES.DTA");
         return after && after->size() > 8 ? std::to_string((*after)[8]) : std::string("none");
       }},
      // A save that cannot be read is listed with location 0; a FIFO or a
      // link at a save's name is no save.
      {"saves/SAVEGM.01", bytes_text(save_bytes(1, 12)), 0, "1:12", "1:0",
       [](const fs::path& root) {
         std::string out;
         for (const auto& s : vxl::scan_saves(root / "saves").saves)
           out += std::to_string(s.slot) + ":" + std::to_string(s.location);
         return out;
       },
       ""},
      {"parties/partie-1.sav", bytes_text(f12_save_bytes(1, 12)), 0, "picture", "none",
       [](const fs::path& root) {
         return vxl::save_thumbnail_rgba(root / "parties" / "partie-1.sav") ? "picture" : "none";
       }},
      {"parties/partie-1.sav", bytes_text(f12_save_bytes(1, 12)), 0, "exported", "failed",
       [](const fs::path& root) {
         return file_failed(vxl::export_save_state(root / "parties" / "partie-1.sav", root / "SAVEGM.97"))
                    ? "failed"
                    : "exported";
       }},
      {"game/PELLAM.EXE", "pellam", vxl::kGameExeCap, "digest", "no digest",
       [](const fs::path& root) {
         const auto check = vxl::check_game_version(root / "game", vxr::KnownDigests{});
         const auto* unknown = std::get_if<vxl::VersionUnknown>(&check);
         return unknown && unknown->digest.empty() ? "no digest" : "digest";
       }},
  };
}

enum class Hostile { Fifo, DeviceLink, Oversize };

// A scratch root holding the reader's file: its present content, or in the
// hostile form asked for.
fs::path setup(const Reader& r, std::size_t row, std::optional<Hostile> hostile) {
  const fs::path root = vxl_test::scratch_dir("outside_files", "row" + std::to_string(row));
  const fs::path file = root / r.file;
  fs::create_directories(file.parent_path());
  if (hostile == Hostile::Fifo) {
    EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
  } else if (hostile == Hostile::DeviceLink) {
    fs::create_symlink("/dev/zero", file);
  } else {
    vxl_test::write_text(file, r.present);
    // Zeros past the content change nothing any of these formats reads, and
    // the file stays sparse.
    if (hostile == Hostile::Oversize) fs::resize_file(file, r.cap + 1);
  }
  return root;
}

// Runs `check` on each reader row with its index, the row's file named in
// any failure.
void each_reader(const std::function<void(const Reader&, std::size_t)>& check) {
  const auto rows = readers();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].file);
    check(rows[i], i);
  }
}

TEST(OutsideFiles, EachReaderReadsItsPresentFile) {
  each_reader([](const Reader& r, std::size_t i) { EXPECT_EQ(r.read(setup(r, i, std::nullopt)), r.when_present); });
}

TEST(OutsideFiles, FifoIsNeverOpenedAndReadsAsUnreadable) {
  each_reader([](const Reader& r, std::size_t i) {
    const fs::path root = setup(r, i, Hostile::Fifo);
    std::string got;
    EXPECT_FALSE(vxl_test::opens_fifo(root / r.file, [&] { got = r.read(root); }));
    EXPECT_EQ(got, r.not_a_file());
  });
}

TEST(OutsideFiles, LinkToDeviceReadsAsUnreadable) {
  each_reader([](const Reader& r, std::size_t i) {
    EXPECT_EQ(r.read(setup(r, i, Hostile::DeviceLink)), r.not_a_file());
  });
}

TEST(OutsideFiles, FilePastItsCapReadsAsUnreadable) {
  each_reader([](const Reader& r, std::size_t i) {
    if (r.cap != 0) {
      EXPECT_EQ(r.read(setup(r, i, Hostile::Oversize)), r.when_unreadable);
    }
  });
}

}  // namespace

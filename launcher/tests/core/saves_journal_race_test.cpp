// A recovery raced across the saves folder's edge: while a restore cut
// short is taken back, another thread swaps one of its hidden folders for a
// link to a folder outside and back, again and again. Nothing may cross the
// edge: the outside files stay as they are and no save lands outside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "plat_record.h"
#include "saves.h"
#include "saves_fixtures.h"

namespace {

namespace fs = std::filesystem;
using vxl_test::read_bytes;
using vxl_test::save_bytes;
using vxl_test::write_bytes;
using vxl_test::write_text;

// Each file of a folder (links not followed) with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const auto bytes = read_bytes(e.path());
    out[e.path().filename().string()] =
        e.is_symlink() ? "link" : bytes ? std::string(bytes->begin(), bytes->end()) : "<unreadable>";
  }
  return out;
}

// A record sealed as the writer seals it.
std::string seal(const std::string& body) { return vxl::seal_record("vexwold saves change 2", body); }

}  // namespace

TEST(SavesJournalRace, AHiddenFolderSwappedForALinkNeverTakesARecoveryOutside) {
  const fs::path base = vxl_test::memory_scratch("vxl_journal_race", "swap");
  const fs::path saves = base / "saves", outside = base / "outside";
  fs::create_directories(outside);
  for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA", "keep"}) write_text(outside / n, std::string("outside ") + n);
  const auto outside_files = files_of(outside);
  const long dead = vxl_test::dead_pid();

  constexpr int kRounds = 3000;
  std::atomic<bool> racing{false}, idle{true}, done{false};
  std::atomic<int> round_no{0};
  std::atomic<long> swaps{0};
  // The swapper: while a round runs, the round's hidden folder for its
  // own name in the saves folder becomes a link to `outside`, then itself
  // again; between rounds it leaves the real folder in place.
  std::thread swapper([&] {
    while (!done) {
      if (!racing) {
        idle = true;
        std::this_thread::yield();
        continue;
      }
      idle = false;
      const int r = round_no;
      const fs::path hidden = saves / (".avant-restauration.tmp-" + std::to_string(dead) + "-" + std::to_string(r));
      const fs::path parked = saves / "parked";
      while (racing) {
        if (::rename(hidden.c_str(), parked.c_str()) != 0) continue;
        ::symlink(outside.c_str(), hidden.c_str());
        ++swaps;
        ::unlink(hidden.c_str());
        ::rename(parked.c_str(), hidden.c_str());
      }
    }
  });

  const std::vector<std::uint8_t> index = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0};
  int crossed = 0, lost = 0;
  for (int r = 0; r < kRounds; ++r) {
    // A restore of saves 1 and 2 and the index, cut after its first step:
    // save 1 is in the hidden folder of the saves it replaces.
    std::error_code ec;
    fs::remove_all(saves, ec);
    fs::create_directories(saves);
    const std::string out = ".avant-restauration.tmp-" + std::to_string(dead) + "-" + std::to_string(r);
    const std::string in = ".restauration.tmp-" + std::to_string(dead) + "-" + std::to_string(r);
    fs::create_directory(saves / out);
    fs::create_directory(saves / in);
    write_bytes(saves / out / "SAVEGM.01", save_bytes(1, 11));
    write_bytes(saves / "SAVEGM.02", save_bytes(2, 22));
    write_bytes(saves / "NOFILES.DTA", index);
    for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"}) write_text(saves / in / n, "restored");
    std::string steps;
    for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"})
      steps += "move " + std::string(n) + "\t" + out + "/" + n + "\n";
    for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"})
      steps += "move " + in + "/" + n + "\t" + n + "\n";
    write_text(saves / ".saves-journal", seal(steps + "end\n"));

    round_no = r;
    racing = true;
    const vxl::SaveFolderInfo info = vxl::scan_saves(saves);
    racing = false;
    while (!idle) std::this_thread::yield();
    // Put the real folder back if the swapper was stopped mid-swap.
    if (fs::is_symlink(fs::symlink_status(saves / out))) fs::remove(saves / out);
    if (fs::exists(saves / "parked")) fs::rename(saves / "parked", saves / out);

    const bool outside_kept = files_of(outside) == outside_files;
    crossed += !outside_kept;
    // Save 1 is back in place, or still in its hidden folder with the
    // record set aside; never anywhere else.
    const bool save1_home = read_bytes(saves / "SAVEGM.01") == save_bytes(1, 11) ||
                            (info.record_set_aside && read_bytes(saves / out / "SAVEGM.01") == save_bytes(1, 11));
    lost += !save1_home || read_bytes(saves / "SAVEGM.02") != save_bytes(2, 22);
    if (!outside_kept) {
      // Put the outside back for the next rounds.
      fs::remove_all(outside, ec);
      fs::create_directories(outside);
      for (const auto& [n, text] : outside_files) write_text(outside / n, text);
    }
  }
  done = true;
  swapper.join();
  std::printf("%d of %d recoveries crossed the edge, %d lost or moved a save (%ld swaps)\n", crossed, kRounds, lost,
              swaps.load());
  EXPECT_EQ(crossed, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_GT(swaps.load(), 0);
}

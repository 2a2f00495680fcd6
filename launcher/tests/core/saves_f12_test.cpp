/*
 * Tests the F12 save files: listing a folder's valid files newest first, finding each version's
 * folder, copying a file's game state into a SAVEGM slot, and turning its picture into RGBA
 * pixels. A helper builds a whole file: a 64-byte header, 2000 bytes of state, a 768-byte palette
 * and 320×200 palette indices, 66832 bytes in all. Listing checks every header field and the exact
 * size, while export and thumbnail check the size only. One test points CORVANE_DATA at a scratch
 * folder and clears it afterwards so later tests do not see it.
 */
#include "saves_f12.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "saves_fixtures.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

// The defaults make a file that the listing accepts; each listing case changes one field through a
// designated initializer, and the stamp is signed.
struct Header {
  const char* magic = "VXRSAVE1";
  std::uint32_t header_size = 64;
  std::uint32_t location = 5;
  std::int64_t stamp = 100;
  std::uint32_t state_size = 2000;
  std::uint32_t width = 320;
  std::uint32_t height = 200;
};

// The header holds the magic at 0, then header_size, location, the 8-byte stamp, state_size, width
// and height from offset 8; the state sits at 64–2063, the palette at 2064–2831 and the pixels at
// 2832, and 2832 + 64000 = 66832. The buffer is filled at full length first and then resized, so
// 66831 drops the last pixel and 66833 adds a zero byte.
std::vector<std::uint8_t> f12_bytes(const Header& h, std::size_t size = 66832) {
  std::vector<std::uint8_t> b(std::max<std::size_t>(size, 2832 + 64000));
  std::memcpy(b.data(), h.magic, 8);
  put_u32(b, 8, h.header_size);
  put_u32(b, 12, h.location);
  // The stamp is written low byte first; going through uint64 stores a negative value such as -5
  // as its two's-complement bytes.
  for (int i = 0; i < 8; ++i) b[16 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(h.stamp) >> (8 * i));
  put_u32(b, 24, h.state_size);
  put_u32(b, 28, h.width);
  put_u32(b, 32, h.height);
  for (std::size_t i = 0; i < 2000; ++i) b[64 + i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (std::size_t i = 0; i < 256; ++i) {
    b[2064 + 3 * i] = static_cast<std::uint8_t>(i);
    b[2064 + 3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    b[2064 + 3 * i + 2] = static_cast<std::uint8_t>(i * 3);
  }
  for (std::size_t y = 0; y < 200; ++y)
    for (std::size_t x = 0; x < 320; ++x) b[2832 + y * 320 + x] = static_cast<std::uint8_t>(x + 2 * y);
  b.resize(size);
  return b;
}

// Bytes 64 to 2063, the 2000 state bytes that an export must write out.
std::vector<std::uint8_t> state_of(const std::vector<std::uint8_t>& file) {
  return {file.begin() + 64, file.begin() + 2064};
}

std::vector<std::string> listed_names(const std::vector<F12SaveEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.path.filename().string());
  return names;
}

}  // namespace

TEST(F12Saves, ListsValidFilesNewestFirst) {
  const fs::path dir = fresh_dir("f12_list");
  struct File {
    const char* name;
    Header h;
    std::size_t size = 66832;
  };
  // Only a, b, "partie-.sav" (empty middle), new and neg (negative stamp) pass; size off by one,
  // other case, a longer suffix, bad magic, header, state or image sizes, and locations 0 or 99
  // are rejected, while 1 and 98 pass.
  const File files[] = {
      {"partie-a.sav", {.stamp = 100}},
      {"partie-b.sav", {.location = 98, .stamp = 100}},  // same stamp: b before a
      {"partie-.sav", {.stamp = 50}},
      {"partie-new.sav", {.location = 1, .stamp = 200}},
      {"partie-neg.sav", {.stamp = -5}},
      {"partie-short.sav", {}, 66831},
      {"partie-long.sav", {}, 66833},
      {"Partie-1.sav", {}},
      {"partie-1.SAV", {}},
      {"partie-1.sav.bak", {}},
      {"partie-magic.sav", {.magic = "VXRSAVE2"}},
      {"partie-hdr.sav", {.header_size = 65}},
      {"partie-state.sav", {.state_size = 2001}},
      {"partie-w.sav", {.width = 321}},
      {"partie-h.sav", {.height = 199}},
      {"partie-loc0.sav", {.location = 0}},
      {"partie-loc99.sav", {.location = 99}},
  };
  for (const auto& f : files) write_bytes(dir / f.name, f12_bytes(f.h, f.size));
  // A folder with a save's name is not listed, and the "en" subfolder is not searched.
  fs::create_directories(dir / "partie-dir.sav");
  // A FIFO with a save's name is passed over without waiting for a writer.
  ASSERT_EQ(::mkfifo((dir / "partie-fifo.sav").c_str(), 0600), 0);
  fs::create_directories(dir / "en");
  write_bytes(dir / "en" / "partie-en.sav", f12_bytes({}));

  const auto list = list_f12_saves_in(dir);
  // Newest stamp first; equal stamps put partie-b before partie-a.
  EXPECT_EQ(listed_names(list),
            (std::vector<std::string>{"partie-new.sav", "partie-b.sav", "partie-a.sav", "partie-.sav", "partie-neg.sav"}));
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].stamp, 200);
  EXPECT_EQ(list[0].location, 1u);
  EXPECT_EQ(list[1].location, 98u);
  EXPECT_EQ(list[4].stamp, -5);
  EXPECT_EQ(list[0].path, dir / "partie-new.sav");
  EXPECT_TRUE(list_f12_saves_in(dir / "missing").empty());
}

TEST(F12Saves, EachVersionHasItsOwnFolder) {
  // French uses the parties folder itself and other codes use a subfolder named after the code;
  // with no data folder there is no path.
  EXPECT_EQ(f12_saves_dir_in(fs::path("/cfg"), "fr"), fs::path("/cfg/parties"));
  EXPECT_EQ(f12_saves_dir_in(fs::path("/cfg"), "en"), fs::path("/cfg/parties/en"));
  EXPECT_EQ(f12_saves_dir_in(fs::path("/cfg"), "pl"), fs::path("/cfg/parties/pl"));
  EXPECT_EQ(f12_saves_dir_in(std::nullopt, "fr"), std::nullopt);

  const fs::path cfg = fresh_dir("f12_config");
  fs::create_directories(cfg / "parties" / "en");
  write_bytes(cfg / "parties" / "partie-fr.sav", f12_bytes({}));
  write_bytes(cfg / "parties" / "en" / "partie-en.sav", f12_bytes({}));
  ::setenv("CORVANE_DATA", cfg.c_str(), 1);
  EXPECT_EQ(listed_names(list_f12_saves("fr")), std::vector<std::string>{"partie-fr.sav"});
  EXPECT_EQ(listed_names(list_f12_saves("en")), std::vector<std::string>{"partie-en.sav"});
  EXPECT_TRUE(list_f12_saves("de").empty());
  // A version without a folder lists nothing, and listing it does not create the folder.
  EXPECT_FALSE(fs::exists(cfg / "parties" / "de"));  // listing creates nothing
  ::unsetenv("CORVANE_DATA");
}

// The export and the thumbnail look at the size only, not the header.
TEST(F12Saves, ExportWritesTheGameStateOnlyFromAWholeFile) {
  const fs::path dir = fresh_dir("f12_export");
  // A foreign magic still exports, because only the size is checked.
  const auto foreign = f12_bytes({.magic = "NOTMINE!"});
  write_bytes(dir / "partie-x.sav", foreign);
  ASSERT_FALSE(file_failed(export_save_state(dir / "partie-x.sav", dir / "SAVEGM.97")));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), state_of(foreign));

  // A bad or missing source leaves the slot as it was.
  write_bytes(dir / "small.sav", std::vector<std::uint8_t>(1000, 1));
  // A 1000-byte source fails with a French/English text and a German variant, and the slot keeps
  // the bytes of the earlier export.
  auto r = export_save_state(dir / "small.sav", dir / "SAVEGM.97");
  ASSERT_TRUE(file_failed(r));
  EXPECT_EQ(file_error_text(r), "fichier de partie invalide / invalid save file");
  EXPECT_EQ(std::get<FileError>(r).said.words(2), "ungültige Spielstanddatei");
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), state_of(foreign));
  // A failed export to a slot that did not exist yet leaves no file behind.
  EXPECT_TRUE(file_failed(export_save_state(dir / "small.sav", dir / "fresh.97")));
  EXPECT_FALSE(fs::exists(dir / "fresh.97"));
  EXPECT_TRUE(file_failed(export_save_state(dir / "missing.sav", dir / "SAVEGM.97")));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), state_of(foreign));

  // Into slot 97 of a saves folder that does not exist yet.
  const fs::path saves = dir / "new" / "saves";
  // Creates the missing saves folder, writes slot 97 and returns 97; a failure's text starts with
  // the source path and " : ".
  auto played = play_f12_save(saves, dir / "partie-x.sav");
  ASSERT_FALSE(file_failed(played));
  EXPECT_EQ(std::get<std::uint32_t>(played), 97u);
  EXPECT_EQ(read_bytes(saves / "SAVEGM.97"), state_of(foreign));
  played = play_f12_save(saves, dir / "small.sav");
  ASSERT_TRUE(file_failed(played));
  EXPECT_EQ(file_error_text(played), (dir / "small.sav").string() + " : fichier de partie invalide / invalid save file");
}

TEST(F12Saves, ThumbnailMapsPaletteIndices) {
  const fs::path dir = fresh_dir("f12_thumb");
  // A foreign magic is accepted here as well; each pixel's index goes through the palette, giving
  // red = index, green = 255 − index, blue = index × 3 and alpha 255.
  write_bytes(dir / "partie-x.sav", f12_bytes({.magic = "NOTMINE!"}));
  const auto img = save_thumbnail_rgba(dir / "partie-x.sav");
  ASSERT_TRUE(img.has_value());
  ASSERT_EQ(img->width, 320u);
  ASSERT_EQ(img->height, 200u);
  ASSERT_EQ(img->pixels.size(), 320u * 200u * 4u);
  struct Px {
    std::size_t x, y;
  };
  for (const Px p : {Px{0, 0}, Px{319, 0}, Px{0, 199}, Px{319, 199}, Px{100, 50}}) {
    // The index wraps at 256: at (319,199), 319 + 398 = 717 becomes 205, and at (100,50) index 200
    // gives (200, 55, 88, 255).
    const std::uint8_t index = static_cast<std::uint8_t>(p.x + 2 * p.y);
    const std::uint8_t* px = &img->pixels[(p.y * 320 + p.x) * 4];
    EXPECT_EQ(px[0], index) << p.x << "," << p.y;
    EXPECT_EQ(px[1], static_cast<std::uint8_t>(255 - index));
    EXPECT_EQ(px[2], static_cast<std::uint8_t>(index * 3));
    EXPECT_EQ(px[3], 255);
  }
  // One byte short, or no file at all, gives no image.
  write_bytes(dir / "short.sav", f12_bytes({}, 66831));
  EXPECT_FALSE(save_thumbnail_rgba(dir / "short.sav").has_value());
  EXPECT_FALSE(save_thumbnail_rgba(dir / "missing.sav").has_value());
}

// Import of the game copy from folders, ISO images and zip archives, made by
// the real tools where they can make them and by hand where they won't.
#include "copie.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <tuple>

#include "copie_test_util.h"
#include "scratch_files.h"

using namespace copie_test;
using vxl::ImportError;

namespace {

// Collects each progress call as a name and fraction; fn returns a lambda that captures this, so
// the Calls object must stay alive while the import it is given runs.
struct Calls {
  std::vector<std::pair<std::string, float>> seen;
  vxl::CopyProgress fn() {
    return [this](const std::string& n, float f) { seen.emplace_back(n, f); };
  }
};

// When no Calls is passed, progress goes to a local one that lives until import_game_copy returns
// and is then dropped, so tests that ignore progress need not set one up.
std::optional<ImportError> import(const fs::path& src, const fs::path& dst, Calls* calls = nullptr) {
  Calls local;
  return vxl::import_game_copy(src, dst, (calls ? calls : &local)->fn());
}

// Each test works in its own directory from current_test_dir("copie"), starts with a game tree
// from make_game under root/game, and TearDown deletes the whole root, including outputs and
// images.
class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    root = vxl_test::current_test_dir("copie");
    game = root / "game";
    make_game(game);
  }
  void TearDown() override { fs::remove_all(root); }

  // The image is written into root rather than into dir, so for make_iso(game) it lands beside the
  // tree and not inside what xorriso is packing; a failed xorriso run is recorded but the path is
  // still returned.
  fs::path make_iso(const fs::path& dir, const std::string& name = "cd.iso") {
    fs::path iso = root / name;
    EXPECT_EQ(run({"xorriso", "-as", "mkisofs", "-o", iso.string(), "-V", "PELLAM", dir.string()}), 0);
    return iso;
  }

  fs::path root, game;
};

// Places of one directory record in an image, found by its on-disc name.
std::size_t find_record(const std::string& img, const std::string& disc_name) {
  // An ISO 9660 directory record keeps its length in byte 0, its name length in byte 32 and its
  // name from byte 33, so a match at pos counts only if pos-1 holds the name length and pos-33 a
  // record length that fits it; for "SUB", img[pos-1] must be 3 and img[pos-33] at least 36.
  std::size_t pos = 0;
  while ((pos = img.find(disc_name, pos)) != std::string::npos) {
    if (pos >= 33 && static_cast<unsigned char>(img[pos - 1]) == disc_name.size() &&
        static_cast<unsigned char>(img[pos - 33]) >= 33 + disc_name.size())
      return pos - 33;
    ++pos;
  }
  // Returning 0 after the failure lets the calling test go on, with this failure already recorded.
  ADD_FAILURE() << "no record " << disc_name;
  return 0;
}

// ISO 9660 stores such numbers twice, little-endian then big-endian, so byte i goes to at+i and
// at+7-i; v = 0x12345678 gives 78 56 34 12 12 34 56 78.
void set_both_endian(std::string& img, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    img[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    img[at + 7 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// Reads only the little-endian half, high byte first: bytes 20 00 00 00 give 32.
std::uint32_t le32(const std::string& img, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(img[at + i]);
  return v;
}

// The same image in raw 2352-byte sectors with the user data at `offset`.
std::string to_raw_sectors(const std::string& iso, std::size_t offset) {
  // Each 2048-byte block is placed at offset in a 2352-byte sector whose remaining bytes are 0x55
  // filler, so the importer has to work out the layout rather than skip zeros; min covers a final
  // block shorter than 2048.
  std::string out;
  for (std::size_t s = 0; s < iso.size(); s += 2048) {
    std::string sector(2352, '\x55');
    std::memcpy(sector.data() + offset, iso.data() + s, std::min<std::size_t>(2048, iso.size() - s));
    out += sector;
  }
  return out;
}

}  // namespace

// Only exact dot names are refused, so "..." is safe, while an empty name or any '/', ':', '\\' or
// NUL is not; the NUL case is built with an explicit length of 3, otherwise the string would end
// at "g".
TEST(SafeName, Table) {
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {{"PELLAM.EXE", true}, {"a b", true}, {"...", true}, {"", false}, {".", false}, {"..", false},
               {"a/b", false},       {"c:d", false}, {"e\\f", false}, {std::string("g\0h", 3), false}};
  for (const auto& c : cases) EXPECT_EQ(vxl::safe_name(c.name), c.safe) << c.name;
}

TEST(IsoRecord, NamesAndBounds) {
  // Builds a minimal record: length in byte 0, extent 32 and size 16 in their little-endian bytes,
  // flags in byte 25 and the name from byte 33, never shorter than the 34 bytes the parser needs.
  auto record = [](const std::string& name, std::uint8_t flags = 0) {
    std::vector<std::uint8_t> r(33 + name.size(), 0);
    r[0] = static_cast<std::uint8_t>(r.size());
    r[2] = 0x20;  // extent 32
    r[10] = 0x10; // size 16
    r[25] = flags;
    r[32] = static_cast<std::uint8_t>(name.size());
    std::memcpy(r.data() + 33, name.data(), name.size());
    if (r.size() < 34) r.resize(34);
    return r;
  };
  // One-byte names 0 and 1 stand for "." and "..", the ";1" suffix and a trailing dot are dropped,
  // and a name that comes out unsafe gives no entry but sets unsafe.
  struct Case {
    std::string disc;
    std::optional<std::string> name;
    bool unsafe;
  } cases[] = {{"FILE.TXT;1", "FILE.TXT", false}, {"NOEXT.;1", "NOEXT", false}, {"DIR", "DIR", false},
               {std::string(1, '\0'), ".", false},  {std::string(1, '\1'), "..", false},
               {"A:B;1", std::nullopt, true},      {"..;1", std::nullopt, true},
               {";1", std::nullopt, true}};
  for (const auto& c : cases) {
    // Flags 2 mark every record as a folder, which is why is_dir is expected for each parsed case.
    auto r = record(c.disc, 2);
    std::optional<std::string> unsafe;
    auto e = vxl::parse_iso_dir_record(r.data(), r.size(), &unsafe);
    ASSERT_EQ(e.has_value(), c.name.has_value()) << c.disc;
    EXPECT_EQ(unsafe.has_value(), c.unsafe) << c.disc;
    if (e) {
      EXPECT_EQ(e->name, *c.name);
      EXPECT_EQ(e->extent, 32u);
      EXPECT_EQ(e->size, 16u);
      EXPECT_TRUE(e->is_dir);
    }
  }
  // This record is 33 + 14 = 47 bytes, so a length of 33 is too short for any record and 46 leaves
  // the name one byte past the end.
  auto r = record("LONGNAME.TXT;1");
  EXPECT_FALSE(vxl::parse_iso_dir_record(r.data(), 33).has_value());      // under 34 bytes
  EXPECT_FALSE(vxl::parse_iso_dir_record(r.data(), r.size() - 1).has_value());  // name runs past
}

// PELLAM.EXE is matched whatever its case, the shallowest match wins, ties go to the first listed,
// and an entry ending in '/' is a folder, so it gives no prefix.
TEST(ZipPrefix, ShallowestFirstListed) {
  auto entries = [](std::vector<std::string> names) {
    std::vector<vxl::ZipEntry> v;
    for (auto& n : names) v.push_back({n});
    return v;
  };
  EXPECT_EQ(vxl::zip_game_prefix(entries({"X/PELLAM/PELLAM.EXE", "X/pellam.exe"})), "X/");
  EXPECT_EQ(vxl::zip_game_prefix(entries({"AA/PELLAM.EXE", "BB/PELLAM.EXE"})), "AA/");
  EXPECT_EQ(vxl::zip_game_prefix(entries({"A/B/PELLAM.EXE", "PELLAM.EXE"})), "");
  EXPECT_EQ(vxl::zip_game_prefix(entries({"PELLAM.EXE/", "README"})), std::nullopt);
  // Prefix tests ignore case, and the prefix entry itself is not inside its own prefix.
  EXPECT_TRUE(vxl::in_game_prefix("x/DATA", "X/"));
  EXPECT_FALSE(vxl::in_game_prefix("X/", "X/"));
  EXPECT_FALSE(vxl::in_game_prefix("Y/DATA", "X/"));
}

// The game sits in a lower-case pellam child, so only that child is copied and README.TXT beside
// it is left out.
TEST_F(Import, FolderAndItsLowerCasePellamChild) {
  fs::path outer = root / "outer";
  make_game(outer / "pellam");
  write_file(outer / "README.TXT", "not copied");
  Calls calls;
  ASSERT_EQ(import(outer, root / "out", &calls), std::nullopt);
  EXPECT_TRUE(same_tree(outer / "pellam", root / "out"));
  // One call per file, before it is written: fractions rise from 0 and stay below 1.
  ASSERT_EQ(calls.seen.size(), 5u);
  // Starting below 0 lets the first fraction, which must be exactly 0, pass the rising-order
  // check.
  float last = -1;
  for (auto& [name, f] : calls.seen) {
    EXPECT_GE(f, last);
    EXPECT_LT(f, 1.0f);
    last = f;
  }
  EXPECT_EQ(calls.seen.front().second, 0.0f);
}

// Each refusal happens before any file is copied, which the missing PELLAM.EXE in out confirms
// after the pipe case.
TEST_F(Import, FolderRefusesPipesLinkedFoldersAndItself) {
  ASSERT_EQ(::mkfifo((game / "DATA" / "PIPE").c_str(), 0600), 0);
  auto err = import(game, root / "out");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ImportError::Kind::Io);
  EXPECT_NE(err->text.find("PIPE"), std::string::npos) << err->text;
  EXPECT_FALSE(fs::exists(root / "out" / "PELLAM.EXE"));  // nothing copied before the check
  fs::remove(game / "DATA" / "PIPE");

  // The link leads to root, which holds game itself, so following it would walk the tree again.
  fs::create_directory_symlink(root, game / "UP");
  err = import(game, root / "out");
  ASSERT_TRUE(err);
  EXPECT_NE(err->text.find("link to a folder"), std::string::npos) << err->text;
  fs::remove(game / "UP");

  // A link to a file is copied as the file it leads to.
  fs::create_symlink(game / "INTRO.EXE", game / "LINK.EXE");
  ASSERT_EQ(import(game, root / "out"), std::nullopt);
  EXPECT_EQ(read_file(root / "out" / "LINK.EXE"), read_file(game / "INTRO.EXE"));

  // The destination lies inside the source folder; it is refused as wrong input and no folder is
  // made on the way.
  err = import(game, game / "data" / "cd.tmp");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->kind, ImportError::Kind::WrongInput);
  EXPECT_FALSE(fs::exists(game / "data"));
}

// An empty file and a text file both fail the same way; rfind(text, 0) == 0 checks that the
// message starts with the text.
TEST_F(Import, NotACopy) {
  struct Case {
    std::string name, content, text;
  } cases[] = {
      {"empty.iso", "", "This file is neither a CD image (.iso) nor a .zip."},
      {"notes.txt", "hello\n", "This file is neither a CD image (.iso) nor a .zip."},
  };
  for (const auto& c : cases) {
    write_file(root / c.name, c.content);
    auto err = import(root / c.name, root / "out");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, ImportError::Kind::WrongInput);
    EXPECT_EQ(err->text.rfind(c.text, 0), 0u) << err->text;
  }
  fs::create_directories(root / "nogame");
  auto err = import(root / "nogame", root / "out");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text, "No PELLAM.EXE in this folder or in its PELLAM folder: " + (root / "nogame").string());
}

// The same image as a plain .iso and as raw sectors with user data at offsets 16 and 24 must give
// the same tree and five progress calls.
TEST_F(Import, IsoInEverySectorLayout) {
  std::string iso = read_file(make_iso(game));
  struct Case {
    std::string name, bytes;
  } cases[] = {{"plain.iso", iso}, {"raw16.bin", to_raw_sectors(iso, 16)}, {"raw24.bin", to_raw_sectors(iso, 24)}};
  for (const auto& c : cases) {
    write_file(root / c.name, c.bytes);
    fs::path out = root / ("out_" + c.name);
    Calls calls;
    ASSERT_EQ(import(root / c.name, out, &calls), std::nullopt) << c.name;
    EXPECT_TRUE(same_tree(game, out)) << c.name;
    EXPECT_EQ(calls.seen.size(), 5u);
  }
}

// MARK.TXT makes the PELLAM tree differ from A's, so same_tree shows which folder was taken.
TEST_F(Import, IsoGameFolderSearch) {
  // Folders A and PELLAM both hold the game: PELLAM wins.
  fs::path disc = root / "disc";
  make_game(disc / "A");
  make_game(disc / "PELLAM");
  write_file(disc / "PELLAM" / "MARK.TXT", "pellam");
  ASSERT_EQ(import(make_iso(disc, "two.iso"), root / "out"), std::nullopt);
  EXPECT_TRUE(same_tree(disc / "PELLAM", root / "out"));

  // Two levels down is found, three is not.
  fs::path deep = root / "deep";
  make_game(deep / "X" / "Y");
  ASSERT_EQ(import(make_iso(deep, "two_levels.iso"), root / "out2"), std::nullopt);
  EXPECT_TRUE(same_tree(deep / "X" / "Y", root / "out2"));
  // After these moves the game sits at Z/X/Y, three levels down, one more than the search reaches.
  fs::rename(deep / "X", root / "X");
  fs::create_directories(deep / "Z");
  fs::rename(root / "X", deep / "Z" / "X");
  auto err = import(make_iso(deep, "three.iso"), root / "out3");
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, ImportError::wrong_input(
                      "This disc image has no PELLAM.EXE: it is not the Oss Pellam in Vexwold CD."));
}

TEST_F(Import, DamagedIsoImagesEndWithAnError) {
  const std::string iso = read_file(make_iso(game));
  // Reads the extent field of a named record, at offset 2 in its little-endian form.
  auto dir_extent = [&](const std::string& img, const std::string& n) { return le32(img, find_record(img, n) + 2); };

  struct Case {
    std::string what, expect;
    std::string bytes;
  };
  std::vector<Case> cases;
  {  // DATA/SUB points back at DATA: a loop.
    std::string img = iso;
    // SUB now points at DATA's sectors, so reading SUB lists DATA again.
    set_both_endian(img, find_record(img, "SUB") + 2, dir_extent(img, "DATA"));
    cases.push_back({"loop", "appears twice", img});
  }
  {  // A file claiming 4 GiB of data.
    std::string img = iso;
    // 0xFFFFFFF0 bytes is just under 4 GiB, more than the image holds.
    set_both_endian(img, find_record(img, "SCENE1.PCX;1") + 10, 0xFFFFFFF0u);
    cases.push_back({"huge", "more than it can hold", img});
  }
  {  // A name the output folder cannot hold safely.
    std::string img = iso;
    // Byte 33 + 2 is the third character of the name, turning TEXT.TXT into TE:T.TXT.
    img[find_record(img, "TEXT.TXT;1") + 33 + 2] = ':';
    cases.push_back({"unsafe", "unsafe name in the disc image: TE:T.TXT", img});
  }
  {  // Cut in the middle of the files' data.
    // The extent times 2048 gives the byte where SCENE1.PCX's data starts; the image is cut 1000
    // bytes past it.
    std::size_t data = static_cast<std::size_t>(le32(iso, find_record(iso, "SCENE1.PCX;1") + 2)) * 2048;
    cases.push_back({"truncated", "ISO: ", iso.substr(0, data + 1000)});
  }
  for (const auto& c : cases) {
    write_file(root / (c.what + ".iso"), c.bytes);
    auto err = import(root / (c.what + ".iso"), root / ("out_" + c.what));
    ASSERT_TRUE(err) << c.what;
    EXPECT_EQ(err->kind, ImportError::Kind::Io) << c.what;
    EXPECT_NE(err->text.find(c.expect), std::string::npos) << c.what << ": " << err->text;
  }
}

// A hand-made image whose root lists folder B 1920 times and whose B lists
// the root 1920 times: each folder is read once, not 1 + k + k * k times
// (which never ended), and the search ends with "no PELLAM.EXE".
TEST_F(Import, IsoFoldersThatListEachOtherAreReadOnce) {
  // Sector 16 holds the volume descriptor, the root takes sectors 18 to 49 and B sectors 50 to 81;
  // 60 records of 34 bytes (2040) fit in a sector, and 32 sectors of 60 make the 1920 records per
  // folder.
  constexpr std::uint32_t kDirSectors = 32, kRoot = 18, kB = kRoot + kDirSectors;
  std::string img((kB + kDirSectors) * 2048, '\0');
  auto record = [&](std::size_t at, std::uint32_t extent, std::uint32_t size, char name) {
    img[at] = 34;
    set_both_endian(img, at + 2, extent);
    set_both_endian(img, at + 10, size);
    img[at + 25] = 2;  // a directory
    img[at + 32] = 1;
    img[at + 33] = name;
  };
  // Type 1 and "CD001" mark the primary volume descriptor, whose root record sits at byte 156.
  img[16 * 2048] = 1;
  std::memcpy(img.data() + 16 * 2048 + 1, "CD001", 5);
  record(16 * 2048 + 156, kRoot, kDirSectors * 2048, '\0');
  // Every record in the root points at B under the name 'B', and every record in B points back at
  // the root under the name 'A'.
  for (const auto& [dir, other, name] : {std::tuple{kRoot, kB, 'B'}, std::tuple{kB, kRoot, 'A'}}) {
    for (std::uint32_t s = 0; s < kDirSectors; ++s)
      for (std::size_t r = 0; r < 60; ++r) record((dir + s) * 2048 + r * 34, other, kDirSectors * 2048, name);
  }
  write_file(root / "loop.iso", img);
  EXPECT_EQ(import(root / "loop.iso", root / "out"),
            ImportError::wrong_input("This disc image has no PELLAM.EXE: it is not the Oss Pellam in Vexwold CD."));
}

// Deflated, stored and streamed archives of the same tree, kept under a folder X, must each import
// as the game with five progress calls.
TEST_F(Import, ZipMadeByZip) {
  fs::path disc = root / "disc";
  fs::create_directories(disc);
  fs::copy(game, disc / "X", fs::copy_options::recursive);
  struct Case {
    std::string name;
    std::vector<std::string> args;  // zip options
    bool stream;
  } cases[] = {{"deflated.zip", {"-q", "-r"}, false}, {"stored.zip", {"-q", "-r", "-0"}, false},
               {"streamed.zip", {}, true}};
  for (const auto& c : cases) {
    fs::path zip = root / c.name;
    if (c.stream) {
      // Written to a pipe, zip puts the sizes in data descriptors after the data.
      ASSERT_EQ(run({"sh", "-c", "cd \"$1\" && zip -q -r - . | cat > \"$2\"", "sh", disc.string(), zip.string()}), 0);
    } else {
      std::vector<std::string> argv = {"zip"};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      argv.push_back(zip.string());
      argv.push_back(".");
      ASSERT_EQ(run(argv, disc), 0);
    }
    fs::path out = root / ("out_" + c.name);
    Calls calls;
    ASSERT_EQ(import(zip, out, &calls), std::nullopt) << c.name;
    EXPECT_TRUE(same_tree(game, out)) << c.name;
    EXPECT_EQ(calls.seen.size(), 5u) << c.name;
  }

  // -P makes zip encrypt the entries, which the importer refuses with an I/O error.
  ASSERT_EQ(run({"zip", "-q", "-r", "-P", "secret", (root / "enc.zip").string(), "."}, disc), 0);
  EXPECT_EQ(import(root / "enc.zip", root / "out_enc"),
            ImportError::io("encrypted .zip archives are not supported"));
}

TEST_F(Import, HandMadeZips) {
  const std::string exe = bytes(40000, 9), data = bytes(3000, 10);
  std::string bomb_data(200000, 'z');
  struct Case {
    std::string what;
    std::string bytes;
    std::optional<ImportError> expect;
  };
  std::vector<Case> cases = {
      {"backslashes", build_zip({{"CD\\PELLAM.EXE", exe}, {"CD\\DATA\\A.DAT", data, 0}}), std::nullopt},
      {"dotdot", build_zip({{"PELLAM.EXE", exe}, {"DATA/../../evil", data}}),
       ImportError::io("unsafe name in the .zip: DATA/../../evil")},
      {"method12", build_zip({{"PELLAM.EXE", exe, 12}}),
       ImportError::io("unsupported compression (12) in the .zip: unpack it and give the folder")},
      {"zip64count", build_zip({{"PELLAM.EXE", exe}}, {0xFFFF, -1}),
       ImportError::io("ZIP64 archives are not supported: unpack it and give the folder")},
      {"zip64offset", build_zip({{"PELLAM.EXE", exe}}, {-1, 0xFFFFFFFF}),
       ImportError::io("ZIP64 archives are not supported: unpack it and give the folder")},
      {"bomb", build_zip({{"PELLAM.EXE", exe}, {"BIG.DAT", bomb_data, 8, 0, 100}}),
       ImportError::io("damaged .zip archive: BIG.DAT is bigger than its recorded size")},
      {"short", build_zip({{"PELLAM.EXE", exe, 8, 0, 50000}}),
       ImportError::io("damaged .zip archive: PELLAM.EXE is incomplete")},
      {"crc", build_zip({{"PELLAM.EXE", exe, 8, 0, -1, 1234}}),
       ImportError::io("damaged .zip archive: PELLAM.EXE fails its checksum")},
      {"overlap", build_zip({{"PELLAM.EXE", exe}, {"COPY.EXE", exe, 8, 0, -1, -1, 0}}),
       ImportError::io("damaged .zip archive near PELLAM.EXE")},
      {"miscount", build_zip({{"PELLAM.EXE", exe}, {"A.DAT", data}}, {3, -1}),
       ImportError::io("damaged or unsupported .zip archive")},
      {"noexe", build_zip({{"README.TXT", data}}),
       ImportError::wrong_input("This .zip has no PELLAM.EXE: it is not a copy of the Oss Pellam in Vexwold CD.")},
  };
  std::string good = build_zip({{"PELLAM.EXE", exe}, {"A.DAT", data}});
  // Dropping the last 30 bytes cuts into the records at the end of the archive.
  cases.push_back({"truncated", good.substr(0, good.size() - 30), ImportError::io("damaged or unsupported .zip archive")});
  // The first 2000 bytes are kept and the rest resumes at the first central directory header, so
  // the offsets it records no longer match the data.
  cases.push_back({"cut_data", good.substr(0, 2000) + good.substr(good.find("PK\x01\x02")),
                   ImportError::io("damaged or unsupported .zip archive")});
  for (const auto& c : cases) {
    write_file(root / (c.what + ".zip"), c.bytes);
    fs::path out = root / ("out_" + c.what);
    EXPECT_EQ(import(root / (c.what + ".zip"), out), c.expect) << c.what;
    EXPECT_FALSE(fs::exists(root / "evil"));
  }
  EXPECT_EQ(read_file(root / "out_backslashes" / "PELLAM.EXE"), exe);
  EXPECT_EQ(read_file(root / "out_backslashes" / "DATA" / "A.DAT"), data);
  // BIG.DAT may be left behind, but never with more than the 100 bytes recorded for it.
  EXPECT_FALSE(fs::exists(root / "out_bomb" / "BIG.DAT") && fs::file_size(root / "out_bomb" / "BIG.DAT") > 100);
}

// Writes the seed corpora of the fuzz targets, from the same fixtures the
// tests make: the LE files the fixture tools build, ISO images and zips of a
// small game folder, PCX and FLC files from the picture fixtures, PNG files
// from ImageMagick, and the sample texts of the settings, mods, saves and
// reports tests. Usage: fuzz_seeds SEED_ROOT (a folder per target inside).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "copie_test_util.h"
#include "picture_fixtures.h"
#include "saves_f12.h"
#include "settings.h"

namespace fs = std::filesystem;
using picture_fixtures::Bytes;

namespace {

// Each target gets its own folder under the root, made on first use, and the seed is the file
// `name` inside it.
void seed(const fs::path& root, const std::string& target, const std::string& name, const std::string& data) {
  const fs::path dir = root / target;
  fs::create_directories(dir);
  copie_test::write_file(dir / name, data);
}

// Byte buffers are copied byte for byte into a string, so zeros and high bytes reach the string
// overload unchanged.
void seed(const fs::path& root, const std::string& target, const std::string& name, const Bytes& data) {
  seed(root, target, name, std::string(data.begin(), data.end()));
}

// Copies each file of `from` whose extension is exactly `extension` into every listed target; the
// comparison is case-sensitive, so ".EXE" passes over "a.exe", and a folder that cannot be opened
// sets `ec` and copies nothing.
void copy_files(const fs::path& root, const fs::path& from, const std::string& extension, const std::vector<std::string>& targets) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    if (e.path().extension() != extension) continue;
    for (const auto& t : targets) seed(root, t, e.path().filename().string(), copie_test::read_file(e.path()));
  }
}

// The shell's exit status: each caller seeds only on 0, so a missing tool (xorriso, zip, convert)
// just leaves those seeds out.
int run(const std::string& command) { return std::system(command.c_str()); }

// The same image in raw 2352-byte sectors, user data at `offset`; the first
// byte tells the 2352 target which offset it is.
std::string raw_sectors(const std::string& iso, std::size_t offset) {
  // The 2352 target reads this byte's low bit: 1 picks offset 24 and 0 picks 16, the same offset
  // used for the sectors below.
  std::string out(1, offset == 24 ? '\x01' : '\x00');
  // Each 2048-byte chunk goes into its own 2352-byte sector filled with 0x55 around it; a
  // 5000-byte image gives three sectors, the last holding 904 bytes, so the output is 1 + 3 × 2352
  // = 7057 bytes.
  for (std::size_t s = 0; s < iso.size(); s += 2048) {
    std::string sector(2352, '\x55');
    std::copy_n(iso.data() + s, std::min<std::size_t>(2048, iso.size() - s), sector.data() + offset);
    out += sector;
  }
  return out;
}

void le_seeds(const fs::path& root) {
  // The fixture cases and the fixture game feed the same two targets, "le" and "recomp".
  copy_files(root, VXR_FIXTURE_CASES_DIR, ".EXE", {"le", "recomp"});
  copy_files(root, VXR_FIXTURE_GAME_DIR, ".EXE", {"le", "recomp"});
}

void import_seeds(const fs::path& root, const fs::path& work) {
  // A small game folder: the names and layout of the import tests' game,
  // with small files.
  const fs::path game = work / "game";
  // 300 and 700 bytes fit in one 2048-byte sector, 2100 spills into a second, EMPTY.DAT has none,
  // and SUB adds a second folder level.
  copie_test::write_file(game / "PELLAM.EXE", copie_test::bytes(700, 1));
  copie_test::write_file(game / "INTRO.EXE", copie_test::bytes(300, 2));
  copie_test::write_file(game / "DATA" / "SCENE1.PCX", copie_test::bytes(2100, 3));
  copie_test::write_file(game / "DATA" / "EMPTY.DAT", "");
  copie_test::write_file(game / "DATA" / "SUB" / "TEXT.TXT", std::string(90, 'x'));
  const fs::path iso = work / "cd.iso";
  // Both raw seeds come from this one image, one per user-data offset the 2352 target accepts.
  if (run("xorriso -as mkisofs -quiet -no-pad -o '" + iso.string() + "' '" + game.string() + "' 2>/dev/null") == 0) {
    const std::string image = copie_test::read_file(iso);
    seed(root, "iso2048", "game.iso", image);
    seed(root, "iso2352", "game_raw16.bin", raw_sectors(image, 16));
    seed(root, "iso2352", "game_raw24.bin", raw_sectors(image, 24));
  }
  // The same game one level down, in a PELLAM folder beside another.
  fs::create_directories(work / "disc");
  // The copy leaves `game` in place, because the zip below is built from it.
  fs::copy(game, work / "disc" / "PELLAM", fs::copy_options::recursive);
  copie_test::write_file(work / "disc" / "A" / "README.TXT", "hello");
  const fs::path iso2 = work / "disc.iso";
  if (run("xorriso -as mkisofs -quiet -no-pad -o '" + iso2.string() + "' '" + (work / "disc").string() +
          "' 2>/dev/null") == 0)
    seed(root, "iso2048", "disc.iso", copie_test::read_file(iso2));

  // Running zip from inside the game folder stores entry names relative to it, with no work path
  // in front.
  if (run("cd '" + game.string() + "' && zip -q -r '" + (work / "cd.zip").string() + "' .") == 0)
    seed(root, "zip", "game.zip", copie_test::read_file(work / "cd.zip"));
  using copie_test::ZipItem;
  // Built in memory, so it is seeded even without the zip tool; it holds a bare folder entry and a
  // second PELLAM.EXE under X/PELLAM beside the one in X.
  seed(root, "zip", "hand_made.zip",
       copie_test::build_zip({ZipItem{"X/PELLAM.EXE", copie_test::bytes(400, 4)},
                              ZipItem{"X/DATA/", ""},
                              ZipItem{"X/DATA/A.TXT", std::string(300, 'a'), 0},
                              ZipItem{"X/PELLAM/PELLAM.EXE", "deeper", 8}}));
}

void picture_seeds(const fs::path& root) {
  using namespace picture_fixtures;
  Bytes palette(768);
  // Values wrap at 256: index 40 gives 280, stored as 24.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  seed(root, "pcx", "tiny.pcx", pcx(4, 3, raw_rle({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), palette));
  seed(root, "pcx", "runs.pcx", pcx(8, 2, {0xc8, 5, 0xc3, 9, 1, 0xc4, 200}, palette));
  // Eight data bytes for a 3 by 2 picture: two 4-byte rows, each three pixels and a 0, matching
  // the extra 4.
  seed(root, "pcx", "padded.pcx", pcx(3, 2, raw_rle({1, 2, 3, 0, 4, 5, 6, 0}), palette, 4));
  // No pixel data at all for a 2 by 2 picture.
  seed(root, "pcx", "empty.pcx", pcx(2, 2, {}, palette));

  const std::size_t W = 16, H = 8;
  Bytes first(W * H);
  // Pixels cycle 0, 1, 2, 3, 4 over all 128 positions.
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i % 5);
  Bytes run_lines;
  // Each of the 8 rows becomes 18 bytes: a 0, the byte -16 (stored as 240) and that row's 16
  // pixels from `first`, 144 bytes in all.
  for (std::size_t y = 0; y < H; ++y) {
    run_lines.push_back(0);
    run_lines.push_back(static_cast<std::uint8_t>(-static_cast<int>(W)));
    run_lines.insert(run_lines.end(), first.begin() + static_cast<std::ptrdiff_t>(y * W),
                     first.begin() + static_cast<std::ptrdiff_t>(y * W + W));
  }
  Bytes word_delta;
  add16(word_delta, 2);
  // 0x10000 - 2 is 65534, the 16-bit pattern of -2.
  add16(word_delta, 0x10000 - 2);
  add16(word_delta, 1);
  word_delta.insert(word_delta.end(), {2, 2, 7, 7, 8, 8});
  // 0x8000 | 3 is 32771, the high bit set over a count of 3.
  add16(word_delta, 0x8000 | 3);
  add16(word_delta, 1);
  word_delta.insert(word_delta.end(), {0, static_cast<std::uint8_t>(-2), 9, 9});
  Bytes byte_delta;
  add16(byte_delta, 3);
  add16(byte_delta, 2);
  byte_delta.insert(byte_delta.end(), {1, 2, 3, 10, 11, 12, 1, 0, static_cast<std::uint8_t>(-4), 13});
  Bytes six_bit;
  add16(six_bit, 1);
  six_bit.insert(six_bit.end(), {0, 2, 63, 32, 1, 10, 20, 30});
  const std::vector<std::array<std::uint8_t, 3>> colours = {{0, 0, 0}, {200, 0, 0}, {40, 20, 10}, {0, 200, 0},
                                                             {90, 90, 90}};
  // Six frames in order, each carrying the chunks listed for it; the last frame has no chunks at
  // all.
  seed(root, "flc", "title.flc",
       flc(W, H,
           {flc_frame({palette256(0, colours), {15, run_lines}}), flc_frame({{7, word_delta}}),
            flc_frame({{12, byte_delta}}), flc_frame({{11, six_bit}, {13, {}}}), flc_frame({{16, first}}),
            flc_frame({})}));
  // A single 4 by 4 frame with a one-colour palette chunk and 16 pixels of 1.
  seed(root, "flc", "one_frame.flc", flc(4, 4, {flc_frame({palette256(1, {{200, 0, 0}}), {16, Bytes(16, 1)}})}));
}

void png_seeds(const fs::path& root, const fs::path& work) {
  const struct {
    const char* name;
    const char* args;
  } pngs[] = {
      {"rgb.png", "-size 3x2 xc:'rgb(10,20,30)' PNG24:"},
      {"rgba.png", "-size 3x2 xc:'rgba(10,20,30,0.5)' PNG32:"},
      {"grey.png", "-size 2x2 xc:'gray(40)' -type Grayscale -depth 8"},
      {"grey_alpha.png", "-size 2x2 xc:'graya(40,0.25)' -type GrayscaleAlpha -depth 8"},
      {"palette_alpha.png", "-size 2x2 xc:'rgba(255,0,0,0)' xc:blue +append -type PaletteAlpha PNG8:"},
      {"sixteen.png", "-size 2x2 xc:'rgb(100%,0%,50.2%)' -depth 16 PNG48:"},
      {"bilevel.png", "-size 9x1 xc:white -depth 1 -type Bilevel"},
  };
  for (const auto& p : pngs) {
    const fs::path f = work / p.name;
    const std::string args = p.args;
    // `colon` holds the position of the last space, not of a colon; when the arguments end in ':'
    // the word after that space is an output prefix.
    const auto colon = args.rfind(' ');
    const bool prefixed = colon != std::string::npos && args.back() == ':';
    // For rgb.png `in` is "-size 3x2 xc:'rgb(10,20,30)'" and `out` is PNG24: glued to the quoted
    // path; grey.png ends in "8", so all of its arguments are input and `out` is only the quoted
    // path.
    const std::string out = prefixed ? args.substr(colon + 1) + "'" + f.string() + "'" : "'" + f.string() + "'";
    const std::string in = prefixed ? args.substr(0, colon) : args;
    if (run("convert " + in + " " + out + " 2>/dev/null") == 0) seed(root, "png", p.name, copie_test::read_file(f));
  }
  // Read from the source tree rather than made here, so it does not depend on convert.
  seed(root, "png", "icon.png", copie_test::read_file(fs::path(VXR_SOURCE_DIR) / "launcher" / "assets" / "icon.png"));
  // Chunks that claim far more than the file holds: refused at once.
  seed(root, "png", "text_claims_gigabytes.png", picture_fixtures::png_text_claims_gigabytes());
  seed(root, "png", "text_claims_2_gib.png", picture_fixtures::png_text_claims_2_gib());
}

void text_seeds(const fs::path& root) {
  // settings.ini: 16 bytes of changes, then the file (see the target).
  const std::string changes(16, '\x5a');
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"full.ini",
            "# réglages\n[display]\nfullscreen=1\nwindow_scale=3\nfilter=smooth\nvsync=off\n\n[audio]\n"
            "music_volume=80\n[game]\nwalk_speed=fast\n[debug]\ncrash_report=0\n[mods]\nenabled=1\ndir=mods\n"
            "disabled=a, b ,c\n"},
           {"repeated.ini", "[audio]\nmaster_volume=50\n[game]\nautosave=1\n[audio]\nmusic_volume=10\n"},
           {"mixed_case.ini", "[Display]\r\nFullScreen=1\r\n\r\n\r\n[audio]\r\n"},
           {"empty.ini", ""},
       })
    seed(root, "settings_ini", name, changes + text);

  vxl::LauncherSettings s;
  // The first seed formats a default-constructed record; the second changes six fields, one of
  // them a negative window_x.
  seed(root, "launcher_ini", "default.ini", vxl::format_launcher_ini(s));
  s.lang = 3;
  s.game_path = "/home/me/Jeux/Oss Pellam";
  s.window_x = -20;
  s.window_y = 40;
  s.ui_scale = 150;
  s.music_volume = 70;
  seed(root, "launcher_ini", "set.ini", vxl::format_launcher_ini(s));
  // Hand-written rather than formatted: CRLF line ends, an empty value, a 999 scale, spaces around
  // a key and its value, and an unknown key.
  seed(root, "launcher_ini", "odd.ini", "lang=de\r\nwindow_x=\nui_scale=999\n  game_path =  /x  \nunknown=1\n");

  seed(root, "mod_ini", "created.ini",
       "[mod]\nname=Test\nauthor=\ngame=de\ndescription=Décors HD : déposez les PNG dans hd\\ (même nom que le PCX, "
       "ratio 16:10)\n");
  seed(root, "mod_ini", "pack.ini",
       "[MOD]\nname=Pack HD (Upscayl, digital-art-4x)\nauthor=créé par le launcher\nmodel=digital-art-4x\ngame=fr\n");
  // Text after a section name, a comment line and a second section.
  seed(root, "mod_ini", "other.ini", "; comment\n[mod] x\nname=not read\n[other]\nname=no\n");

  // mods_folder: records of a kind byte and two length-prefixed fields.
  const auto record = [](std::uint8_t kind, const std::string& a, const std::string& b) {
    // A field longer than 255 bytes would wrap in its one length byte; every field given here is
    // shorter.
    return std::string(1, char(kind)) + char(a.size()) + a + char(b.size()) + b;
  };
  // With mods_folder's kind % 12: 0 makes the folder, 1 its mod.ini, 2 hd/LOC01.png and
  // hd/PANEL1.png, 3 an entry under hd/SPRITES (field length 10 is even), 6 a file under files, 7
  // two model .param files, 10 a lookup name and 11 a round trip with code "en".
  seed(root, "mods_folder", "pack.bin",
       record(0, "hd_upscayl_en", "") +
           record(1, "hd_upscayl_en", "[mod]\nname=Pack\nmodel=digital-art-4x\ngame=en\n") +
           record(2, "hd_upscayl_en", "LOC01") + record(2, "hd_upscayl_en", "PANEL1") +
           record(3, "hd_upscayl_en", "A01_04.png") + record(6, "hd_upscayl_en", "readme.txt") +
           record(7, "digital-art-4x", "") + record(7, "-x", "") + record(10, "loc01", "") + record(11, "m", "en"));
  // Traced the same way: ".git" and "_tmp" are folders, "loop" with byte 4 links to itself, "zero"
  // with an empty field links to /dev/zero, "fifo" (length 1, odd) makes mod.ini a FIFO, a model
  // name holds newlines, "dir" with "ab" (97 % 8 = 1) becomes a .param link to /dev/null, and 9
  // switches off hd_upscayl_en.
  seed(root, "mods_folder", "hostile.bin",
       record(0, ".git", "") + record(0, "_tmp", "") + record(4, "loop", "\x04") + record(4, "zero", "") +
           record(5, "fifo", "x") + record(7, "evil\ngame=de\nmodel=other", "") + record(8, "dir", "ab") +
           record(9, "hd_upscayl_en", "") + record(11, " lead", "fr"));
  // job_commands: bytes for the folders, models and parts (see the target).
  seed(root, "job_commands", "plain.bin",
       std::string("/g/PELLAM\n/home/me/mods\n/opt/Upscayl/resources/bin/upscayl-bin\ndigital-art-4x\n-x\n") +
           std::string(16, '\x03'));
  // Shell substitutions, quotes, an option-like word and the keyword nogen as values, with a
  // different filler byte for the choices.
  seed(root, "job_commands", "hostile.bin", std::string("x$(touch P)\n-g\n'q\"`id`\nnogen\n;rm\n") +
                                                std::string(16, '\x81'));

  // The two reports use two spellings of the key separator (": " and " : ") and two line endings.
  seed(root, "rapport", "crash.txt", "Type: Crash\nCommentaire: (aucun)\nVersion: 1.2.3\nLieu: 12\n");
  seed(root, "rapport", "bug.txt", "Type : Bug\r\nCommentaire : la porte ne s'ouvre pas\r\nLieu: LOC07\r\n");
}

void f12_seeds(const fs::path& root) {
  // The buffer starts as kF12SaveSize zeros, so every field not written below stays 0, the four
  // bytes at 20 among them.
  std::string save(vxl::kF12SaveSize, '\0');
  // Little-endian: put32(12, 7) stores 07 00 00 00 at bytes 12 to 15.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) save[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::copy_n("VXRSAVE1", 8, save.data());
  put32(8, vxl::kF12HeaderSize);
  put32(12, 7);
  put32(16, 1700000000);
  put32(24, vxl::kF12StateSize);
  put32(28, vxl::kF12PictureWidth);
  put32(32, vxl::kF12PictureHeight);
  // 768 palette bytes take 0 to 255 three times over, since the values wrap at 256.
  for (std::size_t i = 0; i < 768; ++i) save[vxl::kF12PaletteOffset + i] = static_cast<char>(i);
  for (std::size_t i = 0; i < vxl::kF12PictureWidth * vxl::kF12PictureHeight; ++i)
    save[vxl::kF12PictureOffset + i] = static_cast<char>(i % 251);
  seed(root, "f12_save", "partie-1.sav", save);
  // Only the header, with nothing behind it.
  seed(root, "f12_save", "header_only.sav", save.substr(0, vxl::kF12HeaderSize));
}

}  // namespace

int main(int argc, char** argv) {
  // Any other argument count prints the usage and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds SEED_ROOT\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  // The work folder sits inside the seed root and is emptied before the run and removed after it;
  // remove_all here takes no error code, so a failure throws and stops the run.
  const fs::path work = root / ".work";
  fs::remove_all(work);
  fs::create_directories(work);
  // import_seeds and png_seeds build their files in `work`; the others write seeds directly.
  le_seeds(root);
  import_seeds(root, work);
  picture_seeds(root);
  png_seeds(root, work);
  text_seeds(root);
  f12_seeds(root);
  fs::remove_all(work);
  return 0;
}

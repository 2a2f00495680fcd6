/*
 * Tests of the mods folder layer: resolving the folder setting, reading a mod's mod.ini, listing
 * mod folders, counting pictures and files, making folder slugs, creating a mod and writing the
 * packs' mod.ini files. Each test builds its own tree under a scratch folder from
 * vxl_test::scratch_dir with the helpers below. It then calls a vxl function and checks the
 * ModInfo fields or which alternative of the returned variant it got. Only CreateMod touches
 * process-wide state (the file size limit and the SIGXFSZ handler), and it restores both before
 * any assertion can stop it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "mods.h"
#include "plat_file.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first so a case can name a nested path, and writes in binary mode so
// CR, LF and raw bytes such as \xff reach the file exactly as given.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Reads the whole file as bytes; a missing file yields an empty string, because the failed stream
// gives an empty iterator range.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates n empty files named P0 to P(n-1) plus ext; a later call on the same folder reuses those
// names, so 700 after 654 leaves exactly 700 files.
void touch_pngs(const fs::path& dir, int n, const std::string& ext = ".png") {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) std::ofstream(dir / ("P" + std::to_string(i) + ext));
}

// A trimmed absolute setting is used as is, a relative one is joined to the game root, and a blank
// one falls back to root/mods.
TEST(Mods, FolderSetting) {
  const fs::path root = "/games/vxr";
  EXPECT_EQ(vxl::mods_dir(root, "  /data/mods  "), fs::path("/data/mods"));
  EXPECT_EQ(vxl::mods_dir(root, "extra/mods"), root / "extra/mods");
  EXPECT_EQ(vxl::mods_dir(root, " "), root / "mods");
}

// When mod.ini gives nothing usable, the name is the folder's and the game is "fr". A folder
// starting with hd_upscayl_ supplies the model: a trailing "_en" or "_pl" is read as the language,
// so hd_upscayl_en keeps the default model and hd_upscayl_abc_pl gives "abc".
TEST(Mods, ModIniReading) {
  struct Case {
    const char* what;
    const char* folder;
    const char* ini;
    const char* name;
    const char* game;
    const char* model;  // nullptr: none
  } cases[] = {
      {"upper-case header", "a", "[MOD]\nname=Beau\ngame=EN\n", "Beau", "en", nullptr},
      {"header with more text never opens", "b", "[mod] x\nname=Beau\n", "b", "fr", nullptr},
      {"another section closes it", "c", "[mod]\n[other]\nname=Beau\n", "c", "fr", nullptr},
      {"lines before the header", "d", "name=Avant\n[mod]\nauthor=Moi\n", "d", "fr", nullptr},
      {"empty game", "e", "[mod]\ngame=\nname=\n", "e", "fr", nullptr},
      {"CRLF, blanks, later line wins", "f", "\r\n  [mod]  \r\n name = Un \r\nname=Deux\r\nmodel= m1 \r\n", "Deux", "fr", "m1"},
      {"keys are exact", "g", "[mod]\nName=Beau\nNAME=Beau\n", "g", "fr", nullptr},
      {"model from the folder", "hd_upscayl_en", "", "hd_upscayl_en", "fr", "digital-art-4x"},
      {"model named by the folder", "hd_upscayl_abc", "[mod]\nmodel=\n", "hd_upscayl_abc", "fr", "abc"},
      {"model suffix and language", "hd_upscayl_abc_pl", "", "hd_upscayl_abc_pl", "fr", "abc"},
      {"nothing after the prefix", "hd_upscayl_", "", "hd_upscayl_", "fr", nullptr},
      {"a pack with one model per part", "hd_perso", "", "hd_perso", "fr", nullptr},
      {"invalid UTF-8 gives defaults", "h", "[mod]\nname=\xff\xfe\n", "h", "fr", nullptr},
  };
  const fs::path mods = vxl_test::scratch_dir("mods_folder", "ini");
  for (const auto& c : cases) {
    const fs::path dir = mods / c.folder;
    fs::create_directories(dir);
    // An empty ini string means no mod.ini is written at all, so the folder-only defaults are what
    // gets checked.
    if (*c.ini) write(dir / "mod.ini", c.ini);
    const vxl::ModInfo m = vxl::read_mod(dir);
    EXPECT_EQ(m.name, c.name) << c.what;
    EXPECT_EQ(m.game, c.game) << c.what;
    // Presence is compared first; the value is compared only when both sides have one, so a
    // missing model is never dereferenced.
    EXPECT_EQ(m.model.has_value(), c.model != nullptr) << c.what;
    if (c.model && m.model) {
      EXPECT_EQ(*m.model, c.model) << c.what;
    }
  }
  // In case "d", the name line before the header is ignored but the author line after it is read.
  EXPECT_EQ(vxl::read_mod(mods / "d").author, "Moi");
}

// mod.ini's line rules: lines end at a line feed, a carriage return is
// dropped at a line's end; lines, keys and values lose ASCII white space at
// both ends, never other white space; any line that starts with "[" is a
// header, and only "[mod]" (any case) opens the section; no comments (such
// lines are unknown keys); the first "=" splits; the last line wins.
TEST(Mods, ModIniLineRules) {
  // author defaults to empty, so most cases only state the expected name.
  struct Case {
    const char* ini;
    const char* name;  // the folder is "rules"
    const char* author = "";
  } cases[] = {
      {"\n \t\n[mod]\n\n\v\n name=A\n\n", "A"},
      {"\t[MoD]\f\n\vname\t=\tA b\v\r\n", "A b"},
      // Other white space is kept: around a value, a key, a header.
      {"[mod]\nname=\xC2\xA0Zed\xE3\x80\x80", "\xC2\xA0Zed\xE3\x80\x80"},
      {"[mod]\nname\xC2\xA0=A", "rules"},
      {"\xC2\xA0[mod]\nname=A", "rules"},
      // Headers: blanks inside the brackets, an unclosed one, more after it.
      {"[ mod ]\nname=A", "rules"},
      {"[mod]]\nname=A", "rules"},
      {"[mod]\nname=A\n[mod\nname=B", "A"},
      {"[mod]\nname=A\n[mod=x]\nname=B", "A"},
      {"[mod]\nname=A\n[]\nname=B\n[mod]\nauthor=C", "A", "C"},
      // No comments: "#" and ";" are part of a key or a value.
      {"[mod]\n#name=A\n;name=B\n# name = C", "rules"},
      {"[mod]\nname=A # note ; more", "A # note ; more"},
      // No "=", "=" inside a value, empty keys and values, unknown keys.
      {"[mod]\nname A\n=A\n = B", "rules"},
      {"[mod]\nname==A=", "=A="},
      {"[mod]\nname=A\nname=", "rules"},
      {"[mod]\ncolour=A\nauthor=B\nauthor=C\nNAME=D", "rules", "C"},
      // A carriage return alone ends no line; one ends the last line.
      {"[mod]\nname=A\rauthor=B", "A\rauthor=B"},
      {"[mod]\nname=A\r", "A"},
      {"[mod]\r\r\nname=A\r\r\n", "A"},
      // A byte order mark hides the header.
      {"\xEF\xBB\xBF[mod]\nname=A", "rules"},
      {"\xEF\xBB\xBF\n[mod]\nname=A", "A"},
  };
  // Every case rewrites the same mod.ini in one folder named "rules", which is why "rules" is the
  // fallback name throughout.
  const fs::path dir = vxl_test::scratch_dir("mods_folder", "rules") / "rules";
  for (const auto& c : cases) {
    write(dir / "mod.ini", c.ini);
    const vxl::ModInfo m = vxl::read_mod(dir);
    EXPECT_EQ(m.name, c.name) << c.ini;
    EXPECT_EQ(m.author, c.author) << c.ini;
  }
  // A file past the cap of small files reads as none.
  const std::string head = "[mod]\nname=A\n#";
  // head.size() + (cap - head.size() - 1) + 1 is exactly kSmallFileCap bytes, which is still read;
  // the "#xxx…" filler is a key line without "=", so it sets nothing.
  write(dir / "mod.ini", head + std::string(vxl::kSmallFileCap - head.size() - 1, 'x') + "\n");
  EXPECT_EQ(vxl::read_mod(dir).name, "A");
  // One byte more, cap + 1 in all, and the file is ignored, so the name falls back to the
  // folder's.
  write(dir / "mod.ini", head + std::string(vxl::kSmallFileCap - head.size(), 'x') + "\n");
  EXPECT_EQ(vxl::read_mod(dir).name, "rules");
}

// The mods folder setting, a new mod's name and the values a pack's mod.ini
// may hold lose or refuse ASCII white space at their ends, no other.
TEST(Mods, OuterBlanksOfNamesAndValues) {
  const fs::path root = "/games/vxr";
  // Only ASCII white space is trimmed from the setting; a leading NBSP or ideographic space stays,
  // so the value counts as relative and is joined to root.
  EXPECT_EQ(vxl::mods_dir(root, "\t\v/data/mods\f\r\n"), fs::path("/data/mods"));
  EXPECT_EQ(vxl::mods_dir(root, "\xC2\xA0/data"), root / "\xC2\xA0/data");
  EXPECT_EQ(vxl::mods_dir(root, "\xE3\x80\x80"), root / "\xE3\x80\x80");

  const fs::path mods = vxl_test::scratch_dir("mods_folder", "blanks");
  // The name loses its outer tab and vertical tab, giving "Beau" and the folder slug "beau".
  const auto created = vxl::create_mod(mods, "\t Beau\v", "fr");
  ASSERT_TRUE(std::holds_alternative<fs::path>(created));
  EXPECT_EQ(vxl::read_mod(mods / "beau").name, "Beau");
  // The NBSPs stay in the name written to mod.ini, while the slug drops non-ASCII bytes and
  // becomes "joli".
  const auto kept = vxl::create_mod(mods, "\xC2\xA0Joli\xC2\xA0", "fr");
  ASSERT_TRUE(std::holds_alternative<fs::path>(kept));
  EXPECT_EQ(std::get<fs::path>(kept), mods / "joli" / "hd");
  EXPECT_NE(read(mods / "joli" / "mod.ini").find("name=\xC2\xA0Joli\xC2\xA0\n"), std::string::npos);

  using vxl::ModIniFault;
  // A space at either end is OuterBlank; a tab is reported as Control even at the start; non-ASCII
  // blanks and inner spaces are no fault.
  const std::pair<std::string, std::optional<ModIniFault>> values[] = {
      {"m", std::nullopt},           {" m", ModIniFault::OuterBlank},     {"m ", ModIniFault::OuterBlank},
      {"\tm", ModIniFault::Control}, {"\xC2\xA0m\xC2\xA0", std::nullopt}, {"m\xE3\x80\x80", std::nullopt},
      {"a b", std::nullopt},
  };
  for (const auto& [value, fault] : values) EXPECT_EQ(vxl::mod_ini_value_fault(value), fault) << value;
}

TEST(Mods, ListingSkipsHiddenAndPlainEntries) {
  const fs::path mods = vxl_test::scratch_dir("mods_folder", "list");
  // Folders starting with "." or "_" are expected to be skipped, and so is the plain file mod.zip.
  for (const char* d : {"zeta", ".git", "_decors_originaux", "_tmp", "alpha", "Beta"}) fs::create_directories(mods / d);
  write(mods / "mod.zip", "x");
  fs::create_directory_symlink(mods / "alpha", mods / "linked");
  const auto list = vxl::list_mods(mods);
  std::vector<std::string> names;
  for (const auto& m : list) names.push_back(m.folder);
  // The order is byte order, so "Beta" sorts before "alpha". A link to a folder is listed under
  // its own name, and a missing mods folder gives an empty list.
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha", "linked", "zeta"}));
  EXPECT_TRUE(vxl::list_mods(mods / "missing").empty());
}

TEST(Mods, PictureAndFileCounts) {
  const fs::path mod = vxl_test::scratch_dir("mods_folder", "counts") / "pack";
  const fs::path hd = mod / "hd";
  // hd_images counts the top-level hd entries ending in .png in any case, a folder named x.png
  // included, but not ".png" alone or notes.txt: 3 + loc01.PNG + PANEL1.png + x.png = 6.
  touch_pngs(hd, 3);
  std::ofstream(hd / "loc01.PNG");
  std::ofstream(hd / ".png");
  std::ofstream(hd / "notes.txt");
  fs::create_directories(hd / "x.png");  // a folder with a picture's name
  touch_pngs(hd / "SHEETS", 1);
  touch_pngs(hd / "SPRITES", 654);
  std::ofstream(hd / "PANEL1.png");
  write(mod / "files" / "a" / "b" / "c.dat", "x");
  write(mod / "files" / "d.dat", "x");
  // This link makes a cycle back to files; the count stays finite only if links to folders are
  // counted and not entered.
  fs::create_directory_symlink(mod / "files", mod / "files" / "a" / "loop");

  vxl::ModInfo m = vxl::read_mod(mod);
  EXPECT_EQ(m.hd_images, 6u) << "3 + loc01.PNG + PANEL1.png + the folder x.png";
  // The sprite count adds SHEETS and SPRITES: 1 + 654 = 655.
  EXPECT_EQ(m.sprite_images, 655u);
  EXPECT_TRUE(m.sprites_complete);
  EXPECT_TRUE(m.has_panel1);
  EXPECT_EQ(m.files, 3u) << "the link to a folder counts once and is not walked";

  fs::remove(hd / "SPRITES" / "P0.png");
  // With 653 PNGs in SPRITES and SHEETS still present, the pack is no longer complete.
  EXPECT_FALSE(vxl::read_mod(mod).sprites_complete) << "653 sprites are not enough";
  fs::remove_all(hd / "SHEETS");
  // This refills SPRITES to 700, but with SHEETS removed the pack still never counts as complete.
  touch_pngs(hd / "SPRITES", 700);
  EXPECT_FALSE(vxl::read_mod(mod).sprites_complete) << "no sheets, never complete";
  EXPECT_EQ(vxl::count_png_files(mod / "missing"), 0u);
  EXPECT_EQ(vxl::count_files(mod / "missing"), 0u);
}

// Letters are lowered and accented lowercase letters lose their accents (é→e, ç→c), while accented
// capitals ("É", "Ç") and Cyrillic are dropped. Each run of other characters becomes one "_" with
// none at the ends, and existing "_" and "-" are kept, e.g. "Mon Pack HD (bis)!" →
// "mon_pack_hd_bis".
TEST(Mods, Slugs) {
  const std::pair<const char*, const char*> cases[] = {
      {"Mon Pack HD (bis)!", "mon_pack_hd_bis"},
      {"Éte", "te"},
      {"a__b", "a__b"},
      {"  Décors à l'été  ", "decors_a_l_ete"},
      {"***", ""},
      {"Пакет 2", "2"},
      {"ça-va ÇA", "ca-va_a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(vxl::mod_slug(in), out) << in;
}

TEST(Mods, CreateMod) {
  const fs::path mods = vxl_test::scratch_dir("mods_folder", "create");
  // "***" slugs to "", so the mod is refused with the bilingual empty-name text.
  EXPECT_EQ(std::get<vxl::SystemWhy>(vxl::create_mod(mods, "***", "fr")).text, "nom vide / empty name");
  const auto made = vxl::create_mod(mods, " Test ", "de");
  ASSERT_TRUE(std::holds_alternative<fs::path>(made));
  EXPECT_EQ(std::get<fs::path>(made), mods / "test" / "hd");
  EXPECT_TRUE(fs::is_directory(mods / "test" / "hd"));
  EXPECT_EQ(read(mods / "test" / "mod.ini"),
            "[mod]\nname=Test\nauthor=\ngame=de\ndescription=Décors HD : déposez les PNG dans hd\\ (même nom que le "
            "PCX, ratio 16:10)\n");
  // A second mod with the same slug is refused, and the first mod's mod.ini keeps game=de.
  EXPECT_EQ(std::get<vxl::SystemWhy>(vxl::create_mod(mods, "Test", "fr")).text, "mods\\test existe déjà / already exists");
  EXPECT_EQ(vxl::read_mod(mods / "test").game, "de");

  // A mod.ini that cannot be written reports what the system said (here the
  // file size limit), not a made-up input/output error; the folders stay.
  rlimit old{};
  // A file size limit of 0 makes any write past zero bytes fail. SIGXFSZ is ignored because by
  // default it would kill the test process, not just fail the write.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const auto failed = vxl::create_mod(mods, "Full", "fr");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(std::holds_alternative<vxl::SystemWhy>(failed));
  // This is the system's message for a write over the size limit, passed through unchanged.
  EXPECT_EQ(std::get<vxl::SystemWhy>(failed).text, "File too large");
  EXPECT_TRUE(fs::is_directory(mods / "full" / "hd"));
}

TEST(Mods, PackIniAndFolderNames) {
  const fs::path mods = vxl_test::scratch_dir("mods_folder", "packs");
  // The name and description spell out the model, and a model line is written as well.
  vxl::write_upscayl_pack_ini(mods / "hd_upscayl", "digital-art-4x", "fr");
  EXPECT_EQ(read(mods / "hd_upscayl" / "mod.ini"),
            "[mod]\nname=Pack HD (Upscayl, digital-art-4x)\nauthor=créé par le launcher\nmodel=digital-art-4x\n"
            "game=fr\ndescription=Images du jeu agrandies ×4 avec Upscayl (Real-ESRGAN, modèle digital-art-4x)\n");
  // An existing upscayl mod.ini is kept, so this second call with "other" changes nothing.
  vxl::write_upscayl_pack_ini(mods / "hd_upscayl", "other", "en");
  EXPECT_NE(read(mods / "hd_upscayl" / "mod.ini").find("digital-art-4x"), std::string::npos) << "kept when present";

  vxl::write_composite_pack_ini(mods / "hd_perso_de", "D m1, S m2", "de");
  // A composite mod.ini is rewritten on each call, so only the last description, "D m3", remains.
  vxl::write_composite_pack_ini(mods / "hd_perso_de", "D m3", "de");
  EXPECT_EQ(read(mods / "hd_perso_de" / "mod.ini"),
            "[mod]\nname=Pack HD composé (Upscayl)\nauthor=créé par le launcher\ngame=de\n"
            "description=Agrandi ×4 avec Upscayl, un modèle par partie : D m3\n");

  EXPECT_EQ(vxl::export_dir_name("de"), "_decors_originaux_de");
  // French, the default, adds no suffix; likewise the default model digital-art-4x is left out of
  // the upscayl folder name while others are named.
  EXPECT_EQ(vxl::export_dir_name("fr"), "_decors_originaux");
  EXPECT_EQ(vxl::upscayl_pack_dir_name("digital-art-4x", "de"), "hd_upscayl_de");
  EXPECT_EQ(vxl::upscayl_pack_dir_name("remacri", "fr"), "hd_upscayl_remacri");
  EXPECT_EQ(vxl::perso_pack_dir_name("pl"), "hd_perso_pl");
}

// A pack's mod.ini names its model three times: a model name is written
// only when the pack reads it back unchanged, else nothing is written.
TEST(Mods, PackIniRoundTripOfModelNames) {
  struct Case {
    const char* what;
    std::string model;
    bool writable;
  } cases[] = {
      {"plain", "digital-art-4x", true},
      {"leading dash", "-x", true},
      {"shell marks", "a;touch PWNED $(id) 'q\"", true},
      {"equals and brackets", "[mod]=x", true},
      {"accents and inner blanks", "modèle ×4 ultra", true},
      {"line breaks", "evil\ngame=de\nmodel=other", false},
      {"carriage return", "a\rb", false},
      {"tab", "a\tb", false},
      {"control character", std::string("a\x01" "b"), false},
      {"delete", "a\x7f", false},
      {"C1 control (NEL)", "a\xc2\x85" "b", false},
      {"not UTF-8", "caf\xe9", false},
      {"leading blank", " x", false},
      {"trailing blank", "x ", false},
  };
  const fs::path mods = vxl_test::scratch_dir("mods_folder", "round_trip");
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets a fresh folder because write_upscayl_pack_ini keeps any mod.ini already
    // present.
    const fs::path pack = mods / ("p" + std::to_string(n++));
    vxl::write_upscayl_pack_ini(pack, c.model, "en");
    // An unwritable model leaves no mod.ini at all rather than a partial one.
    EXPECT_EQ(fs::exists(pack / "mod.ini"), c.writable) << c.what;
    if (!c.writable) continue;
    const vxl::ModInfo info = vxl::read_mod(pack);
    EXPECT_EQ(info.model, c.model) << c.what;
    EXPECT_EQ(info.name, "Pack HD (Upscayl, " + c.model + ")") << c.what;
    EXPECT_EQ(info.game, "en") << c.what;
    EXPECT_EQ(info.description, "Images du jeu agrandies ×4 avec Upscayl (Real-ESRGAN, modèle " + c.model + ")")
        << c.what;

    // The composite pack's description list holds the models too.
    const fs::path composite = mods / ("c" + std::to_string(n));
    vxl::write_composite_pack_ini(composite, "décors " + c.model, "de");
    EXPECT_EQ(vxl::read_mod(composite).description, "Agrandi ×4 avec Upscayl, un modèle par partie : décors " + c.model)
        << c.what;
  }
  // A line break in a composite description or a game code is refused too.
  vxl::write_composite_pack_ini(mods / "c_bad", "décors evil\ngame=de", "fr");
  EXPECT_FALSE(fs::exists(mods / "c_bad" / "mod.ini"));
  // The game code is checked as well: an embedded "model=" line means no file is written.
  vxl::write_upscayl_pack_ini(mods / "g_bad", "m", "fr\nmodel=other");
  EXPECT_FALSE(fs::exists(mods / "g_bad" / "mod.ini"));
}

}  // namespace

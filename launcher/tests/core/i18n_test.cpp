#include "i18n.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

TEST(Tr, LanguagesAndFallbacks) {
  struct Case {
    std::uint8_t lang;
    std::string_view fr, en, expected;
  };
  const Case cases[] = {
      {0, "Pack HD", "HD pack", "Pack HD"},
      {1, "Pack HD", "HD pack", "HD pack"},
      {2, "Pack HD", "HD pack", "HD-Paket"},
      {3, "Pack HD", "HD pack", "Pack HD"},
      {4, "Pack HD", "HD pack", "Pakiet HD"},
      {2, "Mods et décors HD", "Mods & HD backgrounds", "Mods & HD-Hintergründe"},
      {4, "Activer les mods", "Enable mods", "Włącz mody"},
      // Not a key: English, for every table language.
      {2, "Texte absent de la table", "Missing text", "Missing text"},
      {3, "Texte absent de la table", "Missing text", "Missing text"},
      {4, "Texte absent de la table", "Missing text", "Missing text"},
      // Keys are exact, blanks included.
      {2, " (écran)", " (screen)", " (Bildschirm)"},
      {2, "(écran)", "(screen)", "(screen)"},
      {3, "pack hd", "HD pack", "HD pack"},
      // A backslash doubled in the table is one in the code's text.
      {2, "Dossier du CD, lecteur (ex. E:\\) ou image .iso. Les fichiers sont lus, jamais modifiés.", "x",
       "CD-Ordner, Laufwerk (z. B. E:\\) oder .iso-Abbild. Die Dateien werden gelesen, nie verändert."},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::tr(c.lang, c.fr, c.en), c.expected) << int(c.lang) << " " << c.fr;
}

TEST(Tr, PlaceholdersSurviveTranslation) {
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    const std::string text = vxl::subst(vxl::subst(vxl::tr(lang, "Démarre sur la partie {n} (lieu {loc}).",
                                                           "Starts on save {n} (location {loc})."),
                                                   "{n}", "7"),
                                        "{loc}", "12");
    EXPECT_NE(text.find('7'), std::string::npos) << int(lang);
    EXPECT_NE(text.find("12"), std::string::npos) << int(lang);
    EXPECT_EQ(text.find('{'), std::string::npos) << int(lang);
  }
  EXPECT_EQ(vxl::subst("{n}/{n} {nn}", "{n}", "{n}{n}"), "{n}{n}/{n}{n} {nn}");
}

TEST(Translations, CellEscapes) {
  struct Case {
    std::string_view cell, expected;
  };
  const Case cases[] = {
      {"a\\nb", "a\nb"},   {"a\\tb", "a\tb"}, {"C:\\\\PELLAM", "C:\\PELLAM"}, {"\\x", "\\x"},
      {"end\\", "end\\"}, {"\\\\\\n", "\\\n"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::unescape_cell(c.cell), c.expected) << c.cell;
}

TEST(Translations, RowRules) {
  const std::string text =
      "# fr\ten\tde\tes\tpl\n"
      "   \n"
      "Un\tOne\tEins\tUno\tJeden\r\n"
      "Court\tShort\tKurz\tCorto\n"                       // four cells: skipped
      "Plus\tMore\tMehr\tMás\tWięcej\textra\n"            // sixth cell ignored
      "Un\tOne\tEins!\tUno!\tJeden!\n"                    // later row wins
      "Vide\tEmpty\t\tVacío\tPusty\n"                     // empty German cell kept as empty
      "#Commentaire\tx\ty\tz\tw\n"
      " Blanc \t Blank \t Leer \t Blanco \t Puste ";      // cells not trimmed, no final line feed
  const vxl::TranslationTable t = vxl::build_translations(text);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.at("Un").de, "Eins!");
  EXPECT_EQ(t.at("Plus").pl, "Więcej");
  EXPECT_EQ(t.at("Vide").de, "");
  EXPECT_EQ(t.at(" Blanc ").pl, " Puste ");
  EXPECT_FALSE(t.contains("Court"));
  EXPECT_FALSE(t.contains("#Commentaire"));
}

namespace {

std::set<std::string> placeholders(const std::string& s) {
  std::set<std::string> out;
  static const std::regex re(R"(\{[a-z]*\})");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

}  // namespace

// Every row of the embedded table has five non-empty cells, a key of its own
// and the same placeholders in every language.
TEST(Translations, EmbeddedTableIsWellFormed) {
  const std::string text(vxl::embedded_translations());
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::istringstream in(text);
  std::string line;
  std::set<std::string> keys;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto cells = split_tabs(line);
    ASSERT_EQ(cells.size(), 5u) << line;
    for (const auto& c : cells) EXPECT_FALSE(c.empty()) << line;
    EXPECT_TRUE(keys.insert(vxl::unescape_cell(cells[0])).second) << "repeated key: " << cells[0];
    const auto ph = placeholders(cells[0]);
    for (const auto& c : cells) EXPECT_EQ(placeholders(c), ph) << line;
    ++rows;
  }
  EXPECT_EQ(std::size_t(rows), vxl::build_translations(text).size());
}

// Only French puts a blank before a colon: the English, German, Spanish and
// Polish cells write "name: reason".
TEST(Translations, OnlyFrenchPutsABlankBeforeAColon) {
  std::istringstream in{std::string(vxl::embedded_translations())};
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto cells = split_tabs(line);
    for (std::size_t i = 1; i < cells.size(); ++i)
      EXPECT_EQ(cells[i].find(" :"), std::string::npos) << cells[i];
  }
}

namespace {

// The text of one C++ string literal starting at `i` (at the quote); moves
// `i` past it. Only the escapes the sources use are decoded.
std::string read_literal(const std::string& src, std::size_t& i) {
  std::string out;
  ++i;
  while (i < src.size() && src[i] != '"') {
    if (src[i] == '\\' && i + 1 < src.size()) {
      const char n = src[i + 1];
      out.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n);
      i += 2;
    } else {
      out.push_back(src[i++]);
    }
  }
  ++i;
  return out;
}

void skip_space(const std::string& src, std::size_t& i) {
  while (i < src.size()) {
    if (std::isspace(static_cast<unsigned char>(src[i]))) {
      ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) i = src.size();
    } else {
      break;
    }
  }
}

// One argument made only of adjacent string literals, or nothing.
std::optional<std::string> literal_arg(const std::string& src, std::size_t& i) {
  skip_space(src, i);
  if (i >= src.size() || src[i] != '"') return std::nullopt;
  std::string text;
  while (i < src.size() && src[i] == '"') {
    text += read_literal(src, i);
    skip_space(src, i);
  }
  return text;
}

struct TrCall {
  std::string file, fr, en;
};

// The (French, English) pair of a call whose first two arguments are
// literals, starting after its opening parenthesis; nothing otherwise.
std::optional<std::pair<std::string, std::string>> literal_pair(const std::string& src, std::size_t i) {
  auto fr = literal_arg(src, i);
  if (!fr || i >= src.size() || src[i] != ',') return std::nullopt;
  ++i;
  auto en = literal_arg(src, i);
  if (!en) return std::nullopt;
  return std::make_pair(*fr, *en);
}

// Every tr(lang, "fr", "en") call of the launcher's sources (every layer's
// folder) whose two texts are literals, and every text of a result line
// (Said("fr", "en"), .text("fr", "en", …)), worded by tr when drawn.
std::vector<TrCall> tr_calls() {
  std::vector<TrCall> calls;
  const fs::path dir = fs::path(VXR_SOURCE_DIR) / "launcher" / "src";
  const auto starts_name = [](const std::string& src, std::size_t pos) {
    return pos == 0 || !(std::isalnum(static_cast<unsigned char>(src[pos - 1])) || src[pos - 1] == '_');
  };
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string src = ss.str();
    const std::string file = e.path().filename().string();
    for (std::size_t pos = src.find("tr("); pos != std::string::npos; pos = src.find("tr(", pos + 3)) {
      if (!starts_name(src, pos)) continue;
      // Skip the language argument up to its comma at depth zero.
      std::size_t i = pos + 3;
      int depth = 0;
      for (; i < src.size(); ++i) {
        if (src[i] == '(') ++depth;
        if (src[i] == ')') {
          if (depth == 0) break;
          --depth;
        }
        if (src[i] == ',' && depth == 0) break;
        if (src[i] == '"' || src[i] == ';') break;
      }
      if (i >= src.size() || src[i] != ',') continue;
      if (auto pair = literal_pair(src, i + 1)) calls.push_back({file, pair->first, pair->second});
    }
    for (const std::string_view head : {"Said(", ".text("}) {
      for (std::size_t pos = src.find(head); pos != std::string::npos; pos = src.find(head, pos + 1)) {
        if (head == "Said(" && !starts_name(src, pos)) continue;
        if (auto pair = literal_pair(src, pos + head.size()))
          calls.push_back({file, pair->first, pair->second});
      }
    }
  }
  return calls;
}

}  // namespace

// Every text the code passes to tr, or keeps for a result line, has its
// row, in every language.
TEST(Translations, EveryTextOfTheCodeHasARow) {
  const vxl::TranslationTable table = vxl::build_translations(vxl::embedded_translations());
  const auto calls = tr_calls();
  EXPECT_GT(calls.size(), 3u);  // the scan itself works
  for (const auto& c : calls) {
    const auto it = table.find(c.fr);
    if (it == table.end()) {
      ADD_FAILURE() << c.file << ": no translation row for \"" << c.fr << "\"";
      continue;
    }
    EXPECT_EQ(placeholders(c.fr), placeholders(c.en)) << c.file << ": " << c.fr;
    for (const std::string* cell : {&it->second.de, &it->second.es, &it->second.pl}) {
      EXPECT_FALSE(cell->empty()) << c.fr;
      EXPECT_EQ(placeholders(*cell), placeholders(c.fr)) << c.file << ": " << c.fr;
    }
  }
}

// A count agrees with its word in every language; Polish has a form for
// 2–4 (not 12–14) and one for the rest.
TEST(Tr, CountsAgreeInNumber) {
  const vxl::CountWords more{"+ {n} autre", "+ {n} autres", "+ {n} more", "+ {n} more"};
  const vxl::CountWords pictures{"{n} image", "{n} images", "{n} picture", "{n} pictures"};
  const vxl::CountWords files{"{n} fichier", "{n} fichiers", "{n} file", "{n} files"};
  struct Case {
    const vxl::CountWords* words;
    std::uint8_t lang;
    std::uint64_t n;
    const char* want;
  };
  const Case cases[] = {
      {&more, 0, 1, "+ 1 autre"},        {&more, 0, 3, "+ 3 autres"},       {&more, 1, 1, "+ 1 more"},
      {&more, 2, 1, "+ 1 weiterer"},     {&more, 2, 4, "+ 4 weitere"},      {&more, 3, 2, "+ 2 más"},
      {&more, 4, 5, "+ 5 więcej"},       {&pictures, 0, 1, "1 image"},      {&pictures, 0, 0, "0 image"},
      {&pictures, 0, 148, "148 images"}, {&pictures, 1, 1, "1 picture"},    {&pictures, 1, 0, "0 pictures"},
      {&pictures, 2, 1, "1 Bild"},       {&pictures, 2, 12, "12 Bilder"},   {&pictures, 3, 1, "1 imagen"},
      {&pictures, 3, 7, "7 imágenes"},   {&pictures, 4, 1, "1 obraz"},      {&pictures, 4, 2, "2 obrazy"},
      {&pictures, 4, 4, "4 obrazy"},     {&pictures, 4, 5, "5 obrazów"},    {&pictures, 4, 12, "12 obrazów"},
      {&pictures, 4, 14, "14 obrazów"},  {&pictures, 4, 22, "22 obrazy"},   {&pictures, 4, 111, "111 obrazów"},
      {&pictures, 4, 0, "0 obrazów"},    {&files, 4, 3, "3 pliki"},         {&files, 4, 25, "25 plików"},
      {&files, 2, 1, "1 Datei"},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::tr_count(c.lang, c.n, *c.words), c.want) << int(c.lang) << " " << c.n;
}

// A German, Spanish or Polish text stands for one thing only: two rows whose
// English texts differ (beyond capitals) never share a translation, or two
// buttons of one page ("Mettre à jour" and "Actualiser", "Arrêter" and
// "Annuler") would read alike.
TEST(Translations, NoTranslationStandsForTwoThings) {
  const std::string text(vxl::embedded_translations());
  const auto folded = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const char* languages[] = {"German", "Spanish", "Polish"};
  // Per language: a translation → the English text of the first row using it.
  std::map<std::string, std::string> seen[3];
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto cells = split_tabs(line);
    if (cells.size() < 5) continue;
    const std::string en = folded(vxl::unescape_cell(cells[1]));
    for (int l = 0; l < 3; ++l) {
      const std::string shown = vxl::unescape_cell(cells[std::size_t(2 + l)]);
      const auto [it, fresh] = seen[l].emplace(shown, en);
      EXPECT_TRUE(fresh || it->second == en)
          << languages[l] << " \"" << shown << "\" stands for \"" << it->second << "\" and \"" << en << "\"";
    }
  }
}

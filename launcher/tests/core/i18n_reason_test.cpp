// The table of the system's reasons: every row in the five languages, the
// reasons a player meets mapped to rows, the rest kept as the system says.
#include "i18n_reason.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <set>
#include <string>

#include "i18n.h"

namespace {

std::error_code code(int err) { return {err, std::generic_category()}; }

}  // namespace

// Each row of the reason table has its row in the translation table, with
// German, Spanish and Polish, and each language words it apart from the
// system's English.
TEST(Reasons, EveryRowHasItsFiveLanguages) {
  const vxl::TranslationTable table = vxl::build_translations(vxl::embedded_translations());
  ASSERT_FALSE(vxl::reason_rows().empty());
  for (const vxl::ReasonRow& row : vxl::reason_rows()) {
    EXPECT_FALSE(row.fr.empty());
    EXPECT_FALSE(row.en.empty());
    const auto it = table.find(row.fr);
    ASSERT_NE(it, table.end()) << "no translation row for \"" << row.fr << "\"";
    for (const std::string* cell : {&it->second.de, &it->second.es, &it->second.pl})
      EXPECT_FALSE(cell->empty());
    // Five different words: no language falls back to another.
    const std::set<std::string> words = {std::string(row.fr), std::string(row.en), it->second.de,
                                         it->second.es, it->second.pl};
    EXPECT_EQ(words.size(), 5u) << row.fr;
    // A reason reads after a name, mid-line: no capital to begin it (German
    // nouns keep theirs).
    for (const std::string_view w :
         {row.fr, row.en, std::string_view(it->second.es), std::string_view(it->second.pl)})
      EXPECT_FALSE(std::isupper(static_cast<unsigned char>(w.front()))) << w;
  }
  // The words of a program not installed and of its status, too.
  for (const char* key : {"{p} n'est pas installé", "code {n}", "aucune application pour l'ouvrir"})
    EXPECT_NE(table.find(key), table.end()) << key;
}

// The reasons a player meets each have their row, in every language; one
// the table does not know keeps the system's own text.
TEST(Reasons, SystemCodesMapToRows) {
  const struct {
    int err;
    const char* de;
  } cases[] = {
      {EROFS, "schreibgeschützter Datenträger"},
      {EACCES, "Zugriff verweigert"},
      {EPERM, "Zugriff verweigert"},
      {ENOENT, "Datei oder Ordner nicht gefunden"},
      {ENOTDIR, "ist kein Ordner"},
      {EISDIR, "ist ein Ordner"},
      {EEXIST, "existiert bereits"},
      {ENOSPC, "kein Speicherplatz mehr auf dem Datenträger"},
      {EDQUOT, "Speicherkontingent überschritten"},
      {EIO, "der Datenträger konnte nicht gelesen oder beschrieben werden"},
      {EXDEV, "auf einem anderen Datenträger: kann nicht dorthin verschoben werden"},
      {ENAMETOOLONG, "Name zu lang"},
      {EMLINK, "zu viele Verknüpfungen"},
      {EBUSY, "wird von einem anderen Programm verwendet"},
  };
  for (const auto& c : cases) {
    const std::error_code ec = code(c.err);
    EXPECT_EQ(vxl::reason_words(2, ec), c.de) << ec.message();
    // Every language words it; none shows the system's English.
    for (std::uint8_t lang = 0; lang < 5; ++lang) {
      const std::string words = vxl::reason_words(lang, ec);
      EXPECT_FALSE(words.empty());
      if (lang != 1) {
        EXPECT_NE(words, ec.message()) << int(lang) << ": " << words;
      }
    }
  }
  // Also through a category other than the generic one.
  EXPECT_EQ(vxl::reason_words(2, std::error_code(EROFS, std::system_category())),
            "schreibgeschützter Datenträger");
  // Unknown: as the system says it.
  EXPECT_EQ(vxl::reason_words(2, code(EPROTO)), code(EPROTO).message());
}

TEST(Reasons, ProgramsNotInstalledOrFailing) {
  const struct {
    vxl::Said said;
    std::uint8_t lang;
    std::string want;
  } cases[] = {
      {vxl::program_missing_said("xdg-open"), 0, "xdg-open n'est pas installé"},
      {vxl::program_missing_said("xdg-open"), 2, "xdg-open ist nicht installiert"},
      {vxl::program_missing_said("gio"), 4, "gio nie jest zainstalowany"},
      {vxl::program_start_said("zenity", code(ENOENT)), 3, "zenity no está instalado"},
      // French puts a blank before the colon; the other languages do not.
      {vxl::program_start_said("zip", code(EACCES)), 0, "zip : accès refusé"},
      {vxl::program_start_said("zip", code(EACCES)), 1, "zip: permission denied"},
      {vxl::program_start_said("zip", code(EACCES)), 2, "zip: Zugriff verweigert"},
      {vxl::program_start_said("zip", code(EROFS)), 3, "zip: disco de solo lectura"},
      {vxl::program_code_said("xdg-open", 4), 4, "xdg-open: kod 4"},
      {vxl::folder_not_opened("/r", vxl::program_missing_said("xdg-open")), 2,
       "Ordner konnte nicht geöffnet werden: /r (xdg-open ist nicht installiert)."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.said.words(c.lang), c.want);
}

// Where a line that does not fit may end: at a blank, after a path's "/",
// never inside a date, and never before a mark that belongs to the word
// before it.
#include "text_fit.h"

#include <gtest/gtest.h>

#include <string_view>

#include "unit_widths.h"

using namespace vxl;

namespace {

struct Case {
  std::string_view text;
  float room;
  std::string_view want;
};

template <std::size_t N>
void expect_breaks(const Case (&cases)[N]) {
  const auto width = vxl_test::unit_width;  // one unit a character
  for (const Case& c : cases) EXPECT_EQ(break_lines(c.text, c.room, width), c.want) << c.text << " in " << c.room;
}

}  // namespace

// A long line breaks at a blank, a path after a "/", and inside a name only
// when that name alone is wider than the line (then at whole characters).
TEST(CardWidgets, LongLinesBreakAfterASlash) {
  const Case cases[] = {
      {"Copie créée : /a/b", 40, "Copie créée : /a/b"},  // fits: unchanged
      {"/home/joueur/mods/hd_upscayl/hd", 20, "/home/joueur/mods/\nhd_upscayl/hd"},
      {"/jeux/images_des_decors_originaux/x", 30, "/jeux/\nimages_des_decors_originaux/x"},
      // One name wider than the line: cut inside it, whole characters kept.
      {"/jeux/ééééééééééé/x", 8, "/jeux/\néééééééé\nééé/x"},
      {"Pack créé : /home/joueur/mods/pack", 20, "Pack créé : /home/\njoueur/mods/pack"},
      // A blank that breaks is not carried to the next line.
      {"un deux  trois", 7, "un deux\ntrois"},
      // Line feeds of the text stay, each line broken on its own.
      {"Erreur :\n/home/joueur/mods/x", 14, "Erreur :\n/home/joueur/\nmods/x"},
      // No room: one character a line rather than none.
      {"ab/c", 0, "a\nb\n/\nc"},
  };
  expect_breaks(cases);
}

TEST(TextFit, DatesAndLeaningMarksStayOnTheirLine) {
  const Case cases[] = {
      // A save's line: the date and its time go down whole, never "12/03/".
      {"Lieu 12 · 12/03/2024 21:30", 20, "Lieu 12 ·\n12/03/2024 21:30"},
      {"Lokacja 7 · 01/11/2023 09:05", 22, "Lokacja 7 ·\n01/11/2023 09:05"},
      {"Partie 3 12/03/2024 21:30", 16, "Partie 3\n12/03/2024 21:30"},
      // A date wider than the line is cut like any name too long.
      {"12/03/2024", 6, "12/03/\n2024"},
      // Paths still break after their slashes, digits or not.
      {"/saves/2024/x", 8, "/saves/\n2024/x"},
      {"/home/joueur/mods/hd_upscayl/hd", 20, "/home/joueur/mods/\nhd_upscayl/hd"},
      // French puts a blank before ";", ":", "!", "?": the mark stays at the
      // end of its line, and so does a middle dot, even when the word
      // before it then goes down too.
      {"quelques minutes ; personnages et objets", 17, "quelques\nminutes ;\npersonnages et\nobjets"},
      {"Le dossier : mods", 11, "Le\ndossier :\nmods"},
      {"C'est prêt ! Jouez", 10, "C'est\nprêt !\nJouez"},
      {"Partie 3 · lieu 12", 8, "Partie\n3 · lieu\n12"},
      {"un deux  ; trois", 8, "un\ndeux  ;\ntrois"},
  };
  expect_breaks(cases);
}

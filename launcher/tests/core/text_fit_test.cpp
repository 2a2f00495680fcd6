// Where a line that does not fit may end: dates stay whole, and a mark that
// belongs to the word before it never starts a line.
#include "text_fit.h"

#include <gtest/gtest.h>

#include <string_view>

#include "unit_widths.h"

using namespace vxl;

TEST(TextFit, DatesAndLeaningMarksStayOnTheirLine) {
  const auto width = vxl_test::unit_width;  // one unit a character
  struct Case {
    std::string_view text;
    float room;
    std::string_view want;
  };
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
  for (const Case& c : cases) EXPECT_EQ(break_lines(c.text, c.room, width), c.want) << c.text << " in " << c.room;
}

/*
 * Words a Said piece by piece in one language, and turns a card's result line and its later
 * failure into the colour and strings a card draws.
 */
#include "i18n_said.h"

#include "i18n.h"

namespace vxl {

std::string Said::words(std::uint8_t lang) const {
  std::string out;
  for (const Piece& p : pieces_) {
    // A piece without French or English text is a raw value appended as is.
    if (p.fr.empty() && p.en.empty()) {
      out += p.value;
      continue;
    }
    std::string text = tr(lang, p.fr, p.en);
    out += p.slot.empty() ? text : subst(std::move(text), p.slot, p.value);
  }
  return out;
}

ShownLine shown_line(const std::optional<ResultLine>& line, std::uint8_t lang) {
  if (!line) return std::nullopt;
  ShownResult shown{{line->ok, line->said.words(lang)}, std::nullopt};
  if (line->then_failed) shown.then_failed = line->then_failed->words(lang);
  return shown;
}

}  // namespace vxl

/*
 * Gives each interface text in one of five languages. French and English come straight from the
 * caller, while German, Spanish and Polish come from a table parsed out of text linked into the
 * program and keyed by the unescaped French cell. tr picks the row's column and falls back to
 * English when the key or the cell is missing. tr_count chooses the singular or plural for the
 * language before calling tr, then puts the number in with subst.
 */
#include "i18n.h"

#include <mutex>

extern "C" {
extern const char vxl_embed_translations[];
extern const char vxl_embed_translations_end[];
}

namespace vxl {

std::string_view embedded_translations() {
  // The size is the distance between the two linked symbols, so the view covers everything from
  // the start symbol up to the end symbol.
  return std::string_view(vxl_embed_translations, std::size_t(vxl_embed_translations_end - vxl_embed_translations));
}

std::string unescape_cell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    // A backslash that ends the cell has nothing to escape and is kept: "a\" stays "a\".
    if (c != '\\' || i + 1 == cell.size()) {
      out.push_back(c);
      continue;
    }
    const char n = cell[++i];
    switch (n) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      // An unknown escape keeps both characters: "\x" stays "\x".
      default:
        out.push_back('\\');
        out.push_back(n);
        break;
    }
  }
  return out;
}

TranslationTable build_translations(std::string_view text) {
  TranslationTable table;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // After the last line nl equals text.size(), so pos passes the end and the loop stops.
    pos = nl + 1;
    // Lines ending in CRLF lose their carriage return here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t\r\v\f") == std::string_view::npos) continue;
    // Only a '#' in the very first column marks a comment; an indented '#' line is parsed as a
    // row.
    if (line.front() == '#') continue;
    std::string_view cells[5];
    std::size_t count = 0;
    std::size_t start = 0;
    // At most five cells are cut. Anything after a fifth tab is dropped, and a row with fewer
    // cells is skipped below. The English cell (1) is never stored.
    while (count < 5) {
      const auto tab = line.find('\t', start);
      cells[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (count < 5) continue;
    // A French key that appears twice keeps its later row.
    table.insert_or_assign(unescape_cell(cells[0]),
                           TranslationRow{unescape_cell(cells[2]), unescape_cell(cells[3]), unescape_cell(cells[4])});
  }
  return table;
}

namespace {

// Built once, on the first lookup that needs it, and never freed: worker
// threads may still translate while the process ends.
const TranslationTable& table() {
  static const TranslationTable* t = new TranslationTable(build_translations(embedded_translations()));
  return *t;
}

}  // namespace

std::string tr(std::uint8_t lang, std::string_view fr, std::string_view en) {
  if (lang == 0) return std::string(fr);
  // Languages 0 and 1 never build the table; any value above 4 reads as English.
  if (lang == 1 || lang > 4) return std::string(en);
  const TranslationTable& t = table();
  // StringHash's is_transparent and std::equal_to<> let the lookup take the string_view without
  // building a std::string.
  const auto it = t.find(fr);
  if (it == t.end()) return std::string(en);
  const std::string& text = lang == 2 ? it->second.de : lang == 3 ? it->second.es : it->second.pl;
  // An empty cell in the row also falls back to English.
  return text.empty() ? std::string(en) : text;
}

std::string tr_count(std::uint8_t lang, std::uint64_t n, const CountWords& w) {
  std::string text;
  switch (lang) {
    case 0:  // French counts 0 and 1 as singular
      text = std::string(n <= 1 ? w.fr_one : w.fr_many);
      break;
    case 1:
      text = std::string(n == 1 ? w.en_one : w.en_many);
      break;
    // For Polish, 1 uses the singular row. Otherwise the plural row's "few|many" is split: 22
    // gives few (22%10 is 2), 12 gives many (12%100 is 12), and 25 gives many. A text without '|',
    // such as the English fallback, is used whole.
    case 4: {
      if (n == 1) {
        text = tr(lang, w.fr_one, w.en_one);
        break;
      }
      const std::string forms = tr(lang, w.fr_many, w.en_many);
      const bool few = n % 10 >= 2 && n % 10 <= 4 && !(n % 100 >= 12 && n % 100 <= 14);
      const auto bar = forms.find('|');
      text = bar == std::string::npos ? forms : few ? forms.substr(0, bar) : forms.substr(bar + 1);
      break;
    }
    default:
      text = n == 1 ? tr(lang, w.fr_one, w.en_one) : tr(lang, w.fr_many, w.en_many);
  }
  // The number goes in after the form is chosen, so every "{n}" in any language receives it.
  return subst(std::move(text), "{n}", std::to_string(n));
}

std::string subst(std::string text, std::string_view key, std::string_view value) {
  if (key.empty()) return text;
  std::size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string::npos) {
    text.replace(pos, key.size(), value);
    // Scanning resumes after the inserted value, so a value that contains the key is not replaced
    // again.
    pos += value.size();
  }
  return text;
}

}  // namespace vxl

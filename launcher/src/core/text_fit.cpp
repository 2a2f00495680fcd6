#include "text_fit.h"

namespace vxl {

std::string fit_text_end(std::string_view text, float room, const std::function<float(std::string_view)>& width) {
  if (width(text) <= room) return std::string(text);
  const std::string_view ellipsis = "…";
  // Drop whole UTF-8 characters from the front until the rest fits.
  std::size_t start = 0;
  while (start < text.size()) {
    ++start;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    std::string candidate = std::string(ellipsis) + std::string(text.substr(start));
    if (width(candidate) <= room) return candidate;
  }
  return std::string(ellipsis);
}

std::string fit_text_start(std::string_view text, float room, const std::function<float(std::string_view)>& width) {
  if (width(text) <= room) return std::string(text);
  const std::string_view ellipsis = "…";
  // Drop whole UTF-8 characters from the end until the rest fits.
  std::size_t end = text.size();
  while (end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string candidate = std::string(text.substr(0, end)) + std::string(ellipsis);
    if (width(candidate) <= room) return candidate;
  }
  return std::string(ellipsis);
}

namespace {

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// Marks that lean on the word before them (French puts a blank before the
// first five): a line never starts with one.
bool leans_back(std::string_view rest) {
  for (std::string_view mark : {";", ":", "!", "?", "»", "·"})
    if (rest.starts_with(mark)) return true;
  return false;
}

// A time of day starts `rest`: digits, ":" and a digit (21:30).
bool time_starts(std::string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && digit(rest[n])) ++n;
  return n > 0 && n + 1 < rest.size() && rest[n] == ':' && digit(rest[n + 1]);
}

// Whether a line may end at text[i], a blank or a "/". A "/" between two
// digits is inside a date (12/03/2024), and a blank after a number and
// before a time joins a date to its time; a blank before a mark that leans
// back keeps the mark on its word's line.
bool may_break_at(std::string_view text, std::size_t i) {
  if (text[i] == '/') return i == 0 || i + 1 >= text.size() || !digit(text[i - 1]) || !digit(text[i + 1]);
  std::size_t before = i, after = i;
  while (before > 0 && text[before - 1] == ' ') --before;
  while (after < text.size() && text[after] == ' ') ++after;
  const std::string_view rest = text.substr(after);
  if (before > 0 && digit(text[before - 1]) && time_starts(rest)) return false;
  return !leans_back(rest);
}

// One line of `text` broken into lines that fit, appended to `out`.
void break_paragraph(std::string_view text, float room, const std::function<float(std::string_view)>& width,
                     std::string& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::string_view rest = text.substr(start);
    if (width(rest) <= room) {
      out += rest;
      return;
    }
    // The last place to end the line that still fits; widths only grow.
    std::size_t cut = std::string_view::npos, resume = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
      if ((text[i] != ' ' && text[i] != '/') || !may_break_at(text, i)) continue;
      const std::size_t end = text[i] == '/' ? i + 1 : i;
      if (end == start) continue;
      if (width(text.substr(start, end - start)) > room) break;
      cut = end;
      resume = i + 1;
    }
    if (cut == std::string_view::npos) {
      // One name wider than the line: as many whole characters as fit.
      std::size_t end = start;
      do {
        std::size_t next = end + 1;
        while (next < text.size() && continuation_byte(text[next])) ++next;
        if (end > start && width(text.substr(start, next - start)) > room) break;
        end = next;
      } while (end < text.size());
      cut = resume = end;
    }
    out += text.substr(start, cut - start);
    while (resume < text.size() && text[resume] == ' ') ++resume;
    if (resume < text.size()) out += '\n';
    start = resume;
  }
}

}  // namespace

std::string break_lines(std::string_view text, float room, const std::function<float(std::string_view)>& width) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    break_paragraph(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start), room,
                    width, out);
    if (feed == std::string_view::npos) return out;
    out += '\n';
    start = feed + 1;
  }
}

}  // namespace vxl

// What a result, error or status line says, kept as what happened and its
// values rather than as words: the window words it in the language of the
// frame that draws it, so a change of language re-words lines already shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxl {

class Said {
 public:
  // One piece: a text of the program (its French and English, worded by tr)
  // whose `slot` mark, when given, takes `value`; or, without a text, the
  // value shown as it is (a path, a number, a system's message).
  struct Piece {
    std::string fr, en;
    std::string slot;
    std::string value;
    bool operator==(const Piece&) const = default;
  };

  Said() = default;
  // A text of the program alone.
  Said(std::string_view fr, std::string_view en) { text(fr, en); }

  Said& text(std::string_view fr, std::string_view en) { return text(fr, en, {}, {}); }
  Said& text(std::string_view fr, std::string_view en, std::string_view slot, std::string value) {
    pieces_.push_back({std::string(fr), std::string(en), std::string(slot), std::move(value)});
    return *this;
  }
  Said& value(std::string value) {
    pieces_.push_back({{}, {}, {}, std::move(value)});
    return *this;
  }
  // What is said next is about `subject` (a path, a program): "<subject> : "
  // in French, "<subject>: " in the other languages.
  Said& about(std::string subject) { return text("{s} : ", "{s}: ", "{s}", std::move(subject)); }
  Said& then(const Said& more) {
    pieces_.insert(pieces_.end(), more.pieces_.begin(), more.pieces_.end());
    return *this;
  }

  bool empty() const { return pieces_.empty(); }

  // The pieces worded in language `lang` one after the other.
  std::string words(std::uint8_t lang) const;

  bool operator==(const Said&) const = default;

 private:
  std::vector<Piece> pieces_;
};

// A card's result line: what happened, green when it went well. When the
// action went well and a step after it failed (a zip made, its folder not
// shown), that failure is a red line of its own under the green one: a
// success never reads as a failure.
struct ResultLine {
  bool ok = false;
  Said said;
  std::optional<Said> then_failed = std::nullopt;
  bool operator==(const ResultLine&) const = default;
};

// The line as a card draws it: green or red and its words (the pair), and
// the words of the failure after it, if any.
struct ShownResult : std::pair<bool, std::string> {
  std::optional<std::string> then_failed;
  bool operator==(const ShownResult&) const = default;
};
using ShownLine = std::optional<ShownResult>;
ShownLine shown_line(const std::optional<ResultLine>& line, std::uint8_t lang);

}  // namespace vxl

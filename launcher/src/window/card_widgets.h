// The drawing pieces every card shares: title, status line, badge, flags, a
// picture over a rectangle, the model, resolution and resume-slot choosers,
// a path shown relative to the project root, and the card frame. The pure
// parts (crop, candidate lists, texts) are apart so tables test them.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs.h"
#include "textures.h"
#include "settings_game.h"
#include "text_fit.h"

namespace vxl {

// A running job's progress line, `width` wide: a bar, or the text alone
// while the total is unknown.
void progress_line(const ProgressView& view, float width);

// What a shown value is: a path keeps its end when cut, a text its start.
enum class ValueKind : std::uint8_t { Path, Text };
std::string fit_shown(ValueKind kind, std::string_view text, float room,
                      const std::function<float(std::string_view)>& width);

// The screen column where the current card's content ends: the window's
// content edge, or the wrap column that the card frame (or a part inside
// the card) set inside it.
float card_content_right();
// Moves to the place after the previous control on this line when a
// control `width` wide ends there before card_content_right(), and tells
// whether it did; else the next control starts the next line, where the
// previous one left the cursor.
bool same_line_fits(float width);
// The same, for a caller that needs not know.
void same_line_if_fits(float width);
// The width of a check box or radio button with its text.
float choice_width(std::string_view text);

// A card title: the display face at 25, in yellow.
void section_title(std::string_view text);
// A 14 x 14 dot (green when ok, red otherwise), the label, the value weak.
// A path keeps to one line (its start gives way to "…", the whole on
// hover); a text, an error above all, wraps and shows whole.
void status_line(bool ok, std::string_view label, std::string_view value, ValueKind kind = ValueKind::Path);

// Scrolls the area around the item just drawn, once and as little as
// needed, so that the item shows, on the frame where what it shows
// (`shown`; none when nothing is) differs from what it showed before under
// `id` in the current ID scope. The player's own scrolling between two
// changes is left alone.
void reveal_when_changed(std::string_view id, std::optional<std::string_view> shown);

// A badge painted at `anchor` (its top edge): align 0 left edge there, 1
// centred, other values right edge there.
void text_badge(ImDrawList* dl, std::uint16_t align, std::string_view text, ImU32 fill, ImU32 text_colour,
                ImVec2 anchor);

// The flag of a language (0 fr, 1 en, 2 de, 3 es, 4 pl; any other: en)
// filling [min, max].
void paint_flag(ImDrawList* dl, ImVec2 min, ImVec2 max, std::uint8_t lang);

// The part of `uv` ([u0, v0, u1, v1]) that covers a rectangle of size
// `rect_w` x `rect_h` for a texture of `tex_w` x `tex_h` pixels, cropped
// around the focus point (-1 .. 1); the picture's pixels are 1.2 times as
// high as wide (a 4:3 screen of 320 x 200).
std::array<float, 4> fit_uv(float rect_w, float rect_h, float tex_w, float tex_h, std::array<float, 4> uv,
                            float focus);
// A rounded fill whose edge the stroke drawn right after it (at least one
// pixel wide, opaque) covers: drawn without a soft edge of its own, which
// the stroke would hide anyway, so a software renderer has fewer triangles.
void fill_under_stroke(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 colour, float rounding);

// The tint byte of an opacity.
std::uint8_t opacity_byte(float opacity);
void paint_image_fit(ImDrawList* dl, ImVec2 min, ImVec2 max, const Texture& texture, std::array<float, 4> uv,
                     float opacity, float focus);

// `text` as the window shows it: each invalid UTF-8 sequence and each
// control character (line breaks included) as U+FFFD.
std::string shown_text(std::string_view text);

// One entry of a chooser: the value it sets, and why it cannot be chosen
// when so (the entry is then greyed, with the reason on hover).
struct ChooserEntry {
  std::string value;
  std::optional<std::string> refusal;
};

// A chooser of upscaler models; true when the choice changed. Entries show
// their value through shown_text.
bool model_combo(std::string_view id, std::string& selected, const std::vector<ChooserEntry>& models);
bool model_combo_salted(std::string_view salt, std::size_t index, std::string& selected,
                        const std::vector<ChooserEntry>& models);

using Size2 = std::pair<std::uint32_t, std::uint32_t>;
// The window sizes offered besides the screen's.
extern const std::array<Size2, 16> kWindowSizes;
// The game window's size as the settings give it.
Size2 current_window_size(const GameSettings& s);
// The chooser's entries: sorted, without repeats.
std::vector<Size2> resolution_candidates(const GameSettings& s, std::optional<Size2> screen);
// "1920 × 1080", with " (écran)" / " (screen)" for the screen's own size.
std::string resolution_text(Size2 size, std::optional<Size2> screen, std::uint8_t lang);
void resolution_combo(GameSettings& s, std::optional<Size2> screen, std::uint8_t lang);

// The text of one resume-slot entry.
std::string resume_slot_text(std::uint32_t slot, std::uint32_t location, std::uint32_t last_played,
                             std::uint8_t lang);
// The resume chooser's pop-up: "the last one played", then one entry per
// (slot, location); the choice is written into `resume_slot` afterwards.
void resume_slot_list(std::uint32_t& choice, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                      std::uint32_t last_played, std::uint8_t lang, std::uint32_t& resume_slot);

// `fallback` without a path; else the path with a leading `base` removed
// when it lies under it.
std::string relative_path_text(const std::filesystem::path& base, const std::optional<std::filesystem::path>& path,
                               std::string_view fallback);

// The looks of the cards' buttons.
enum class ButtonLook : std::uint8_t {
  Plain,
  Play,     // strong black text on a gold fill
  Confirm,  // red text: the button that carries out a destructive action
};

// Pushes a button look for the life of the object.
class ButtonLookScope {
 public:
  explicit ButtonLookScope(ButtonLook look);
  ~ButtonLookScope();
  ButtonLookScope(const ButtonLookScope&) = delete;
  ButtonLookScope& operator=(const ButtonLookScope&) = delete;

 private:
  int colours_ = 0;
  bool font_ = false;
};

// The frame around a card, for the life of the object: margin 14, radius
// 12, fill (31, 27, 56), a 2 px stroke (74, 58, 140), 10 px of space after
// it.   { CardFrame card; section_title(...); ... }
class CardFrame {
 public:
  CardFrame();
  ~CardFrame();
  CardFrame(const CardFrame&) = delete;
  CardFrame& operator=(const CardFrame&) = delete;

 private:
  ImDrawListSplitter split_;  // the frame goes under the content once its height is known
  float work_right_ = 0.0f;     // the layout's right edges around the card
  float content_right_ = 0.0f;
};

}  // namespace vxl

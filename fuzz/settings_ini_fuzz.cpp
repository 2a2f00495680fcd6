// settings.ini read, changed, written and read again: the input gives the
// file's text and the changes. Whatever the writer accepts reads back as
// written; what it refuses keeps its old value; the file stays readable.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "settings.h"
#include "settings_game.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const fs::path file = vxr_fuzz::scratch() / "settings.ini";
  // The changes first, the file's text is the rest.
  const std::uint8_t which = in.ConsumeIntegral<std::uint8_t>();
  const bool flag = in.ConsumeBool();
  const std::uint32_t number = in.ConsumeIntegral<std::uint32_t>();
  const std::string dir = in.ConsumeRandomLengthString(40);
  std::vector<std::string> names;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) names.push_back(in.ConsumeRandomLengthString(20));
  const std::string text = in.ConsumeRemainingBytesAsString();
  vxr_fuzz::write_file(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

  const vxl::GameSettings before = vxl::load_game_settings_from(file, false);
  VXR_FUZZ_CHECK(before == vxl::parse_game_settings(vxl::is_valid_utf8(text) ? text : "", vxl::default_game_settings(false)));
  vxl::GameSettings now = before;
  if (which & 1) now.vsync = flag;
  if (which & 2) now.fullscreen = !flag;
  if (which & 4) now.music_volume = number % 101;
  if (which & 8) now.window_scale = 1 + number % 16;
  if (which & 16) now.filter = static_cast<vxl::DisplayFilter>(number % vxl::kDisplayFilterCount);
  if (which & 32) now.dir = dir;
  if (which & 64) now.disabled = names;
  if (which & 128) now.walk_speed = static_cast<vxl::WalkSpeed>(number % 3);

  const auto err = vxl::save_game_settings_to(file, now, before);
  const vxl::GameSettings after = vxl::load_game_settings_from(file, false);
  const auto items_before = vxl::game_settings_items(before), items_now = vxl::game_settings_items(now),
             items_after = vxl::game_settings_items(after);
  // Compared as the file holds them: the record's empty list and its list
  // of one empty name are the same text.
  if (!err) {
    VXR_FUZZ_CHECK(items_after == items_now);
  } else {
    for (std::size_t i = 0; i < items_after.size(); ++i)
      VXR_FUZZ_CHECK(items_after[i] == items_now[i] || items_after[i] == items_before[i]);
  }
  // A file that was text stays text.
  if (vxl::is_valid_utf8(text)) {
    std::ifstream back(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    VXR_FUZZ_CHECK(vxl::is_valid_utf8(written));
  }
  return 0;
}

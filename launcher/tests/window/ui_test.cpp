// The toolkit labels of the window's controls: the text shows as written
// whatever its "#" marks, and the id alone gives the control's identity.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "ui.h"

namespace {

// What the toolkit draws of a label, zero-width spaces left out (they take
// no room on screen).
std::string shown(const std::string& label) {
  const char* end = ImGui::FindRenderedTextEnd(label.c_str());
  std::string out(label.c_str(), end);
  for (std::size_t at; (at = out.find("\xE2\x80\x8B")) != std::string::npos;) out.erase(at, 3);
  return out;
}

TEST(ControlLabels, TextShowsAsWrittenAndIdGivesIdentity) {
  const ImGuiID id_only = ImHashStr("###card7");
  for (std::string_view text : {"x#", "#", "##", "x##", "a##b", "a###b", "C# 100 %", "#a#", "plain", ""}) {
    SCOPED_TRACE(std::string(text));
    const std::string with_id = vxl::ui::label_for(text, "card7");
    EXPECT_EQ(shown(with_id), text);
    EXPECT_EQ(ImHashStr(with_id.c_str()), id_only);
    EXPECT_EQ(shown(vxl::ui::label_for(text)), text);
  }
}

}  // namespace

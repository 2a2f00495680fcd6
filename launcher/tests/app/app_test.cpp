// The application record as the window's creator makes it, without a window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <fstream>

#include "app.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

class CreateAppTest : public vxl_test::TempProjectTest {
 protected:
  CreateAppTest() : TempProjectTest("vxl_app_", "VexwoldRecomp") {}
  void prepare() override {
    root_env_.emplace("VXR_ROOT", root_.string());
    ImGui::CreateContext();
  }
  void clean_up() override {
    ImGui::DestroyContext();
    root_env_.reset();
  }

  std::optional<vxl_test::ScopedEnv> root_env_;
};

}  // namespace

TEST_F(CreateAppTest, StartValuesAndTheLook) {
  std::ofstream(config_ / "launcher.ini") << "lang=es\ngame_path=/cd\nmusic_mute=1\ncheck_updates=0\n";
  auto app = vxl::create_app({});
  EXPECT_EQ(app->setup.project_root, root_);
  EXPECT_EQ(app->setup.settings.lang, 3);
  EXPECT_EQ(app->setup.settings, app->setup.settings_saved);
  EXPECT_EQ(app->setup.game_settings, app->setup.game_settings_saved);
  EXPECT_EQ(app->mods.upscayl_model, "digital-art-4x");
  EXPECT_EQ(app->mods.part_models[3], "digital-art-4x");
  EXPECT_EQ(app->mods.hd_parts, (std::array<bool, 4>{true, true, true, false}));
  EXPECT_TRUE(app->mods.same_model_for_all);
  EXPECT_FALSE(app->setup.shown);
  EXPECT_TRUE(app->jobs.busy.is_checking());  // the first requirements check is on its way
  EXPECT_EQ(app->game.music.volume, 25u);
  EXPECT_FALSE(app->game.music.playing);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.ItemSpacing.x, 8.0f);
  EXPECT_EQ(style.ItemSpacing.y, 7.0f);
  EXPECT_EQ(style.FramePadding.x, 10.0f);
  EXPECT_EQ(style.FramePadding.y, 5.0f);
  EXPECT_EQ(style.FrameRounding, 8.0f);
  const ImVec4 panel = style.Colors[ImGuiCol_WindowBg];
  EXPECT_EQ(int(panel.x * 255.0f + 0.5f), 20);
  EXPECT_EQ(int(panel.y * 255.0f + 0.5f), 17);
  EXPECT_EQ(int(panel.z * 255.0f + 0.5f), 36);
  vxl::drop_app(std::move(app));
}

// With no game folder chosen, a game extracted beside the project becomes the
// game folder; only the live settings change, so the first frame saves it.
TEST_F(CreateAppTest, DefaultGameFolderBesideTheProject) {
  const fs::path game = base_ / "extracted" / "iso" / "PELLAM";
  fs::create_directories(game);
  std::ofstream(game / "PELLAM.EXE") << "p";
  std::ofstream(game / "INTRO.EXE") << "i";
  std::ofstream(config_ / "launcher.ini") << "music_mute=1\ncheck_updates=0\n";
  auto app = vxl::create_app({});
  EXPECT_EQ(app->setup.settings.game_path, fs::canonical(game).string());
  EXPECT_EQ(app->setup.settings_saved.game_path, "");

  // A chosen folder is kept.
  std::ofstream(config_ / "launcher.ini") << "music_mute=1\ncheck_updates=0\ngame_path=/my/cd\n";
  auto other = vxl::create_app({});
  EXPECT_EQ(other->setup.settings.game_path, "/my/cd");
  vxl::drop_app(std::move(app));
  vxl::drop_app(std::move(other));
}

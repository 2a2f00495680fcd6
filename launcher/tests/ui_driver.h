// A headless driver of the real window code: an ImGui context without a
// back end (fonts built, display size set) that runs frames of a real
// LauncherApp through the per-frame update, and clicks, hovers and types on
// controls found by their visible label in the trace the painters report to.
//
//   vxl::test::UiDriver d;                      // 1000 x 840
//   auto app = vxl::test::make_test_app(root);  // no music, no window
//   d.frame(*app);                              // one frame of the whole window
//   d.click(*app, "Journal");                   // hover, press, release
//   d.frame(*app, [&] { my_card(...); });       // a frame drawing one painter
//
// A click takes three frames (pointer over the control, button down, button
// up: the toolkit reports a click on release) and the action is carried out
// in the last one.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app.h"
#include "loop.h"
#include "ui.h"
#include "frame_update.h"

namespace vxl::test {

// A record as create_app makes it, without reading settings files, playing
// music or starting a check. Settings written by frames go where
// CORVANE_DATA points: tests set it to a scratch folder.
inline std::unique_ptr<LauncherApp> make_test_app(std::optional<std::filesystem::path> root = std::nullopt) {
  auto app = std::make_unique<LauncherApp>();
  auto [tx, rx] = make_channel();
  app->tx = std::move(tx);
  app->rx = std::move(rx);
  app->setup.project_root = std::move(root);
  app->setup.settings_saved = app->setup.settings;
  app->setup.game_settings_saved = app->setup.game_settings;
  return app;
}

class UiDriver {
 public:
  using Draw = std::function<void()>;

  explicit UiDriver(float width = 1000.0f, float height = 840.0f) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    // Keys the driver presses; without a back end the map is empty.
    io.KeyMap[ImGuiKey_Backspace] = 1;
    io.KeyMap[ImGuiKey_Enter] = 2;
    io.KeyMap[ImGuiKey_A] = 3;
    io.KeyMap[ImGuiKey_Tab] = 4;
    io.KeyMap[ImGuiKey_Escape] = 5;
    io.KeyMap[ImGuiKey_Delete] = 6;
    build_ui_fonts(1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    apply_launcher_visuals(ImGui::GetStyle());
    apply_launcher_spacing(ImGui::GetStyle());
    ui::install_press_guard();  // as the window does
    ui::set_trace(&trace_);
  }
  ~UiDriver() { ImGui::DestroyContext(ctx_); }
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  // What the window system says of the next frames.
  WindowInfo& window() { return win_; }
  ImGuiIO& io() { return ImGui::GetIO(); }

  // One frame of the whole window, or of `draw` inside a plain window.
  void frame(LauncherApp& app) { run(app, nullptr); }
  void frame(LauncherApp& app, const Draw& draw) { run(app, &draw); }
  void frames(LauncherApp& app, int n, const Draw* draw = nullptr) {
    for (int i = 0; i < n; ++i) run(app, draw);
  }

  // The controls of the last frame.
  const ui::Trace& trace() const { return last_; }
  const ui::Control* find(std::string_view label, std::size_t index = 0) const { return last_.find(label, index); }

  // The visible part of the scrolled child area `id` ("##main_scroll") as
  // the last frame drew it, in screen pixels; none when it was not drawn.
  std::optional<ImRect> visible_area(std::string_view id) const {
    for (ImGuiWindow* w : ctx_->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active &&
          std::string_view(w->Name).find(id) != std::string_view::npos)
        return w->InnerRect;
    return std::nullopt;
  }

  // Clicks the `index`-th control labelled `label` of the last frame. False
  // when there is none (nothing is pressed then).
  bool click(LauncherApp& app, std::string_view label, std::size_t index = 0) { return click_with(app, label, index, nullptr); }
  bool click(LauncherApp& app, std::string_view label, std::size_t index, const Draw& draw) {
    return click_with(app, label, index, &draw);
  }

  // Two clicks at the same spot, one frame apart (a double click for the
  // toolkit), on the whole window or on `draw`.
  bool double_click(LauncherApp& app, std::string_view label, std::size_t index = 0) {
    return double_click_with(app, label, index, nullptr);
  }
  bool double_click(LauncherApp& app, std::string_view label, std::size_t index, const Draw& draw) {
    return double_click_with(app, label, index, &draw);
  }

  // Moves the pointer over a control and draws one frame.
  bool hover(LauncherApp& app, std::string_view label, std::size_t index = 0, const Draw* draw = nullptr) {
    const ui::Control* c = find(label, index);
    if (!c) return false;
    ImGui::GetIO().MousePos = centre(*c);
    win_.had_input = true;
    run(app, draw);
    win_.had_input = false;
    return true;
  }

  // Clicks a text field (found by its id) and replaces its text.
  bool type(LauncherApp& app, std::string_view id, std::string_view text, const Draw* draw = nullptr) {
    if (!click_with(app, id, 0, draw)) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[3] = true;  // select all
    run(app, draw);
    io.KeysDown[3] = false;
    io.KeyCtrl = false;
    run(app, draw);
    io.KeysDown[1] = true;  // erase the selection
    run(app, draw);
    io.KeysDown[1] = false;
    run(app, draw);
    if (!text.empty()) {
      io.AddInputCharactersUTF8(std::string(text).c_str());
      run(app, draw);
    }
    return true;
  }

  // Clicks a text field (found by its id), empties it, then types `text` one
  // character a frame, as a player's keys arrive; `after_key` runs after the
  // frame of each character (workers' answers arriving meanwhile).
  bool type_keys(LauncherApp& app, std::string_view id, std::string_view text, const Draw* draw = nullptr,
                 const std::function<void()>& after_key = {}) {
    if (!type(app, id, "", draw)) return false;
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t i = 0; i < text.size();) {
      // A whole UTF-8 sequence is one key.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      io.AddInputCharactersUTF8(std::string(text.substr(i, n)).c_str());
      run(app, draw);
      if (after_key) after_key();
      i += n;
    }
    return true;
  }

  // The vertical scroll offset of the scrolled child area `id` as the last
  // frame left it, and how far it can scroll; none when it was not drawn.
  struct Scroll {
    float y = 0.0f;
    float max = 0.0f;
  };
  std::optional<Scroll> scroll(std::string_view id) const {
    for (ImGuiWindow* w : ctx_->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active &&
          std::string_view(w->Name).find(id) != std::string_view::npos)
        return Scroll{w->Scroll.y, w->ScrollMax.y};
    return std::nullopt;
  }

  // Moves the pointer away from every control (hover effects end).
  void pointer_away(LauncherApp& app, const Draw* draw = nullptr) {
    ImGui::GetIO().MousePos = ImVec2(-1000.0f, -1000.0f);
    run(app, draw);
  }

 private:
  static ImVec2 centre(const ui::Control& c) { return ImVec2((c.x0 + c.x1) * 0.5f, (c.y0 + c.y1) * 0.5f); }

  bool click_with(LauncherApp& app, std::string_view label, std::size_t index, const Draw* draw) {
    return presses_with(app, label, index, draw, 1);
  }

  bool double_click_with(LauncherApp& app, std::string_view label, std::size_t index, const Draw* draw) {
    return presses_with(app, label, index, draw, 2);
  }

  // `count` presses on the control, one frame down and one up each, the
  // pointer still.
  bool presses_with(LauncherApp& app, std::string_view label, std::size_t index, const Draw* draw, int count) {
    const ui::Control* c = find(label, index);
    if (!c) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = centre(*c);
    win_.had_input = true;
    run(app, draw);
    for (int i = 0; i < count; ++i) {
      io.MouseDown[0] = true;
      run(app, draw);
      io.MouseDown[0] = false;
      run(app, draw);
    }
    win_.had_input = false;
    return true;
  }

  void run(LauncherApp& app, const Draw* draw) {
    ImGui::SetCurrentContext(ctx_);
    trace_.clear();
    ImGui::NewFrame();
    app.ctx.repaint_after.reset();
    if (draw) {
      update(app, win_, [&](LauncherApp&) {
        const ImGuiViewport* vp = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(vp->WorkPos);
        ImGui::SetNextWindowSize(vp->WorkSize);
        ImGui::Begin("##test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        (*draw)();
        ImGui::End();
      });
    } else {
      update(app, win_, draw_window);
    }
    ImGui::Render();
    last_ = trace_;
  }

  ImGuiContext* ctx_ = nullptr;
  ui::Trace trace_;
  ui::Trace last_;
  WindowInfo win_;
};

}  // namespace vxl::test

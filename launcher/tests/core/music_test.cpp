// The menu music: the track file in the configuration folder, the commands
// sent, and the flags that stay false on a channel that fails (Linux).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using vxl_test::slurp;
using namespace std::chrono_literals;

namespace {

fs::path test_dir(const std::string& name) { return vxl_test::scratch_dir("music", name); }

std::string track_bytes(std::size_t i) {
  const auto d = vxl::music_tracks()[i].data;
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

// Records every command and answers with `answer`.
struct FakeChannel final : vxl::MediaChannel {
  bool answer = false;
  std::vector<std::string> sent;
  bool send(const std::string& c) override {
    sent.push_back(c);
    return answer;
  }
};

}  // namespace

TEST(MusicTracks, FiveDistinctMp3Tracks) {
  const auto& tracks = vxl::music_tracks();
  const std::vector<std::string> labels = {"VF", "VUS", "DE", "ES", "PL"};
  const std::vector<std::string> files = {"vexwold-vf.mp3", "vexwold-vus.mp3", "vexwold-de.mp3", "vexwold-es.mp3",
                                          "vexwold-pl.mp3"};
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(tracks[i].label, labels[i]);
    EXPECT_EQ(tracks[i].file_name, files[i]);
    const std::string data = track_bytes(i);
    ASSERT_GT(data.size(), 1000u);
    // An MPEG audio frame header (sync bits, layer III) or an ID3 tag.
    const auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
    EXPECT_TRUE((b0 == 0xFF && (b1 & 0xE6) == 0xE2) || data.starts_with("ID3")) << files[i];
    // The embedded bytes are the asset file.
    EXPECT_EQ(data, slurp(fs::path(VXR_SOURCE_DIR) / "launcher" / "assets" / "music" / files[i]));
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(data, track_bytes(j));
  }
}

TEST(MusicStart, WritesTheTrackOnceAndStaysSilentOnLinux) {
  const fs::path config = test_dir("start");
  const fs::path file = config / "music" / "vexwold-vf.mp3";
  FakeChannel channel;
  vxl::MusicPlayer m = vxl::new_music_player(0, 250);
  EXPECT_EQ(m.volume, 100u);
  vxl::music_start(m, config, channel);
  EXPECT_EQ(slurp(file), track_bytes(0));
  EXPECT_FALSE(m.open);
  EXPECT_FALSE(m.playing);
  EXPECT_EQ(channel.sent, (std::vector<std::string>{
                              "close vxr_music", "open \"" + file.string() + "\" type mpegvideo alias vxr_music"}));

  // An intact file (same size) is left alone.
  std::string same_size(track_bytes(0).size(), 'x');
  std::ofstream(file, std::ios::binary) << same_size;
  vxl::music_start(m, config, channel);
  EXPECT_EQ(slurp(file), same_size);

  // A truncated file is written again, whole.
  std::ofstream(file, std::ios::binary) << "short";
  vxl::music_start(m, config, channel);
  EXPECT_EQ(slurp(file), track_bytes(0));

  // Polling a player that is not open sends nothing.
  channel.sent.clear();
  vxl::music_poll(m, channel, std::chrono::steady_clock::now());
  vxl::music_close(m, channel);
  EXPECT_TRUE(channel.sent.empty());
}

TEST(MusicStart, TrackOfTheLanguageAndNothingWithoutFolder) {
  const fs::path config = test_dir("lang");
  FakeChannel channel;
  vxl::MusicPlayer de = vxl::new_music_player(2, 25);
  vxl::music_start(de, config, channel);
  EXPECT_EQ(slurp(config / "music" / "vexwold-de.mp3"), track_bytes(2));
  EXPECT_FALSE(fs::exists(config / "music" / "vexwold-vf.mp3"));

  channel.sent.clear();
  vxl::MusicPlayer none = vxl::new_music_player(0, 25);
  vxl::music_start(none, std::nullopt, channel);
  vxl::MusicPlayer bad = vxl::new_music_player(0, 25);
  bad.track = 5;
  vxl::music_start(bad, config, channel);
  EXPECT_TRUE(channel.sent.empty());

  // A folder that cannot be created: nothing is sent.
  std::ofstream(config / "blocker") << "file";
  vxl::MusicPlayer blocked = vxl::new_music_player(0, 25);
  vxl::music_start(blocked, config / "blocker", channel);
  EXPECT_TRUE(channel.sent.empty());
}

// With a channel that answers (another platform), the flags follow it.
TEST(MusicStart, OpenPlayPollAndClose) {
  const fs::path config = test_dir("play");
  FakeChannel channel;
  channel.answer = true;
  vxl::MusicPlayer m = vxl::new_music_player(1, 25);
  vxl::music_start(m, config, channel);
  EXPECT_TRUE(m.open);
  EXPECT_TRUE(m.playing);
  EXPECT_EQ(channel.sent.back(), "play vxr_music");

  channel.sent.clear();
  const auto t0 = std::chrono::steady_clock::now();
  vxl::music_poll(m, channel, t0);
  vxl::music_poll(m, channel, t0 + 999ms);
  vxl::music_poll(m, channel, t0 + 1000ms);
  EXPECT_EQ(channel.sent, (std::vector<std::string>{"status vxr_music mode", "status vxr_music mode"}));

  // Started again while open: only "play".
  channel.sent.clear();
  m.playing = false;
  vxl::music_start(m, config, channel);
  EXPECT_EQ(channel.sent, (std::vector<std::string>{"play vxr_music"}));
  EXPECT_TRUE(m.playing);

  channel.sent.clear();
  vxl::music_close(m, channel);
  EXPECT_EQ(channel.sent, (std::vector<std::string>{"close vxr_music"}));
  EXPECT_FALSE(m.open);
  EXPECT_FALSE(m.playing);
}

TEST(MusicStart, PlatformChannelFailsEverything) {
  EXPECT_FALSE(vxl::platform_media_channel().send("play vxr_music"));
}

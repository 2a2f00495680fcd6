// The menu music: one embedded MP3 recording per game version, written into
// the configuration folder and played through a text media-command channel.
// On Linux the channel answers every command with failure: the file is
// written and nothing plays, so `open` and `playing` stay false.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vxl {

struct MusicTrack {
  std::string_view label;      // "VF", "VUS", "DE", "ES", "PL"
  std::string_view file_name;  // "vexwold-vf.mp3", ...
  std::span<const std::uint8_t> data;
};

// The five tracks, in game-version order (fr, en, de, es, pl).
const std::array<MusicTrack, 5>& music_tracks();

// The alias of the media device in every command.
inline constexpr std::string_view kMusicAlias = "vxr_music";

// The media-command channel: one text command, success or failure.
class MediaChannel {
 public:
  virtual ~MediaChannel() = default;
  virtual bool send(const std::string& command) = 0;
};
// The platform's channel; on Linux it answers failure and does nothing.
MediaChannel& platform_media_channel();

// `music` of the game part of the application record.
struct MusicPlayer {
  std::optional<std::chrono::steady_clock::time_point> last_poll;
  std::uint64_t track = 0;   // 0 to 4
  std::uint32_t volume = 0;  // 0 to 100
  bool playing = false;
  bool open = false;
};

// The player as the window starts it: the interface language's track and the
// saved volume capped at 100.
MusicPlayer new_music_player(std::uint8_t lang, std::uint32_t music_volume);

// Opens (or plays again) the current track; the file goes to
// <config>/music (config_dir() when `config` is not given).
void music_start(MusicPlayer& music);
void music_start(MusicPlayer& music, const std::optional<std::filesystem::path>& config, MediaChannel& channel);
// The per-frame status query, at most once a second while playing.
void music_poll(MusicPlayer& music);
void music_poll(MusicPlayer& music, MediaChannel& channel, std::chrono::steady_clock::time_point now);
// Closes the device when open; not playing afterwards.
void music_close(MusicPlayer& music);
void music_close(MusicPlayer& music, MediaChannel& channel);

// The open command for a file: open "<path>" type mpegvideo alias vxr_music.
std::string music_open_command(const std::filesystem::path& file);

}  // namespace vxl

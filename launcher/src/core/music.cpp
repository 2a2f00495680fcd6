// The menu music: the track file is written into the configuration folder
// (the command channel plays files, not memory), then opened and played
// through text commands. On Linux the channel fails every command.
#include "music.h"

#include "plat_file.h"
#include "settings.h"

extern "C" {
extern const std::uint8_t vxl_music_vf[], vxl_music_vf_end[];
extern const std::uint8_t vxl_music_vus[], vxl_music_vus_end[];
extern const std::uint8_t vxl_music_de[], vxl_music_de_end[];
extern const std::uint8_t vxl_music_es[], vxl_music_es_end[];
extern const std::uint8_t vxl_music_pl[], vxl_music_pl_end[];
}

namespace fs = std::filesystem;

namespace vxl {

namespace {

// The length is end minus begin, so both symbols must bound the same embedded recording.
std::span<const std::uint8_t> bytes(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

// The platform's command channel: nothing on Linux answers it.
class SilentChannel final : public MediaChannel {
 public:
  bool send(const std::string&) override { return false; }
};

// The tail carries its own leading space. For example, ("status", " mode") gives "status vxr_music
// mode".
std::string with_alias(std::string_view verb, std::string_view tail = {}) {
  return std::string(verb) + " " + std::string(kMusicAlias) + std::string(tail);
}

// The result is true on success, since replace_file reports an error code that is empty when it
// works. The music folder is made first so that the write has a folder to go into.
bool write_track(const fs::path& path, std::span<const std::uint8_t> data) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return false;
  return !replace_file(path, data);
}

}  // namespace

const std::array<MusicTrack, 5>& music_tracks() {
  // The array position is the track number that MusicPlayer::track and music_start index with.
  static const std::array<MusicTrack, 5> tracks = {{
      {"VF", "vexwold-vf.mp3", bytes(vxl_music_vf, vxl_music_vf_end)},
      {"VUS", "vexwold-vus.mp3", bytes(vxl_music_vus, vxl_music_vus_end)},
      {"DE", "vexwold-de.mp3", bytes(vxl_music_de, vxl_music_de_end)},
      {"ES", "vexwold-es.mp3", bytes(vxl_music_es, vxl_music_es_end)},
      {"PL", "vexwold-pl.mp3", bytes(vxl_music_pl, vxl_music_pl_end)},
  }};
  return tracks;
}

MediaChannel& platform_media_channel() {
  static auto* channel = new SilentChannel;  // never destroyed, like the device it stands for
  return *channel;
}

MusicPlayer new_music_player(std::uint8_t lang, std::uint32_t music_volume) {
  MusicPlayer m;
  m.track = lang;
  // For example, a saved 150 becomes 100.
  m.volume = std::min<std::uint32_t>(music_volume, 100);
  return m;
}

std::string music_open_command(const fs::path& file) {
  return "open \"" + file.string() + "\" type mpegvideo alias " + std::string(kMusicAlias);
}

void music_start(MusicPlayer& music, const std::optional<fs::path>& config, MediaChannel& channel) {
  // A device that is already open is only told to play again, and its file is not checked or
  // rewritten.
  if (music.open) {
    music.playing = channel.send(with_alias("play"));
    return;
  }
  // With a track number out of range or no configuration folder, nothing is sent and the flags
  // stay as they were.
  if (music.track >= music_tracks().size() || !config) return;
  const MusicTrack& track = music_tracks()[music.track];
  const fs::path path = *config / "music" / fs::path(track.file_name);
  std::error_code ec;
  // The file is rewritten when it is missing, is not a regular file, differs in size from the
  // embedded data, or either check fails. A file of the right size is not compared byte by byte.
  const bool intact = fs::is_regular_file(path, ec) && fs::file_size(path, ec) == track.data.size() && !ec;
  if (!intact && !write_track(path, track.data)) return;
  // A device left under the alias is dropped before the open, whose result decides `open`; the
  // result of this close is ignored.
  channel.send(with_alias("close"));
  music.open = channel.send(music_open_command(path));
  if (music.open) music.playing = channel.send(with_alias("play"));
}

void music_start(MusicPlayer& music) { music_start(music, config_dir(), platform_media_channel()); }

void music_poll(MusicPlayer& music, MediaChannel& channel, std::chrono::steady_clock::time_point now) {
  if (!music.playing || !music.open) return;
  // The first poll always sends. Later polls send at most once per 1000 ms, and the status answer
  // is not read.
  if (music.last_poll && now - *music.last_poll < std::chrono::milliseconds(1000)) return;
  music.last_poll = now;
  channel.send(with_alias("status", " mode"));
}

void music_poll(MusicPlayer& music) { music_poll(music, platform_media_channel(), std::chrono::steady_clock::now()); }

// `playing` is cleared even when the device was never open.
void music_close(MusicPlayer& music, MediaChannel& channel) {
  if (music.open) {
    channel.send(with_alias("close"));
    music.open = false;
  }
  music.playing = false;
}

void music_close(MusicPlayer& music) { music_close(music, platform_media_channel()); }

}  // namespace vxl

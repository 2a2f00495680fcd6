// A mods folder and an Upscayl models folder filled with hostile names and
// files (mod.ini texts, pictures, FIFOs, links to devices, to parents and in
// loops): the listing, the replacement lookup and the models list stay true
// to the folders, and a pack's mod.ini reads back what it was written with
// or is not written at all.
//
// The input is a list of records: a kind byte, then two fields, each a
// length byte and that many bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "mods.h"
#include "mods_replacement.h"
#include "mods_upscayl.h"

namespace fs = std::filesystem;

namespace {

// A name the folder can hold: one component, no NUL.
std::string entry_name(std::string_view raw) {
  std::string name;
  for (char c : raw.substr(0, 200))
    if (c != '\0') name += c == '/' ? '_' : c;
  if (name.empty() || name == "." || name == "..") name += "x";
  return name;
}

// Writes without following a FIFO's lead (it would block) and gives up on
// anything that is not a regular file once open.
void put_file(const fs::path& p, std::string_view data) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    (void)n;
  }
  ::close(fd);
}

// Link targets: devices, parents, loops and the folder's own entries; never
// anything a write through the link could reach outside the scratch folder.
std::string link_target(std::uint8_t pick, const std::string& own, const std::string& other) {
  switch (pick % 8) {
    case 0: return "/dev/zero";
    case 1: return "/dev/null";
    case 2: return ".";
    case 3: return "..";
    case 4: return own;  // a loop
    case 5: return "/nonexistent/vxr";
    case 6: return own + "/..";
    default: return other;
  }
}

struct Record {
  std::uint8_t kind;
  std::string a, b;
};

std::vector<Record> records(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> out;
  std::size_t at = 0;
  // The length byte is taken before what is left is counted: at most the
  // bytes after it, never one past the input.
  const auto field = [&](std::string& f) {
    if (at >= size) return;
    const std::size_t claimed = data[at++];
    const std::size_t n = std::min(claimed, size - at);
    f.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  };
  while (at < size && out.size() < 48) {
    Record r{data[at++], {}, {}};
    field(r.a);
    field(r.b);
    out.push_back(std::move(r));
  }
  return out;
}

bool ascii_lower_only(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool iequal_ascii(std::string_view a, std::string_view b) { return ascii_lower(a) == ascii_lower(b); }

void check_pack_ini(const fs::path& pack, const std::string& model, const std::string& code) {
  std::error_code ec;
  fs::remove_all(pack, ec);
  vxl::write_upscayl_pack_ini(pack, model, code);
  const bool writable = !vxl::mod_ini_value_fault(model) && !vxl::mod_ini_value_fault(code);
  VXR_FUZZ_CHECK(fs::exists(pack / "mod.ini") == writable);
  if (writable) {
    const vxl::ModInfo m = vxl::read_mod(pack);
    VXR_FUZZ_CHECK(m.model == model);
    VXR_FUZZ_CHECK(m.name == "Pack HD (Upscayl, " + model + ")");
    VXR_FUZZ_CHECK(m.description == "Images du jeu agrandies ×4 avec Upscayl (Real-ESRGAN, modèle " + model + ")");
    VXR_FUZZ_CHECK(m.game == ascii_lower(code));
  }
  fs::remove_all(pack, ec);
  const std::string list = "décors " + model + ", sprites " + model;
  vxl::write_composite_pack_ini(pack, list, code);
  const bool list_writable = !vxl::mod_ini_value_fault(list) && !vxl::mod_ini_value_fault(code);
  VXR_FUZZ_CHECK(fs::exists(pack / "mod.ini") == list_writable);
  if (list_writable) {
    const vxl::ModInfo m = vxl::read_mod(pack);
    VXR_FUZZ_CHECK(m.description == "Agrandi ×4 avec Upscayl, un modèle par partie : " + list);
    VXR_FUZZ_CHECK(!m.model);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path root = vxr_fuzz::scratch() / "tree";
  std::error_code ec;
  fs::remove_all(root, ec);
  const fs::path mods = root / "mods", models = root / "up" / "resources" / "models";
  const fs::path bin = root / "up" / "resources" / "bin" / "upscayl-bin";
  fs::create_directories(mods);
  fs::create_directories(models);
  put_file(bin, "#!/bin/sh\n");

  std::vector<std::string> disabled, lookups = {"LOC01", "PANEL1"}, round_trips;
  std::string code = "fr";
  for (const auto& r : records(data, size)) {
    const std::string a = entry_name(r.a), b = entry_name(r.b);
    switch (r.kind % 12) {
      case 0: fs::create_directories(mods / a, ec); break;
      case 1: put_file(mods / a / "mod.ini", r.b); break;
      case 2: put_file(mods / a / "hd" / (b + ".png"), r.b); break;
      case 3: put_file(mods / a / "hd" / (r.b.size() % 2 ? "SHEETS" : "SPRITES") / b, ""); break;
      case 4: fs::create_symlink(link_target(r.b.empty() ? 0 : std::uint8_t(r.b[0]), a, b), mods / a, ec); break;
      case 5:
        fs::create_directories(mods / a / "hd", ec);
        ::mkfifo((mods / a / (r.b.size() % 2 ? "mod.ini" : "hd/" + b + ".png")).c_str(), 0600);
        break;
      case 6: put_file(mods / a / "files" / b, ""); break;
      case 7: put_file(models / (a + ".param"), ""); break;
      case 8: {
        const fs::path entry = models / (a + (r.b.size() % 3 ? ".param" : ""));
        switch (r.b.size() % 4) {
          case 0: fs::create_directories(entry, ec); break;
          case 1: ::mkfifo(entry.c_str(), 0600); break;
          default: fs::create_symlink(link_target(r.b.empty() ? 0 : std::uint8_t(r.b[0]), a, b), entry, ec);
        }
        break;
      }
      case 9: disabled.push_back(r.a); break;
      case 10: lookups.push_back(r.a); break;
      default:
        round_trips.push_back(r.a);
        if (!r.b.empty()) code = r.b;
    }
  }

  // The listing: sorted by folder name, no hidden or underscore folders,
  // each a folder of the mods folder with its defaults applied.
  const auto list = vxl::list_mods(mods);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& m = list[i];
    if (i > 0) VXR_FUZZ_CHECK(list[i - 1].folder < m.folder);
    VXR_FUZZ_CHECK(!m.folder.empty() && m.folder[0] != '.' && m.folder[0] != '_');
    VXR_FUZZ_CHECK(m.path == mods / m.folder);
    VXR_FUZZ_CHECK(fs::is_directory(m.path, ec));
    VXR_FUZZ_CHECK(!m.name.empty() && !m.game.empty() && ascii_lower_only(m.game));
    VXR_FUZZ_CHECK(!m.model || !m.model->empty());
    VXR_FUZZ_CHECK(m.has_panel1 == fs::is_regular_file(m.path / "hd" / "PANEL1.png", ec));
    VXR_FUZZ_CHECK(!m.sprites_complete || m.sprite_images > 654);
  }

  // The replacement: a regular PNG file of that name right in the `hd` of a
  // listed mod of this game that is not switched off.
  for (const auto& name : lookups)
    for (const std::string_view game : {std::string_view(code), std::string_view("fr")}) {
      const auto found = vxl::find_hd_replacement(list, disabled, game, name);
      if (!found) continue;
      VXR_FUZZ_CHECK(fs::is_regular_file(*found, ec));
      const auto mod = std::find_if(list.begin(), list.end(), [&](const vxl::ModInfo& m) {
        return found->parent_path() == m.path / "hd";
      });
      VXR_FUZZ_CHECK(mod != list.end());
      VXR_FUZZ_CHECK(mod->game == game);
      VXR_FUZZ_CHECK(std::find(disabled.begin(), disabled.end(), mod->folder) == disabled.end());
      const std::string file = found->filename().string();
      VXR_FUZZ_CHECK(file.size() == name.size() + 4 && iequal_ascii(file.substr(name.size()), ".png") &&
                     iequal_ascii(file.substr(0, name.size()), name));
    }

  // The models: regular files only, sorted, each named once.
  const auto names = vxl::list_upscayl_models(bin);
  VXR_FUZZ_CHECK(std::is_sorted(names.begin(), names.end()));
  VXR_FUZZ_CHECK(std::adjacent_find(names.begin(), names.end()) == names.end());
  for (const auto& n : names) VXR_FUZZ_CHECK(fs::is_regular_file(models / (n + ".param"), ec));

  // A pack's mod.ini, with every listed model and the input's own values.
  round_trips.insert(round_trips.end(), names.begin(), names.end());
  for (const auto& model : round_trips) check_pack_ini(root / "packs" / "p", model, code);
  return 0;
}

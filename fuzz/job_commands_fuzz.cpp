// The command texts of the picture and build jobs, made from hostile game,
// mods and pack folders, model names and Upscayl paths: each one splits,
// under the strict rules of shell_words.h, into exactly the words meant (no
// other command, expansion or redirection), and the picture script's
// argument parser would read from them exactly the folders, options and
// values meant (no value taken for an option, no folder for a keyword).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>
#include <set>

#include "build_plan.h"
#include "fuzz_support.h"
#include "mods.h"
#include "mods_hdpack.h"
#include "shell_words.h"

namespace fs = std::filesystem;

namespace {

// A value a command line can carry: no NUL (a path or an argument cannot
// hold one).
std::string value(FuzzedDataProvider& in, std::size_t max) {
  std::string s = in.ConsumeRandomLengthString(max);
  std::erase(s, '\0');
  return s;
}

// What the picture script's parser (argparse, as tools/hd_export.py sets
// it up) reads from its words; nothing when it would stop with an error or
// could take a value for an option.
struct ScriptArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool operator==(const ScriptArgs&) const = default;
};

std::optional<ScriptArgs> parse_script(const std::vector<std::string>& words) {
  static const std::set<std::string> kValued = {"motif", "upscayl", "upscayl-bin"};
  static const std::set<std::string> kFlags = {"sans-decors", "planches", "sprites", "reparer"};
  if (words.size() < 3 || words[0] != "python3" || words[1] != "-I" || words[2] != "tools/hd_export.py")
    return std::nullopt;
  ScriptArgs a;
  for (std::size_t i = 3; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--") return std::nullopt;  // never written: keep the model simple
    if (w.size() < 2 || w[0] != '-') {
      a.positional.push_back(w);
      continue;
    }
    if (!w.starts_with("--")) return std::nullopt;  // a short option the script does not have
    const auto eq = w.find('=');
    const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (kFlags.count(name) && eq == std::string::npos && !a.flags.count(name)) {
      a.flags.insert(name);
    } else if (kValued.count(name) && !a.values.count(name)) {
      if (eq != std::string::npos) {
        a.values[name] = w.substr(eq + 1);
      } else {
        // A separate value that starts with "-" is an option to the parser.
        if (i + 1 >= words.size() || words[i + 1].starts_with("-")) return std::nullopt;
        a.values[name] = words[++i];
      }
    } else {
      return std::nullopt;
    }
  }
  return a;
}

// A folder as the script must get it: itself when absolute, else behind
// "./" (never an option, the same folder).
std::string folder_word(const fs::path& p) { return p.is_absolute() ? p.string() : "./" + p.string(); }

ScriptArgs script_args(const fs::path& game, const fs::path& target, std::map<std::string, std::string> values,
                       std::set<std::string> flags) {
  return ScriptArgs{{folder_word(game), folder_word(target)}, std::move(values), std::move(flags)};
}

void check_script(const std::string& command, const ScriptArgs& meant) {
  const auto words = vxr_fuzz::split_plain_words(command);
  VXR_FUZZ_CHECK(words.has_value());
  const auto got = parse_script(*words);
  VXR_FUZZ_CHECK(got.has_value());
  VXR_FUZZ_CHECK(*got == meant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const fs::path game = value(in, 64), mods = value(in, 64);
  const std::optional<fs::path> pack = in.ConsumeBool() ? std::optional<fs::path>(value(in, 64)) : std::nullopt;
  const std::optional<fs::path> bin = in.ConsumeBool() ? std::optional<fs::path>(value(in, 64)) : std::nullopt;
  const auto version = static_cast<vxl::GameVersion>(in.ConsumeIntegralInRange(0, vxl::kGameVersionCount - 1));
  const std::string code(vxl::lang_code(version));
  const bool regenerate = in.ConsumeBool();
  std::vector<std::string> models;
  for (int n = in.ConsumeIntegralInRange(1, 3); n > 0; --n) models.push_back(value(in, 32));
  std::vector<vxl::HdPart> parts;
  for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
    const auto group = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    parts.push_back({group, models[in.ConsumeIntegralInRange<std::size_t>(0, models.size() - 1)]});
  }
  std::map<std::string, std::string> bin_value;
  if (bin) bin_value["upscayl-bin"] = bin->string();

  // The pack job: one command per model of the pictures, in first-seen
  // order, with that model's patterns; then the sprites with the first
  // sprites part's model.
  const auto plan = vxl::plan_hd_pack(game, mods, code, pack, parts, bin);
  VXR_FUZZ_CHECK(plan.has_value() == !parts.empty());
  if (plan) {
    if (pack) VXR_FUZZ_CHECK(plan->pack == *pack);
    const fs::path target = plan->pack / "hd";
    std::vector<ScriptArgs> meant;
    std::vector<std::string> seen;
    for (const auto& p : parts) {
      if (p.group == vxl::kSpritesGroup || std::find(seen.begin(), seen.end(), p.model) != seen.end()) continue;
      seen.push_back(p.model);
      std::string patterns;
      for (const auto& q : parts)
        if (q.group != vxl::kSpritesGroup && q.model == p.model)
          patterns += (patterns.empty() ? "" : ",") + std::string(vxl::HD_GROUPS[q.group].patterns);
      auto values = bin_value;
      values["motif"] = patterns;
      values["upscayl"] = p.model;
      meant.push_back(script_args(game, target, values, {}));
    }
    const auto sprites = std::find_if(parts.begin(), parts.end(),
                                      [](const vxl::HdPart& p) { return p.group == vxl::kSpritesGroup; });
    if (sprites != parts.end()) {
      auto values = bin_value;
      values["upscayl"] = sprites->model;
      meant.push_back(script_args(game, target, values, {"sans-decors", "planches", "sprites"}));
    }
    VXR_FUZZ_CHECK(plan->commands.size() == meant.size());
    for (std::size_t i = 0; i < meant.size(); ++i) check_script(plan->commands[i], meant[i]);
  }

  // The repair of a pack and the picture export.
  const fs::path repaired = pack ? *pack : mods;
  auto values = bin_value;
  values["upscayl"] = models.front();
  check_script(vxl::repair_command(game, repaired, models.front(), bin),
               script_args(game, repaired / "hd", values, {"reparer"}));
  const auto [first, second] = vxl::export_commands(game, mods);
  check_script(first, script_args(game, mods, {}, {}));
  check_script(second, script_args(game, mods, {}, {"sans-decors", "planches", "sprites"}));

  // The engine build with zig: the game folder, or the keyword and code.
  vxl::RequirementsReport report;
  report.game_dir = game;
  report.version = vxl::VersionKnown{version};
  report.zig = "/z/zig";
  report.recompiler = "/z/vxr-recomp";
  report.done = true;
  const auto build = vxl::plan_build(report, regenerate, false, std::nullopt);
  VXR_FUZZ_CHECK(build.has_value());
  const auto words = vxr_fuzz::split_plain_words(build->command);
  VXR_FUZZ_CHECK(words.has_value());
  const std::vector<std::string> meant_build =
      regenerate ? std::vector<std::string>{"sh", "build_zig.sh", folder_word(game)}
                 : std::vector<std::string>{"sh", "build_zig.sh", "nogen", code};
  VXR_FUZZ_CHECK(*words == meant_build);
  // The script takes its first word as the keyword or as a folder.
  if (regenerate) VXR_FUZZ_CHECK((*words)[2] != "nogen" && !(*words)[2].starts_with("-"));
  return 0;
}

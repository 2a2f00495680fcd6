/*
 * Recognises a game folder's version. The MD5 text of PELLAM.EXE selects the first matching code
 * of the table, and INTRO.EXE, if it can be read, must then carry the digest that table expects
 * for that code.
 */
#include "version.h"

namespace vxr {

namespace {

std::optional<std::string> digest_of_file(const std::filesystem::path& path) {
  auto digest = md5_file(path);
  if (!digest) return std::nullopt;
  return digest_text(*digest);
}

}  // namespace

Result<std::string> detect_game_version(const std::filesystem::path& folder, const KnownDigests& table) {
  const auto pellam = digest_of_file(find_file_nocase(folder, "PELLAM.EXE"));
  if (!pellam) return error("PELLAM.EXE introuvable dans " + folder.string());
  const std::string* code = nullptr;
  for (const auto& e : table.pellam)
    if (e.digest == *pellam) {
      code = &e.code;
      break;
    }
  if (!code)
    return error("version de PELLAM.EXE non reconnue (" + *pellam + ") : ses adresses ne sont pas connues");
  const auto intro = digest_of_file(find_file_nocase(folder, "INTRO.EXE"));
  // A missing or unreadable INTRO.EXE does not prevent recognition. Only one that is present with
  // a different digest does.
  if (!intro) return *code;
  const std::string& expected = *code == "de" ? table.intro_de : table.intro_other;
  if (*intro == expected) return *code;
  return error("INTRO.EXE inattendu pour la version " + *code + " (" + *intro + ")");
}

}  // namespace vxr

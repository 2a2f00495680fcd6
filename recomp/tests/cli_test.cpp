// vxr-recomp's command line and the files of a run: usage, the runtime
// option, every error text and status, the exact output files and the
// report and summary lines.
#include <gtest/gtest.h>

#include "main_cli.h"
#include "recomp_text.h"
#include "spine_support.h"

namespace {

namespace fs = std::filesystem;
using spine::ScratchDir;

const vxr::KnownDigests& no_digests() {
  // Every entry is "-", which no 32-character digest text can equal, so no folder is ever
  // recognised through this table.
  static const vxr::KnownDigests t{{{{"fr", "-"}, {"en", "-"}, {"es", "-"}, {"pl", "-"}, {"de", "-"}}}, "-", "-"};
  return t;
}

// Every in-process run goes through here with that table. The result carries the exit status and
// both output streams as text.
vxr::CliResult cli(std::vector<std::string> args) { return vxr::run_cli(std::move(args), no_digests()); }

// The command line fails with `status` and the message `err`, and prints nothing else.
void expect_failure(const std::vector<std::string>& args, int status, const std::string& err) {
  // On a failed expectation the argument list is printed, which tells apart the cases of a
  // table-driven loop.
  SCOPED_TRACE(::testing::PrintToString(args));
  const auto r = cli(args);
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.err, err);
  // On failure, standard output must stay completely empty.
  EXPECT_EQ(r.out, "");
}

const std::string kUsage = "usage : vxr-recomp EXE DOSSIER [module] [préfixe] [version] [--runtime DOSSIER]\n";

// A runtime folder with the project's cpu.h.
fs::path make_runtime(const ScratchDir& dir, const std::string& name = "rt") {
  const fs::path rt = dir / name;
  fs::create_directories(rt);
  // Copying with overwrite allows a second call on the same name.
  fs::copy_file(VXR_RUNTIME_H, rt / "cpu.h", fs::copy_options::overwrite_existing);
  return rt;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Splits text on '\n' without producing a trailing empty line. "a\nb\n" and "a\nb" both give
  // {"a", "b"}, "\n\n" gives two empty lines, and "" gives none.
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  // Only the top level is listed, and a set makes comparisons independent of directory order.
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(Cli, UsageErrorsExitWithTwo) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, kUsage},
      {{"PELLAM.EXE"}, kUsage},
      {{"PELLAM.EXE", "--runtime", "rt"}, kUsage},
      {{"--runtime"}, kUsage},
      {{"--version-jeu"}, "usage : vxr-recomp --version-jeu DOSSIER [addr]\n"},
  };
  // Each case is a usage error with status 2. Fewer than two positional arguments are left, for
  // example when "--runtime" swallows "rt", or --version-jeu has no folder and gets its own usage
  // line.
  for (const auto& c : cases) expect_failure(c.args, 2, c.err);
}

TEST(Cli, RuntimeOptionIsTakenOnceFromAnyPosition) {
  ScratchDir dir;
  const auto exe = dir / "A.EXE";
  spine::write_le(exe, spine::code_spec("c3"), dir.path());
  const auto rt = make_runtime(dir).string();
  const auto out = (dir / "out").string();
  const std::string other = (dir / "other").string();
  // The option and its folder may come before, between or after the positional arguments.
  // "--version-jeu-x" is not the version mode: it is taken as the executable's path and fails to
  // open.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{exe.string(), out, "--runtime", rt}, 0, ""},
      {{"--runtime", rt, exe.string(), out}, 0, ""},
      {{exe.string(), "--runtime", rt, out}, 0, ""},
      // Only the first occurrence is an option; a second one is the module.
      {{exe.string(), out, "--runtime", other, "--runtime", rt}, 1,
       "erreur : " + other + "/cpu.h : No such file or directory\n"},
      {{"--version-jeu-x", out}, 1, "erreur : --version-jeu-x : No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Standard output is not checked here, because successful runs print their summary there.
    const auto r = cli(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Cli, ErrorsArePrintedAfterErreurAndExitWithOne) {
  ScratchDir dir;
  const auto rt = make_runtime(dir);
  const auto good = dir / "GOOD.EXE";
  spine::write_le(good, spine::code_spec("c3"), dir.path());
  const auto nocode = dir / "NOCODE.EXE";
  // A module built from this spec must be rejected with the message that it has no code object.
  spine::write_le(nocode,
                  R"({"objects": [{"base": "0x10000", "flags": "0x2003", "data": "c3"}], "entry": [1, 0],
                      "stack": [1, 0]})",
                  dir.path());
  // Long enough to get past the read at 0x3c that SHORT.EXE fails, yet still rejected as not an LE
  // executable.
  spine::write_text(dir / "NOTLE.EXE", std::string(0x40, '\0') + "MZ");
  spine::write_text(dir / "SHORT.EXE", "MZ");
  const auto bad_rt = make_runtime(dir, "bad_rt");
  // An overrides list whose second line is not an address.
  spine::write_text(bad_rt / "overrides_pellam.txt", "10\nzz\n");
  const auto versioned_rt = make_runtime(dir, "versioned_rt");
  // Two addresses on one line is also invalid. This list is read only because the module is "jeu"
  // and the version argument is "de".
  spine::write_text(versioned_rt / "attentes_jeu_de.txt", "0x10 0x20\n");
  spine::write_text(dir / "a_file", "");
  // An empty file stands where a folder is needed, and a folder stands where rapport.txt must be
  // written.
  fs::create_directories(dir / "blocked" / "rapport.txt");
  const std::string d = dir.path().string();

  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{d + "/ABSENT.EXE", d + "/o"}, "erreur : " + d + "/ABSENT.EXE : No such file or directory\n"},
      {{d + "/NOTLE.EXE", d + "/o"}, "erreur : pas un exécutable LE\n"},
      {{d + "/SHORT.EXE", d + "/o"}, "erreur : fichier tronqué (0x3c)\n"},
      {{nocode.string(), d + "/o", "--runtime", rt.string()}, "erreur : aucun objet de code\n"},
      {{good.string(), d + "/o", "--runtime", d + "/nort"}, "erreur : " + d + "/nort/cpu.h : No such file or directory\n"},
      {{good.string(), d + "/o", "--runtime", bad_rt.string()},
       "erreur : " + bad_rt.string() + "/overrides_pellam.txt : adresse invalide « zz »\n"},
      {{good.string(), d + "/o", "jeu", "F", "de", "--runtime", versioned_rt.string()},
       "erreur : " + versioned_rt.string() + "/attentes_jeu_de.txt : adresse invalide « 0x10 0x20 »\n"},
      {{good.string(), d + "/a_file/out", "--runtime", rt.string()}, "erreur : " + d + "/a_file/out : Not a directory\n"},
      {{good.string(), d + "/a_file", "--runtime", rt.string()}, "erreur : " + d + "/a_file : Not a directory\n"},
      {{good.string(), d + "/blocked", "--runtime", rt.string()}, "erreur : " + d + "/blocked/rapport.txt : Is a directory\n"},
  };
  // Each case ends with status 1, the message after "erreur : " and nothing on standard output.
  for (const auto& c : cases) expect_failure(c.args, 1, c.err);
  // Files written before the failing one stay.
  EXPECT_TRUE(fs::exists(dir / "blocked" / "recomp_pellam.h"));
  EXPECT_TRUE(fs::exists(dir / "blocked" / "pellam_fntable.c"));
}

// A code object whose virtual size runs far past its bytes in the file: the
// zero fill is not code. Walks that reach it end there with a TRAP and an
// "instruction illisible" line, whether they fall into it, jump or call into
// it, or start there from a pointer; an instruction cut by it is unreadable
// too. (Decoded as "add [eax], al", the fill made every entry in it a
// function running to the object's end.)
TEST(Cli, ZeroFillPastTheFileIsNotCode) {
  ScratchDir dir;
  const auto rt = make_runtime(dir);
  // 0x10000: call 0x10800 (in the fill); nop; jmp 0x10900 (in the fill).
  // 0x1000b: nop; then "mov eax, imm32" cut after two bytes by the fill.
  const std::string code = "e8fb070000" "90" "e9f5080000" "90" "b801";
  const auto exe = dir / "FILL.EXE";
  // The code object comes last, so its page is the module's last one and
  // the file holds only its 14 bytes.
  spine::write_le(exe, R"({"objects": [
      {"base": "0x200000", "flags": "0x2003", "data": "0000000000000000", "vsize": "0x1000"},
      {"base": "0x10000", "flags": "0x2005", "data": ")" + code + R"(", "vsize": "0x100000"}],
    "entry": [2, 0], "stack": [1, "0x1000"],
    "fixups": [{"object": 1, "offset": 0, "target_object": 2, "target_offset": "0x8000"},
               {"object": 1, "offset": 4, "target_object": 2, "target_offset": "0xb"}]})",
                  dir.path());
  // The fixups place two pointers in the data object, to 0x18000 and 0x1000b. These are the walks
  // that start from a pointer, alongside the entry at 0x10000.
  const auto r = cli({exe.string(), (dir / "out").string(), "--runtime", rt.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Four functions: the entry, the call target 0x10800, and the two pointer targets 0x18000 and
  // 0x1000b. The jump target 0x10900 appears among the untranslated instructions but is not
  // counted as a function.
  EXPECT_EQ(spine::read_text(dir / "out" / "rapport.txt"),
            "fonctions : 4\ntables de saut : 0\nsauts indirects non résolus : 0\nboucles d'attente (WAIT_LOOP) : 0\n"
            "instructions non traduites : 4\n"
            "  0x1000c instruction illisible\n"
            "  0x10800 instruction illisible\n"
            "  0x10900 instruction illisible\n"
            "  0x18000 instruction illisible\n");
  const std::string c = spine::read_text(dir / "out" / "pellam_000.c");
  // A bound on the file size: the fill, 0x100000 bytes of virtual size, must not become a long run
  // of translated instructions.
  EXPECT_LT(c.size(), 2000u) << c;
  // A function made only of its head, a jump to its first label, and the TRAP with a return at
  // that label.
  EXPECT_NE(c.find("void F_00018000(void) {\n    int fz = 0; (void)fz;\n    POLL();\n    goto L_00018000;\n"
                   "L_00018000:\n    TRAP(0x18000u); return;\n}"),
            std::string::npos)
      << c;
  EXPECT_NE(c.find("    /* 0001000b  nop  */\n    ;\n    TRAP(0x1000cu); return;\n}"), std::string::npos) << c;
}

// The hand-written discovery fixture, recompiled with a module name, prefix
// and version of its own: exact names and forms of every file.
TEST(Cli, WritesHeaderFilesTableReportAndSummary) {
  ScratchDir dir;
  const auto rt = make_runtime(dir);
  // A comment line, 0x10083 (f_wait's address, checked below), and two addresses where no wait
  // loop exists.
  spine::write_text(rt / "attentes_jeu.txt", "# boucles connues\n0x10083\n0x10000\n0x1\n");
  const auto sym = spine::read_map(spine::cases_dir() / "discover.map");
  const auto out = dir / "out";
  const auto r = cli({(spine::cases_dir() / "discover.EXE").string(), out.string(), "jeu", "G", "en", "--runtime",
                      rt.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Exactly four files, named after the module "jeu". The prefix "G" names the functions and the
  // version "en" adds no file.
  EXPECT_EQ(files_in(out), (std::set<std::string>{"recomp_jeu.h", "jeu_000.c", "jeu_fntable.c", "rapport.txt"}));

  const std::vector<std::string> names = {"_start",      "f_direct",      "f_indexed_table", "f_reg_table",
                                          "f_unresolved", "f_wait",        "f_bad_branch",    "f_bad_branch2",
                                          "f_far",       "f_far_imm",     "f_loop_back",     "ptr_only_fn"};
  std::vector<std::uint32_t> fns;
  for (const auto& n : names) fns.push_back(sym.at(n));
  // Functions are sorted by address in the header, the table and the C file alike.
  std::sort(fns.begin(), fns.end());

  std::string header =
      "/* Généré par le traducteur (tools/recomp.py ou recomp/) : ne pas modifier, ne pas distribuer. */\n"
      "#pragma once\n";
  // Pins the banner's length in bytes, so any change to its text shows up here.
  EXPECT_EQ(header.size(), 114u);
  for (auto a : fns) header += "void G_" + vxr::hex8(a) + "(void);\n";
  header += "#define JEU_ENTRY G_" + vxr::hex8(sym.at("_start")) + "\n";
  header += "#define JEU_STACK 0x40000u\n";
  header += "extern const FnEntry jeu_fn_table[];\nextern const unsigned jeu_fn_count;\n";
  EXPECT_EQ(spine::read_text(out / "recomp_jeu.h"), header);

  std::string table = "#include \"cpu.h\"\n#include \"recomp_jeu.h\"\n\nconst FnEntry jeu_fn_table[] = {\n";
  // Each entry pairs the address without leading zeros with its function. The count must be 12,
  // the number of names listed above.
  for (auto a : fns) table += "    {0x" + vxr::hex_plain(a) + "u, G_" + vxr::hex8(a) + "},\n";
  table += "};\nconst unsigned jeu_fn_count = 12;\n";
  EXPECT_EQ(spine::read_text(out / "jeu_fntable.c"), table);

  // The C file: its head, then each function in order, each followed by a
  // blank line.
  const std::string c = spine::read_text(out / "jeu_000.c");
  // rfind with position 0 acts as a starts-with check: the file opens with the two includes, a
  // blank line, then the lowest function directly.
  EXPECT_EQ(c.rfind("#include \"cpu.h\"\n#include \"recomp_jeu.h\"\n\nvoid G_" + vxr::hex8(fns[0]) + "(void) {\n", 0),
            0u);
  std::size_t last = 0;
  for (auto a : fns) {
    const auto at = c.find("void G_" + vxr::hex8(a) + "(");
    ASSERT_NE(at, std::string::npos) << vxr::hex8(a);
    EXPECT_GE(at, last);
    last = at;
    // The first function follows the file head instead of a blank line, so only the later ones,
    // placed past offset 50, must be preceded by "}\n\n".
    if (at > 50) {
      EXPECT_EQ(c.substr(at - 3, 3), "}\n\n");
    }
  }
  // The last function is also followed by a blank line.
  EXPECT_EQ(c.substr(c.size() - 3), "}\n\n");

  // The report: counts, unresolved jumps, wait loops (one found and listed,
  // two listed and missing), the undecodable bytes.
  const auto report = spine::read_text(out / "rapport.txt");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), '\n');
  const auto lines = lines_of(report);
  ASSERT_GE(lines.size(), 12u);
  const std::string far = vxr::hex_prefixed(sym.at("f_far"));
  // Nine fixed lines: four counts, with the three unresolved jumps under theirs and the one wait
  // loop found under its own, then the listed addresses never found, in ascending order rather
  // than the list's order.
  const std::vector<std::string> head = {
      "fonctions : 12",
      "tables de saut : 2",
      "sauts indirects non résolus : 3",
      "boucles d'attente (WAIT_LOOP) : 1",
      "  " + vxr::hex_prefixed(sym.at("f_unresolved") + 5) + " jmp eax",
      "  " + far + " ljmp [" + vxr::hex_prefixed(sym.at("farptr")) + "]",
      "  " + vxr::hex_prefixed(sym.at("f_far_imm")) + " ljmp 8:0x1234",
      "  0x10083 boucle d'attente (listée)",
      "boucles d'attente listées mais introuvables : 0x1, 0x10000",
  };
  EXPECT_EQ(sym.at("f_wait"), 0x10083u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), head);
  // The untranslated count depends on the fixture, so only its prefix is fixed.
  EXPECT_EQ(lines[9].rfind("instructions non traduites : ", 0), 0u);
  const std::string bad = "  " + vxr::hex_prefixed(sym.at("bad_bytes")) + " instruction illisible";
  EXPECT_NE(std::find(lines.begin() + 10, lines.end(), bad), lines.end()) << report;
  // "instructions non traduites : " is 29 characters, so substr(29) is the count, and one report
  // line follows for each untranslated instruction.
  EXPECT_EQ(lines.size(), 10 + std::stoul(lines[9].substr(29)));

  // Standard output puts the line of missing loops first, then the counts without their detail
  // lines, and names the wait count without the WAIT_LOOP tag.
  EXPECT_EQ(r.out, "boucles d'attente listées mais introuvables : 0x1, 0x10000\n"
                   "fonctions : 12\n"
                   "tables de saut : 2\n"
                   "sauts indirects non résolus : 3\n"
                   "boucles d'attente : 1\n" +
                       lines[9] + "\n");
}

// A link at an output's name (to a file, to a free name or to a folder,
// anywhere) is replaced by the output itself: the run writes only into its
// output folder, never through a link.
TEST(Cli, ALinkAtAnOutputNameIsReplacedNeverWrittenThrough) {
  ScratchDir dir;
  const auto rt = make_runtime(dir);
  const auto exe = dir / "A.EXE";
  spine::write_le(exe, spine::code_spec("c3"), dir.path());
  const auto out = dir / "out";
  const auto outside = dir / "outside";
  fs::create_directories(out);
  fs::create_directories(outside / "folder");
  spine::write_text(outside / "victim", "theirs");
  // Three kinds of link: one to an existing file, one to a path that does not exist, and one to a
  // folder.
  fs::create_symlink(outside / "victim", out / "rapport.txt");
  fs::create_symlink(outside / "nowhere", out / "recomp_pellam.h");
  fs::create_symlink(outside / "folder", out / "pellam_fntable.c");

  const auto r = cli({exe.string(), out.string(), "--runtime", rt.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Nothing outside was created or changed: victim keeps its text and folder stays empty.
  EXPECT_EQ(files_in(outside), (std::set<std::string>{"folder", "victim"}));
  EXPECT_EQ(spine::read_text(outside / "victim"), "theirs");
  EXPECT_TRUE(fs::is_empty(outside / "folder"));
  const std::set<std::string> outputs{"recomp_pellam.h", "pellam_000.c", "pellam_fntable.c", "rapport.txt"};
  EXPECT_EQ(files_in(out), outputs);
  for (const auto& name : outputs) {
    SCOPED_TRACE(name);
    // symlink_status looks at the entry itself, so each output must now be a regular file and not
    // a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name)));
    EXPECT_FALSE(spine::read_text(out / name).empty());
  }
}

TEST(Cli, SixtyFunctionsAFileAndNoFileWithoutFunctions) {
  ScratchDir dir;
  const auto rt = make_runtime(dir).string();
  for (unsigned n : {60u, 61u, 121u}) {
    SCOPED_TRACE(n);
    const auto exe = dir / ("N" + std::to_string(n) + ".EXE");
    spine::write_le(exe, spine::code_spec(spine::call_chain_hex(n)), dir.path());
    const auto out = dir / ("out" + std::to_string(n));
    const auto r = cli({exe.string(), out.string(), "--runtime", rt});
    ASSERT_EQ(r.status, 0) << r.err;
    // At most 60 functions per file: 60 functions give 1 file, 61 give 2 (60 and 1), and 121 give
    // 3 (60, 60 and 1).
    const unsigned files = (n + 59) / 60;
    for (unsigned k = 0; k < files; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "pellam_%03u.c", k);
      const std::string text = spine::read_text(out / name);
      std::size_t count = 0;
      // Counts the occurrences of "\nvoid F_". Each function head follows a newline, the first one
      // after the file's includes.
      for (std::size_t at = text.find("\nvoid F_"); at != std::string::npos; at = text.find("\nvoid F_", at + 1)) ++count;
      EXPECT_EQ(count, k + 1 < files ? 60u : n - 60 * (files - 1)) << name;
    }
    // Besides the C files there are the header, the function table and the report.
    EXPECT_EQ(files_in(out).size(), files + 3);
  }

  // The entry in a data object: explored, undecodable there, and not a
  // function.
  const auto exe = dir / "NONE.EXE";
  spine::write_le(exe, spine::code_spec("c3", "[2, 0]"), dir.path());
  const auto out = dir / "none";
  fs::create_directories(out);
  // A stale C file from an earlier run. With no functions no C file is written, and this one is
  // neither removed nor rewritten.
  spine::write_text(out / "pellam_004.c", "ancien");
  const auto r = cli({exe.string(), out.string(), "--runtime", rt});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(out),
            (std::set<std::string>{"recomp_pellam.h", "pellam_fntable.c", "rapport.txt", "pellam_004.c"}));
  EXPECT_EQ(spine::read_text(out / "pellam_004.c"), "ancien");
  // With no functions the header declares nothing, yet it still defines the entry macro as
  // F_00020000.
  EXPECT_EQ(spine::read_text(out / "recomp_pellam.h"),
            "/* Généré par le traducteur (tools/recomp.py ou recomp/) : ne pas modifier, ne pas distribuer. */\n"
            "#pragma once\n"
            "#define PELLAM_ENTRY F_00020000\n"
            "#define PELLAM_STACK 0x21000u\n"
            "extern const FnEntry pellam_fn_table[];\nextern const unsigned pellam_fn_count;\n");
  EXPECT_EQ(spine::read_text(out / "pellam_fntable.c"),
            "#include \"cpu.h\"\n#include \"recomp_pellam.h\"\n\nconst FnEntry pellam_fn_table[] = {\n};\n"
            "const unsigned pellam_fn_count = 0;\n");
  EXPECT_EQ(spine::read_text(out / "rapport.txt"),
            "fonctions : 0\ntables de saut : 0\nsauts indirects non résolus : 0\n"
            "boucles d'attente (WAIT_LOOP) : 0\ninstructions non traduites : 1\n"
            "  0x20000 instruction illisible\n");
  EXPECT_EQ(r.out,
            "fonctions : 0\ntables de saut : 0\nsauts indirects non résolus : 0\n"
            "boucles d'attente : 0\ninstructions non traduites : 1\n");
}

// Which attentes list a version reads shows in the "introuvables" line.
TEST(Cli, VersionPicksTheVersionedListOnlyWhenItExists) {
  ScratchDir dir;
  const auto exe = dir / "A.EXE";
  spine::write_le(exe, spine::code_spec("c3"), dir.path());
  const auto rt = make_runtime(dir);
  // A general list and two versioned ones, each holding one address that is found nowhere, so the
  // first output line shows which list was read. "en" reads its own list, "de" has none and falls
  // back to the general one, and "fr" reads the general list even though attentes_pellam_fr.txt
  // exists.
  spine::write_text(rt / "attentes_pellam.txt", "0x111\n");
  spine::write_text(rt / "attentes_pellam_en.txt", "0x222\n");
  spine::write_text(rt / "attentes_pellam_fr.txt", "0x333\n");
  const struct {
    const char* version;
    const char* missing;
  } cases[] = {{"en", "0x222"}, {"de", "0x111"}, {"fr", "0x111"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto r = cli({exe.string(), (dir / "out").string(), "pellam", "F", c.version, "--runtime", rt.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out)[0], std::string("boucles d'attente listées mais introuvables : ") + c.missing);
  }
}

// The real program: streams and exit statuses as the process shows them.
TEST(CliProcess, StatusesAndStreams) {
  ScratchDir dir;
  auto usage = spine::run({VXR_RECOMP_BIN}, dir.path());
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, kUsage);
  EXPECT_EQ(usage.out, "");

  // A relative executable path is reported exactly as it was given.
  auto missing = spine::run({VXR_RECOMP_BIN, "ABSENT.EXE", "out"}, dir.path(), dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "erreur : ABSENT.EXE : No such file or directory\n");

  // Relative to the current folder: the default runtime folder, and
  // "--version-jeu" anywhere but first as an ordinary argument.
  const auto exe = (spine::cases_dir() / "adjacent.EXE").string();
  // A trailing "--runtime" with no folder is not a usage error here. The default folder "runtime",
  // relative to the current directory, is looked up instead.
  auto no_rt = spine::run({VXR_RECOMP_BIN, exe, "out", "--runtime"}, dir.path(), dir.path());
  EXPECT_EQ(no_rt.status, 1);
  EXPECT_EQ(no_rt.err, "erreur : runtime/cpu.h : No such file or directory\n");
  make_runtime(dir, "runtime");
  // Once that runtime folder exists, "--version-jeu" in second position is only the output
  // folder's name.
  auto as_folder = spine::run({VXR_RECOMP_BIN, exe, "--version-jeu"}, dir.path(), dir.path());
  EXPECT_EQ(as_folder.status, 0) << as_folder.err;
  EXPECT_TRUE(fs::exists(dir / "--version-jeu" / "rapport.txt"));

  const auto rt = make_runtime(dir);
  auto ok = spine::run({VXR_RECOMP_BIN, (spine::cases_dir() / "adjacent.EXE").string(), "out", "--runtime", "rt"},
                       dir.path(), dir.path());
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  // adjacent.EXE gives one function and two jump tables, and nothing is untranslated.
  EXPECT_EQ(ok.out,
            "fonctions : 1\ntables de saut : 2\nsauts indirects non résolus : 0\n"
            "boucles d'attente : 0\ninstructions non traduites : 0\n");
  EXPECT_TRUE(fs::exists(dir / "out" / "pellam_000.c"));
}

}  // namespace

// The driver's helpers: address lists and where they are looked for, and
// the FPU helper names read from cpu.h.
#include <gtest/gtest.h>

#include "recomp.h"
#include "spine_support.h"

namespace {

using spine::ScratchDir;

// The file mixes a CRLF line, a blank line, a full comment line and a trailing comment, upper and
// lower case prefixes, a leading plus (also after the prefix, as in 0x+7), leading zeros past
// eight digits and a last line with no newline. The values come back in file order, and the
// duplicate 12 is kept.
TEST(AddressList, ReadsValuesAndRefusesBadLines) {
  ScratchDir dir;
  const auto list = dir / "overrides_pellam.txt";
  spine::write_text(list,
                    "# routines remplacées\r\n"
                    "\n"
                    "   0x1A2b0   # avec commentaire\n"
                    "0X10\n"
                    "+ff\n"
                    "  +0000000000000000abc\n"
                    "ffffffff\n"
                    "12\n"
                    "0x+7\n"
                    "12");
  auto r = vxr::read_address_list(list);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, (std::vector<std::uint32_t>{0x1a2b0, 0x10, 0xff, 0xabc, 0xffffffffu, 0x12, 0x7, 0x12}));

  // Each bad line sits between two good ones. The message names the line without its blanks and
  // comment, so "  0x  # rien" is shown as 0x. 100000000 fails because it needs more than 32 bits.
  const struct {
    const char* line;
    const char* shown;
  } bad[] = {
      {"0x", "0x"},
      {"  0x  # rien\n", "0x"},
      {"12g4", "12g4"},
      {"100000000", "100000000"},
      {"0x0x10", "0x0x10"},
      {"-5", "-5"},
      {"+", "+"},
      {"1 2", "1 2"},
      {"été", "été"},
  };
  // One bad line fails the whole read, so no partial list comes back.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.line);
    spine::write_text(list, std::string("10\n") + c.line + "\n20\n");
    auto e = vxr::read_address_list(list);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), list.string() + " : adresse invalide « " + c.shown + " »");
  }
}

// An absent list counts as an empty one. A stray non-UTF-8 byte fails the read even inside a
// comment, and a directory fails with the system's reason.
TEST(AddressList, MissingListIsEmptyAndUnreadableListIsAnError) {
  ScratchDir dir;
  auto missing = vxr::read_address_list(dir / "absent.txt");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing->empty());

  spine::write_text(dir / "latin1.txt", "10 # caf\xe9\n");
  auto latin1 = vxr::read_address_list(dir / "latin1.txt");
  ASSERT_FALSE(latin1.ok());
  EXPECT_EQ(latin1.error().rfind((dir / "latin1.txt").string() + " : ", 0), 0u) << latin1.error();

  std::filesystem::create_directories(dir / "folder.txt");
  auto folder = vxr::read_address_list(dir / "folder.txt");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), (dir / "folder.txt").string() + " : Is a directory");
}

// The versioned name is stem_lang.txt. It is returned only when it exists and the language is not
// fr; otherwise the plain path comes back, even if the plain file does not exist either.
TEST(RuntimeList, VersionedListWinsOnlyWhenItExistsAndTheVersionIsNotFrench) {
  ScratchDir dir;
  const auto rt = dir.path();
  const auto plain = rt / "attentes_pellam.txt";
  const auto en = rt / "attentes_pellam_en.txt";
  const auto fr = rt / "attentes_pellam_fr.txt";
  EXPECT_EQ(vxr::find_runtime_list(rt, "en", "attentes_pellam"), plain);  // neither exists
  spine::write_text(en, "");
  spine::write_text(fr, "");
  EXPECT_EQ(vxr::find_runtime_list(rt, "en", "attentes_pellam"), en);
  EXPECT_EQ(vxr::find_runtime_list(rt, "de", "attentes_pellam"), plain);
  EXPECT_EQ(vxr::find_runtime_list(rt, "fr", "attentes_pellam"), plain);
  std::filesystem::create_directories(rt / "attentes_pellam_de.txt");  // a folder counts as present
  EXPECT_EQ(vxr::find_runtime_list(rt, "de", "attentes_pellam"), rt / "attentes_pellam_de.txt");
}

// A helper is counted only after the exact mark "void FPU_" with one blank, then a run of upper
// case letters and digits ending right at an opening parenthesis. The set keeps FADD once although
// it is declared twice.
TEST(CpuHeader, FpuHelperNamesAreUpperCaseIdentifiersFollowedByAParenthesis) {
  const char* text =
      "void FPU_FADD(int m);\n"
      "static inline void FPU_FLD1(void) {}\n"
      "void FPU_fsub(int);\n"          // lower case: no
      "void FPU_FMUL (int);\n"         // blank before the parenthesis: no
      "void FPU_(int);\n"              // empty: no
      "void FPU_FDIV_M(int);\n"        // stops at the underscore: no
      "voidFPU_FCHS(void);\n"          // not the exact mark: no
      "void  FPU_FABS(void);\n"        // two blanks: no
      "void FPU_F2XM1(void);void FPU_FADD(int);\n"
      "void FPU_FXCH";                 // at the very end: no
  EXPECT_EQ(vxr::scan_fpu_helpers(text), (std::set<std::string>{"FADD", "FLD1", "F2XM1"}));
  EXPECT_EQ(vxr::scan_fpu_arity(text), (std::map<std::string, std::size_t>{{"FADD", 1}, {"FLD1", 0}, {"F2XM1", 0}}));
  // Arity is 0 for (void) or blank parentheses, otherwise the count of parameters. A declaration
  // whose parenthesis never closes is dropped.
  EXPECT_EQ(vxr::scan_fpu_arity("void FPU_FADD2(FpuArg dst, FpuArg src); void FPU_FNOP( ); void FPU_FCOM(FpuArg x"),
            (std::map<std::string, std::size_t>{{"FADD2", 2}, {"FNOP", 0}}));
  // The identifier is the leading run of upper case letters and digits, and it may be empty.
  EXPECT_EQ(vxr::scan_identifier("FST0_x"), "FST0");
  EXPECT_EQ(vxr::scan_identifier("x"), "");
}

}  // namespace

// The LE reader on files made by the fixture writer: object layout, fixups,
// read_linear, and every refusal of a malformed file.
#include <gtest/gtest.h>

#include <cstring>

#include "le.h"
#include "recomp_text.h"
#include "spine_support.h"

namespace {

using spine::ScratchDir;

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t off) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

std::string hex_fill(std::size_t n, const char* byte) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += byte;
  return s;
}

// Two objects: 0x1800 bytes of code (two pages of 0x1000) at 0x10000 and a
// data object at 0x30000 with room beyond its single page. Its fixups: a
// 32-bit offset into data from code, a 32-bit offset that crosses the code
// object's page boundary, a selector to code and a selector to data, and a
// list-form fixup with a 16-bit object number.
std::string two_object_spec(const std::string& extra_fixups = "", const std::string& malformed = "{}") {
  return R"({"page_size": 4096,
    "objects": [
      {"base": "0x10000", "flags": "0x2005", "data": ")" + hex_fill(0x1800, "90") + R"("},
      {"base": "0x30000", "flags": "0x2003", "data": ")" + hex_fill(0x100, "11") + R"(", "vsize": "0x2000"}],
    "entry": [1, 16], "stack": [2, "0x2000"],
    "fixups": [
      {"object": 1, "offset": 32, "target_object": 2, "target_offset": "0x40"},
      {"object": 1, "offset": "0xffe", "target_object": 2, "target_offset": "0x12345", "offset32": true},
      {"object": 1, "offset": 64, "target_object": 1, "type": 2},
      {"object": 2, "offset": 8, "target_object": 2, "type": 2},
      {"object": 2, "offset": 16, "target_object": 1, "target_offset": "0x1000", "wide_object": true, "as_list": true})" +
         extra_fixups + R"(],
    "malformed": )" + malformed + "}";
}

vxr::Result<vxr::LeImage> load_spec(const ScratchDir& dir, const std::string& spec, std::vector<std::uint8_t>* bytes = nullptr) {
  const auto path = dir / "T.EXE";
  spine::write_le(path, spec, dir.path());
  if (bytes) *bytes = spine::read_bytes(path);
  return vxr::load_le(path);
}

TEST(LeReader, LaysOutObjectsAndAppliesFixups) {
  ScratchDir dir;
  auto img = load_spec(dir, two_object_spec());
  ASSERT_TRUE(img.ok()) << img.error();
  ASSERT_EQ(img->objects.size(), 2u);
  const auto& code = img->objects[0];
  const auto& data = img->objects[1];
  EXPECT_EQ(code.base, 0x10000u);
  EXPECT_EQ(code.flags, 0x2005u);
  EXPECT_EQ(code.size, 0x1800u);
  EXPECT_EQ(code.data.size(), 0x2000u);  // two whole pages
  EXPECT_EQ(data.data.size(), 0x2000u);  // the virtual size beyond its one page
  EXPECT_EQ(img->entry, 0x10010u);
  EXPECT_EQ(img->initial_esp, 0x32000u);

  // 32-bit offsets: target base + offset, patched and remembered.
  EXPECT_EQ(u32_at(code.data, 32), 0x30040u);
  EXPECT_EQ(img->fixups.at(0x10020), 0x30040u);
  EXPECT_EQ(u32_at(data.data, 16), 0x11000u);
  EXPECT_EQ(img->fixups.at(0x30010), 0x11000u);
  // The field across the page boundary, listed on both pages.
  EXPECT_EQ(u32_at(code.data, 0xffe), 0x42345u);
  EXPECT_EQ(img->fixups.at(0x10ffe), 0x42345u);
  // Selectors: 0x170 for code, 0x178 for data, never in the map.
  EXPECT_EQ(u16_at(code.data, 64), 0x170u);
  EXPECT_EQ(u16_at(data.data, 8), 0x178u);
  EXPECT_EQ(img->fixups.count(0x10040), 0u);
  EXPECT_EQ(img->fixups.count(0x30008), 0u);
  EXPECT_EQ(img->fixups.size(), 3u);

  // Unpatched bytes are the file's, the tails zeros.
  EXPECT_EQ(code.data[0x17ff], 0x90);
  EXPECT_EQ(code.data[0x1800], 0x00);
  EXPECT_EQ(data.data[0xff], 0x11);
  EXPECT_EQ(data.data[0x100], 0x00);
}

TEST(LeReader, ReadLinearPadsAndRefusesUncoveredAddresses) {
  ScratchDir dir;
  auto img = load_spec(dir, two_object_spec());
  ASSERT_TRUE(img.ok()) << img.error();
  auto near_end = vxr::read_linear(*img, 0x31ffe, 16);
  ASSERT_TRUE(near_end.has_value());
  EXPECT_EQ(*near_end, std::vector<std::uint8_t>(16, 0));
  auto head = vxr::read_linear(*img, 0x300fe, 4);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head, (std::vector<std::uint8_t>{0x11, 0x11, 0, 0}));
  EXPECT_FALSE(vxr::read_linear(*img, 0x32000, 1).has_value());
  EXPECT_FALSE(vxr::read_linear(*img, 0xffff, 1).has_value());
  EXPECT_TRUE(vxr::read_linear(*img, 0x10000, 0).value().empty());
}

TEST(LeReader, NegativeSourceOffsetOnAnObjectsFirstPageIsSkipped) {
  ScratchDir dir;
  // A field that would start 2 bytes before the data object: the writer
  // lists it with offset -2 on the object's only page.
  const std::string spec = two_object_spec(
      R"(, {"object": 2, "offset": -2, "target_object": 1, "target_offset": 0, "offset32": true})");
  auto img = load_spec(dir, spec);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->fixups.count(0x2fffe), 0u);
  EXPECT_EQ(img->objects[1].data[0], 0x11);
  EXPECT_EQ(img->objects[1].data[1], 0x11);
}

TEST(LeReader, PagesPastTheFileOrCutShortLeaveZeros) {
  ScratchDir dir;
  // Page 2 (the code's second page) names page 9, past the end of the file.
  auto img = load_spec(dir, two_object_spec("", R"({"page_numbers": {"2": 9}})"));
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->objects[0].data[0x1000 + 0x10], 0);
  EXPECT_EQ(img->objects[0].data[0x0fff - 4], 0x90);
  // Those zeros are known not to come from the file.
  using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(img->objects[0].zero_filled, (Ranges{{0x1000, 0x2000}}));
  EXPECT_EQ(vxr::file_bytes_at(*img, 0x10ff0), 0x10u);
  EXPECT_EQ(vxr::file_bytes_at(*img, 0x11000), 0u);
  EXPECT_EQ(vxr::file_bytes_at(*img, 0xffff), 0u);

  // The module's last page cut by the end of the file: only what is there.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(load_spec(dir, two_object_spec(), &bytes).ok());
  bytes.resize(bytes.size() - 0x80);
  auto cut = vxr::parse_le(bytes);
  ASSERT_TRUE(cut.ok()) << cut.error();
  EXPECT_EQ(cut->objects[1].data[0x7f], 0x11);
  EXPECT_EQ(cut->objects[1].data[0x80], 0x00);
  EXPECT_EQ(cut->objects[1].zero_filled, (Ranges{{0x80, 0x2000}}));
  EXPECT_EQ(vxr::file_bytes_at(*cut, 0x30000), 0x80u);
}

TEST(LeReader, LastPageLongerThanAPageStaysInsideItsObject) {
  ScratchDir dir;
  auto img = load_spec(dir, two_object_spec("", R"({"last_page_bytes": "0x100000"})"));
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->objects[1].data.size(), 0x2000u);
}

// Every refusal, with the exact text.
TEST(LeReader, MalformedFilesAreRefusedWithTheirMessage) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string extra_fixups;
    std::string malformed;
    std::string expected;
  } cases[] = {
      {"bad signature", "", R"({"signature": "LX"})", "pas un exécutable LE"},
      {"header offset past the file", "", R"({"le_offset": 64, "truncate": 65})", "pas un exécutable LE"},
      {"import by ordinal", R"(, {"object": 1, "offset": 80, "target_object": 1, "target_kind": 1})", "{}",
       "relocation externe non gérée (1)"},
      {"import by name", R"(, {"object": 1, "offset": 80, "target_object": 1, "target_kind": 2, "type": 2})", "{}",
       "relocation externe non gérée (2)"},
      {"internal entry table", R"(, {"object": 1, "offset": 80, "target_object": 1, "target_kind": 3})", "{}",
       "relocation externe non gérée (3)"},
      {"target object 0", R"(, {"object": 1, "offset": 80, "target_object": 0})", "{}",
       "objet cible de relocation invalide"},
      {"target object past the table", R"(, {"object": 1, "offset": 80, "target_object": 3})", "{}",
       "objet cible de relocation invalide"},
      {"16-bit offset type", R"(, {"object": 1, "offset": 80, "target_object": 1, "type": 5})", "{}",
       "relocation de type 5 non gérée"},
      {"entry object 0", "", R"({"eip_object": 0})", "objet d'entrée invalide"},
      {"entry object out of range", "", R"({"eip_object": 3})", "objet d'entrée invalide"},
      {"stack object out of range", "", R"({"esp_object": 7})", "objet d'entrée invalide"},
      {"page number 0", "", R"({"page_numbers": {"2": 0}})", "numéro de page invalide (0)"},
      {"first page index 0", "", R"({"first_page": {"1": 0}})", "index de première page invalide (0)"},
      {"objects of 4 GiB", "", R"({"vsize": {"2": "0xfffff000"}})",
       "objets trop grands (4294971392 octets, 256 Mio au plus)"},
      {"file shorter than its header offset field", "", R"({"truncate": 58})", "fichier tronqué (0x3c)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = load_spec(dir, two_object_spec(c.extra_fixups, c.malformed));
    ASSERT_FALSE(img.ok());
    EXPECT_EQ(img.error(), c.expected);
  }
}

// A bare LE file: header at 0x40, the object table right after the header
// fields, no pages in the file. Each object is {virtual size, page count}.
std::vector<std::uint8_t> bare_le(std::uint32_t page_size,
                                  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& objects) {
  std::vector<std::uint8_t> b(0x40 + 0x84 + 24 * objects.size(), 0);
  auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  b[0] = 'M';
  b[1] = 'Z';
  put(0x3c, 0x40);
  b[0x40] = 'L';
  b[0x41] = 'E';
  put(0x40 + 0x18, 1);  // entry and stack in object 1
  put(0x40 + 0x20, 1);
  put(0x40 + 0x28, page_size);
  put(0x40 + 0x40, 0x84);  // object table
  put(0x40 + 0x44, static_cast<std::uint32_t>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::size_t at = 0x40 + 0x84 + 24 * i;
    put(at, objects[i].first);
    put(at + 4, 0x10000u * static_cast<std::uint32_t>(i + 1));
    put(at + 8, 0x2005);
    put(at + 12, 1);
    put(at + 16, objects[i].second);
  }
  return b;
}

// Sizes whose sum wraps around 64 bits must not slip under the cap (the
// allocation that followed killed the program).
TEST(LeReader, ObjectSizesThatWouldWrapAreRefused) {
  const struct {
    const char* name;
    std::uint32_t page_size;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> objects;
    std::string expected;
  } cases[] = {
      {"three huge objects", 0x80000000u, {{0, 0xffffffffu}, {0, 0xffffffffu}, {0, 2}},
       "objets trop grands (9223372034707292160 octets, 256 Mio au plus)"},
      {"the largest single object", 0xffffffffu, {{0, 0xffffffffu}},
       "objets trop grands (18446744065119617025 octets, 256 Mio au plus)"},
      {"each under the cap, together over it", 0x1000, {{100u << 20, 0}, {100u << 20, 0}, {100u << 20, 0}},
       "objets trop grands (314572800 octets, 256 Mio au plus)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = vxr::parse_le(bare_le(c.page_size, c.objects));
    ASSERT_FALSE(img.ok());
    EXPECT_EQ(img.error(), c.expected);
  }

  // The program says so and exits with 1.
  ScratchDir dir;
  spine::write_bytes(dir / "WRAP.EXE", bare_le(0x80000000u, {{0, 0xffffffffu}, {0, 0xffffffffu}, {0, 2}}));
  const auto r = spine::run({VXR_RECOMP_BIN, (dir / "WRAP.EXE").string(), (dir / "out").string()}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "erreur : objets trop grands (9223372034707292160 octets, 256 Mio au plus)\n");
}

TEST(LeReader, UnknownFixupTypeWithoutSourcesIsHarmless) {
  ScratchDir dir;
  // A list-form record with no source offsets never reaches its type.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(load_spec(dir, two_object_spec(), &bytes).ok());
  const std::uint32_t le = u32_at(bytes, 0x3c);
  const std::uint32_t records = le + u32_at(bytes, le + 0x6c);
  // The code object's first page starts with the 32-bit fixup at offset 32:
  // rewrite its 7 bytes as type 5, list form, count 0, 16-bit object 2,
  // 16-bit offset.
  const std::uint8_t rec[] = {0x25, 0x40, 0x00, 0x02, 0x00, 0x40, 0x00};
  std::memcpy(bytes.data() + records, rec, sizeof rec);
  auto img = vxr::parse_le(bytes);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->fixups.count(0x10020), 0u);
}

// Cutting the file at (and inside) every field the reader needs names the
// first missing byte.
TEST(LeReader, TruncationAtEveryFieldNamesTheFirstMissingByte) {
  ScratchDir dir;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(load_spec(dir, two_object_spec(), &bytes).ok());
  const std::uint32_t le = u32_at(bytes, 0x3c);
  std::vector<std::uint64_t> cuts = {0x3c, 0x3e};
  for (std::uint32_t f : {0x14, 0x18, 0x1c, 0x20, 0x24, 0x28, 0x2c, 0x40, 0x44, 0x48, 0x68, 0x6c, 0x80}) {
    cuts.push_back(le + f);
    cuts.push_back(le + f + 3);
  }
  const std::uint32_t objtab = le + u32_at(bytes, le + 0x40);
  for (std::uint32_t i = 0; i < 2 * 24; i += 4)
    if (i % 24 != 20) cuts.push_back(objtab + i);  // the reserved word is never read
  const std::uint32_t pagetab = le + u32_at(bytes, le + 0x48);
  for (std::uint32_t i = 0; i < 3 * 4; ++i) cuts.push_back(pagetab + i);
  const std::uint32_t fpt = le + u32_at(bytes, le + 0x68);
  // The first page's records are read before the second page's bounds.
  for (std::uint32_t i = 0; i < 2 * 4; i += 2) cuts.push_back(fpt + i);
  const std::uint32_t frt = le + u32_at(bytes, le + 0x6c);
  const std::uint32_t frt_end = frt + u32_at(bytes, fpt + 3 * 4);
  for (std::uint32_t at = frt; at < frt_end; ++at) cuts.push_back(at);
  for (std::uint64_t cut : cuts) {
    SCOPED_TRACE(vxr::hex_prefixed(cut));
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    auto img = vxr::parse_le(part);
    ASSERT_FALSE(img.ok());
    EXPECT_EQ(img.error(), "fichier tronqué (" + vxr::hex_prefixed(cut) + ")");
  }
}

TEST(LeReader, UnreadableFileGivesPathAndReason) {
  ScratchDir dir;
  const auto missing = dir / "ABSENT.EXE";
  auto img = vxr::load_le(missing);
  ASSERT_FALSE(img.ok());
  EXPECT_EQ(img.error(), missing.string() + " : No such file or directory");
  auto folder = vxr::load_le(dir.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), dir.path().string() + " : Is a directory");
}

}  // namespace

// The mods-folder fuzz harness outside libFuzzer, built by the ordinary
// compiler with its sanitizers: each input lies in a heap block of its own
// size, as libFuzzer hands it over, and fields that claim more bytes than
// are left are read up to the input's end, never past it, whatever order
// the compiler evaluates the harness's expressions in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int run_harness(const std::vector<std::uint8_t>& input) {
  const auto block = std::make_unique<std::uint8_t[]>(input.size());
  std::copy(input.begin(), input.end(), block.get());
  return LLVMFuzzerTestOneInput(block.get(), input.size());
}

}  // namespace

TEST(ModsFolderHarness, FieldsEndWithTheInput) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {0},                                   // a kind byte, no fields
      {0, 5},                                // a field that claims 5 bytes, none left
      {0, 3, 'a', 'b'},                      // claims 3, 2 left
      {0, 1, 'a', 4, 'b'},                   // the second field claims 4, 1 left
      {1, 1, 'm', 255, '[', 'm', 'o', 'd'},  // a mod.ini text claiming 255 bytes
      {0, 1, 'a', 1, 'b', 2, 1, 'm', 1, 'x'},
  };
  for (const auto& input : inputs) EXPECT_EQ(run_harness(input), 0) << input.size() << " bytes";
}

// A fuzz harness run outside libFuzzer, by the test build's compiler with
// its sanitizers: on a few inputs of its own, then on every file of each
// folder named on the command line (the target's seed corpus), each input
// in a heap block of its exact size, as libFuzzer hands it over. A failed
// check or a sanitizer's report ends the run; so does a named folder that
// is missing or holds no file, since the seeds are part of the target.
//
//   fuzz_<target>_driver SEED_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

void run(const Bytes& input) {
  const auto block = std::make_unique<std::uint8_t[]>(input.size());
  std::copy(input.begin(), input.end(), block.get());
  (void)LLVMFuzzerTestOneInput(block.get(), input.size());
}

// What every reader must take: nothing, one byte, bytes that claim the
// most, and a stretch of counting bytes.
std::vector<Bytes> own_inputs() {
  Bytes counting(4096);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  return {{}, {0}, {0xff}, Bytes(64, 0xff), Bytes(64, 0), counting};
}

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t runs = 0;
  for (const Bytes& input : own_inputs()) {
    run(input);
    ++runs;
  }
  for (int a = 1; a < argc; ++a) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(argv[a], ec))
      if (e.is_regular_file()) files.push_back(e.path());
    if (ec || files.empty()) {
      std::fprintf(stderr, "no seed in %s\n", argv[a]);
      return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::printf("%s\n", f.filename().c_str());
      std::fflush(stdout);
      run(read_file(f));
      ++runs;
    }
  }
  std::printf("%zu inputs\n", runs);
  return 0;
}

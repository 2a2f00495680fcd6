// A texture factory for tests: no GPU, it only counts what was uploaded and
// released, so cache rules can be checked frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "textures.h"

namespace vxl::test {

class FakeTextures final : public TextureFactory {
 public:
  // Pictures wider or higher than `max_size` are refused, like a driver's
  // largest texture.
  explicit FakeTextures(std::size_t max_size = 16384) : max_size_(max_size) {}

  TextureRef create(const std::string& name, const RgbaImage& image, TextureFilter filter) override {
    if (image.width == 0 || image.height == 0 || image.width > max_size_ || image.height > max_size_ ||
        image.pixels.size() != image.width * image.height * 4)
      return nullptr;
    ++counts_->uploads;
    counts_->names.push_back(name);
    counts_->filters.push_back(filter);
    auto* t = new Texture{reinterpret_cast<void*>(std::uintptr_t(counts_->uploads)), image.width, image.height, name};
    return TextureRef(t, [counts = counts_](const Texture* p) {
      ++counts->releases;
      counts->released.push_back(p->name);
      delete p;
    });
  }

  std::size_t uploads() const { return counts_->uploads; }
  std::size_t releases() const { return counts_->releases; }
  std::size_t live() const { return counts_->uploads - counts_->releases; }
  // Uploaded names in order, and the filter each was asked with.
  const std::vector<std::string>& names() const { return counts_->names; }
  const std::vector<TextureFilter>& filters() const { return counts_->filters; }
  const std::vector<std::string>& released() const { return counts_->released; }

 private:
  // Outlives the factory: handles may be dropped after it.
  struct Counts {
    std::size_t uploads = 0;
    std::size_t releases = 0;
    std::vector<std::string> names;
    std::vector<TextureFilter> filters;
    std::vector<std::string> released;
  };
  std::size_t max_size_;
  std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace vxl::test

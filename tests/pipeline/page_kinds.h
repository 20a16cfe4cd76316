#pragma once

#include <string>
#include <vector>

#include "tiff_fixture.h"

namespace halcyra::pipeline::testing {

using converter::testing::PageRecipe;

// One page of each kind of pixels the converter reads (sample layouts, bit depths, colour
// models, compressions, alpha, orientation), made of the test pattern's flat blocks.
struct PageKind {
  std::string name;
  PageRecipe recipe;
};
std::vector<PageKind> PageKinds();

// The kind named `name` (fails when there is none).
PageRecipe KindNamed(const std::string& name);

// A one-strip-per-`rows` page of `width` x `height`.
PageRecipe Rgb8(uint16_t compression, uint32_t width = 48, uint32_t height = 32);
PageRecipe Gray8(uint16_t compression, uint32_t width = 48, uint32_t height = 32);
PageRecipe Bilevel(uint16_t compression, uint32_t width = 48, uint32_t height = 32);

}  // namespace halcyra::pipeline::testing

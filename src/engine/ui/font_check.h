#pragma once
// Checks a TrueType font before the rasterizer reads it.
#include <string>
#include <vector>

namespace rt::detail {

// True when every table, offset and length the rasterizer follows for the first face of
// `data` lies inside it (and composite glyphs do not loop). Otherwise false with the first
// problem found.
bool CheckFont(const std::vector<unsigned char>& data, std::string* problem);

}  // namespace rt::detail

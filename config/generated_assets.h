// The tables the embed step generates from the page build and the icons.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace niral::config::generated {

struct EmbeddedFile {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> brotli;  // the file, brotli-compressed
};

struct EmbeddedIcon {
  int size;  // width and height in pixels
  std::span<const std::uint8_t> png;
};

std::span<const EmbeddedFile> page_files();
std::span<const std::string_view> script_hashes();
std::span<const EmbeddedIcon> window_icons();

}  // namespace niral::config::generated

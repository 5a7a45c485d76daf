/*
 * Keeps brotli-compressed page files as spans into the program's data and hands them out
 * decompressed. Every lookup goes through view. Before setup, or when setup could not start its
 * thread, view decompresses each file on its first request into the shared OnDemand map, under its
 * mutex, and keeps it. After setup, view waits on the shared future for the full table that
 * decompress_all built on a background thread. get and for_each copy from view, and a file that
 * fails to decompress counts as absent in both modes.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <memory>
#include <system_error>

#include "config/generated_assets.h"

namespace niral::config {

// Streams through a 64 KiB stack chunk. It succeeds only when the decoder reports the stream
// finished and every input byte was consumed, so truncated input and bytes after a complete stream
// both give nothing.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    const auto status = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Appends this round's output before checking the status, because the finishing round can also
    // write bytes.
    out.insert(out.end(), chunk, next_out);
    if (status == BROTLI_DECODER_RESULT_SUCCESS)
      return available_in == 0 ? std::optional(out) : std::nullopt;
    // The chunk filled up. The loop goes round with the chunk empty again, while the input pointer
    // and count carry over.
    if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or input that ends too soon
  }
}

EmbeddedAssets::EmbeddedAssets(CompressedTable assets, std::vector<platform::CspHash> script_hashes,
                               PerPageHashes per_page_hashes)
    : assets_(std::move(assets)),
      script_hashes_(std::move(script_hashes)),
      per_page_hashes_(std::move(per_page_hashes)) {}

EmbeddedAssets EmbeddedAssets::from_build() {
  CompressedTable assets;
  // emplace keeps the first entry if a key repeats.
  for (const auto& file : generated::page_files()) assets.emplace(file.key, file.brotli);
  std::vector<platform::CspHash> hashes;
  for (const auto hash : generated::script_hashes()) {
    hashes.push_back({"script", std::string(hash)});
  }
  return EmbeddedAssets(std::move(assets), std::move(hashes), {});
}

EmbeddedAssets::DecompressedTable EmbeddedAssets::decompress_all(const CompressedTable& assets) {
  DecompressedTable files;
  for (const auto& [key, compressed] : assets) {
    // Files that fail are left out, so view reports them as missing.
    if (auto bytes = brotli_decompress(compressed)) files.emplace(key, std::move(*bytes));
  }
  return files;
}

void EmbeddedAssets::setup() {
  // A second call does nothing once the future exists. A shared_future lets the const view call
  // get() any number of times.
  if (decompressed_.valid()) return;
  // The thread gets its own copy of the table (spans over the program's
  // data), so the store may still be moved while it runs. Without a thread
  // every file is decompressed when asked for, as before set-up.
  try {
    // std::async copies assets_ into the task. With launch::async it throws std::system_error when
    // no thread can start; the catch leaves decompressed_ invalid, which keeps the store on
    // demand.
    decompressed_ = std::async(std::launch::async, decompress_all, assets_).share();
  } catch (const std::system_error&) {
  }
}

// The compressed table is checked first, so unknown keys never take the lock. The returned spans
// point into map values; map nodes stay put when others are inserted, so earlier spans stay valid.
std::optional<std::span<const std::uint8_t>> EmbeddedAssets::view(std::string_view key) const {
  const auto found = assets_.find(key);
  if (found == assets_.end()) return std::nullopt;
  const auto in =
      [&](const DecompressedTable& files) -> std::optional<std::span<const std::uint8_t>> {
    const auto file = files.find(key);
    if (file == files.end()) return std::nullopt;
    return std::span<const std::uint8_t>(file->second);
  };
  // After setup this blocks until the background thread has finished.
  if (decompressed_.valid()) return in(decompressed_.get());
  // The lock is held across decompression, so concurrent const callers decompress a file only
  // once.
  std::lock_guard lock(on_demand_->mutex);
  if (!on_demand_->files.contains(key)) {
    auto bytes = brotli_decompress(found->second);
    if (!bytes) return std::nullopt;
    on_demand_->files.emplace(found->first, std::move(*bytes));
  }
  return in(on_demand_->files);
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  const auto bytes = view(key);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void EmbeddedAssets::for_each(
    const std::function<void(std::string_view key, const std::vector<std::uint8_t>& bytes)>& visit)
    const {
  // Walks in key order; files that fail to decompress are skipped, not passed to visit.
  for (const auto& [key, compressed] : assets_) {
    if (auto bytes = get(key)) visit(key, *bytes);
  }
}

}  // namespace niral::config

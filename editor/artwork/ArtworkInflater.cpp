/*
 * Inflates the panel's embedded pictures and fonts for one zoom step and keeps at most one live
 * copy of each. For each step there is one cache slot for pictures and two for fonts, held in
 * function-local statics. AcquireShared fills a slot under a mutex and stores only a weak
 * reference, so the data lives only as long as some caller holds the returned pointer. A step the
 * table does not list is mapped to the table's first entry, for both the data and the cache slot.
 */
#include "editor/artwork/ArtworkInflater.h"

#include <zlib.h>

#include <mutex>
#include <limits>
#include <stdexcept>

#include "editor/artwork/ArtworkRecords.h"

namespace {

// The embedded streams are ours, made by the build: a failure here is a broken build.
void InflateEmbedded(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* destination,
                     std::size_t destinationSize) {
  uLongf length = static_cast<uLongf>(destinationSize);
  // The size check comes first, so that the cast to zlib's length type cannot truncate. uncompress
  // must then also produce exactly the expected number of bytes; a shorter stream fails too.
  if (destinationSize > std::numeric_limits<uLong>::max() ||
      uncompress(destination, &length, stream, static_cast<uLong>(streamSize)) != Z_OK ||
      length != destinationSize) {
    throw std::runtime_error("embedded panel artwork is damaged");
  }
}

// The data of a zoom step; an unknown step takes 100 %.
const TArtworkStepRecord& StepRecord(int Step) {
  for (int i = 0; i < kPanelArtworkStepCount; ++i)
    if (kPanelArtworkSteps[i]->Step == Step) return *kPanelArtworkSteps[i];
  return *kPanelArtworkSteps[0];
}

// The index of a step's caches.
std::size_t CacheIndex(int Step) {
  for (int i = 0; i < kPanelArtworkStepCount; ++i)
    if (kPanelArtworkSteps[i]->Step == Step) return static_cast<std::size_t>(i);
  // Every step passed in here comes from StepRecord, so the search always finds it.
  return 0;
}

// Each cache array has room for this many steps. Every index comes from CacheIndex, which stays
// below kPanelArtworkStepCount, so the table must hold at most this many steps.
constexpr std::size_t kMaxSteps = 8;

std::vector<TPicture> InflatePictures(const TArtworkStepRecord& Data) {
  std::vector<TPicture> pictures(static_cast<std::size_t>(Data.PictureCount));
  std::size_t totalPixels = 0;
  for (int i = 0; i < Data.PictureCount; ++i) {
    const TPictureRecord& record = Data.Pictures[i];
    totalPixels += static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height);
  }
  // Every picture sits in one stream, back to back in list order with 4 bytes per pixel. The
  // stream is therefore inflated once into a buffer of the summed size and then cut into pictures.
  std::vector<std::uint8_t> bytes(totalPixels * 4);
  InflateEmbedded(Data.PictureStream, Data.PictureStreamSize, bytes.data(), bytes.size());

  const std::uint8_t* source = bytes.data();
  for (int i = 0; i < Data.PictureCount; ++i) {
    const TPictureRecord& record = Data.Pictures[i];
    TPicture& picture = pictures[static_cast<std::size_t>(i)];
    picture.Name = record.Name;
    picture.Width = record.Width;
    picture.Height = record.Height;
    picture.Masked = record.Masked;
    picture.Pixels.resize(static_cast<std::size_t>(record.Width) * static_cast<std::size_t>(record.Height));
    for (uint32_t& pixel : picture.Pixels) {
      // The bytes B, G, R, A are assembled with B as the lowest byte. For example, the bytes 0x10,
      // 0x20, 0x30, 0xFF give 0xFF302010, which is 0xAARRGGBB.
      pixel = static_cast<uint32_t>(source[0]) | static_cast<uint32_t>(source[1]) << 8 |
              static_cast<uint32_t>(source[2]) << 16 | static_cast<uint32_t>(source[3]) << 24;
      source += 4;
    }
  }
  return pictures;
}

TFontAtlas InflateFont(const TFontRecord& record) {
  TFontAtlas atlas;
  atlas.Ascent = record.Ascent;
  atlas.Descent = record.Descent;
  atlas.LineHeight = record.LineHeight;
  std::vector<std::uint8_t> coverage(record.CoverageSize);
  InflateEmbedded(record.CoverageStream, record.CoverageStreamSize, coverage.data(), coverage.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < atlas.Glyphs.size(); ++i) {
    const TGlyphRecord& glyphRecord = record.Glyphs[i];
    TGlyph& glyph = atlas.Glyphs[i];
    glyph.Width = glyphRecord.Width;
    glyph.Height = glyphRecord.Height;
    glyph.Left = glyphRecord.Left;
    glyph.Top = glyphRecord.Top;
    glyph.Advance64 = glyphRecord.Advance64;
    const std::size_t size = static_cast<std::size_t>(glyph.Width) * static_cast<std::size_t>(glyph.Height);
    // The glyphs' coverage lies back to back in glyph order. Each glyph takes Width * Height bytes
    // from the offset, and a record that would read past the inflated data throws.
    if (offset + size > coverage.size()) throw std::runtime_error("embedded panel font is damaged");
    glyph.Coverage.assign(coverage.begin() + static_cast<std::ptrdiff_t>(offset),
                          coverage.begin() + static_cast<std::ptrdiff_t>(offset + size));
    offset += size;
  }
  return atlas;
}

// Editors of several instances may open on different threads.
// One shared copy per kind of data: a holder keeps it alive; the next Acquire after the last
// holder let go inflates it anew.
template <typename T, typename Make>
std::shared_ptr<const T> AcquireShared(std::weak_ptr<const T>& cache, std::mutex& lock, Make make) {
  // The lookup and the inflation both run under the lock, so two threads asking at once get the
  // same copy instead of inflating twice.
  const std::lock_guard guard(lock);
  std::shared_ptr<const T> shared = cache.lock();
  if (!shared) {
    shared = std::make_shared<const T>(make());
    cache = shared;
  }
  return shared;
}

}  // namespace

const TGlyph* TFontAtlas::Find(char c) const {
  if (c < kFirstChar || c > kLastChar) return nullptr;
  // The index counts from the first character, so 'A' (65) gives glyph 33.
  return &Glyphs[static_cast<std::size_t>(c - kFirstChar)];
}

int TFontAtlas::TextWidth64(const std::string& Text) const {
  int width = 0;
  for (const char c : Text) {
    if (const TGlyph* glyph = Find(c)) width += glyph->Advance64;
  }
  return width;
}

std::shared_ptr<const std::vector<TPicture>> AcquirePanelPictures(int Step) {
  static std::mutex lock;
  static std::weak_ptr<const std::vector<TPicture>> caches[kMaxSteps];
  const TArtworkStepRecord& data = StepRecord(Step);
  // Passing data.Step rather than Step makes an unknown step share the cache slot of the entry it
  // falls back to. The lambda runs only when no copy is alive.
  return AcquireShared(caches[CacheIndex(data.Step)], lock, [&data] { return InflatePictures(data); });
}

std::shared_ptr<const TFontAtlas> AcquirePanelFont(TPanelFont font, int Step) {
  static std::mutex lock;
  static std::weak_ptr<const TFontAtlas> caches[kMaxSteps][2];
  // Index 0 or 1 follows the order of the step record's Fonts, ArialNarrow10 and then Arial10.
  const int index = font == TPanelFont::ArialNarrow10 ? 0 : 1;
  const TArtworkStepRecord& data = StepRecord(Step);
  return AcquireShared(caches[CacheIndex(data.Step)][index], lock,
                       [&data, index] { return InflateFont(data.Fonts[index]); });
}

std::vector<int> EmbeddedZoomSteps() {
  std::vector<int> steps;
  for (int i = 0; i < kPanelArtworkStepCount; ++i) steps.push_back(kPanelArtworkSteps[i]->Step);
  return steps;
}

std::size_t PanelPicturesByteSize(const std::vector<TPicture>& Pictures) {
  std::size_t bytes = 0;
  // Only pixel storage is counted, at 4 bytes per pixel; names and container overhead are left
  // out.
  for (const TPicture& picture : Pictures) bytes += picture.Pixels.size() * sizeof(uint32_t);
  return bytes;
}

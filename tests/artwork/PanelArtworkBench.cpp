// Inflating the embedded artwork, as the first editor of a process does on open, and the
// memory the inflated pictures take (counter "bytes").
#include <benchmark/benchmark.h>

#include "editor/artwork/ArtworkInflater.h"

namespace {

void BM_InflatePanelPictures(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto pictures = AcquirePanelPictures();  // released at the end of each round
    bytes = PanelPicturesByteSize(*pictures);
    benchmark::DoNotOptimize(pictures.get());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InflatePanelPictures)->Unit(benchmark::kMillisecond);

void BM_InflatePanelFonts(benchmark::State& state) {
  for (auto _ : state) {
    const auto narrow = AcquirePanelFont(TPanelFont::ArialNarrow10);
    const auto regular = AcquirePanelFont(TPanelFont::Arial10);
    benchmark::DoNotOptimize(narrow.get());
    benchmark::DoNotOptimize(regular.get());
  }
}
BENCHMARK(BM_InflatePanelFonts)->Unit(benchmark::kMicrosecond);

}  // namespace

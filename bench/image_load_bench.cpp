// image-load-bench: reading the built-in image into the firmware image, both passes and the
// clearing of the whole buffer, as one update's connection step does once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "image/embedded_firmware.h"
#include "image/intel_hex.h"

namespace {

void LoadEmbeddedImage(benchmark::State& state) {
    const auto image = std::make_unique<fu::FirmwareImage>();
    fu::NoMessagePump pump;
    const fu::HexLines lines = fu::EmbeddedFirmwareLines();
    for (auto _ : state) {
        image->length = 0;
        if (!fu::LoadFirmwareImage(*image, lines, pump)) state.SkipWithError("image did not load");
        benchmark::DoNotOptimize(image->bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["image bytes"] = image->length;
}
BENCHMARK(LoadEmbeddedImage)->Unit(benchmark::kMicrosecond);

}  // namespace

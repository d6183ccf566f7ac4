// Start-up cost of the synthesised audio: the seventeen effects and the music
// loop, from the fixed noise state to the PCM the device is handed.
#include <benchmark/benchmark.h>

#include "audio/sound_bank.h"
#include "audio/synth.h"

namespace {

void synthBank() {
    for (int id = 0; id < kSoundCount; ++id) {
        Pcm16 pcm = toPcm16(synthSound(SoundId(id)));
        benchmark::DoNotOptimize(pcm.data());
    }
}

void BM_Bank(benchmark::State& state) {
    for (auto _ : state) {
        resetSynthNoise();
        synthBank();
    }
}

void BM_Music(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<unsigned char> image = buildWavImage(toPcm16(synthMusic()));
        benchmark::DoNotOptimize(image.data());
    }
}

void BM_BankAndMusic(benchmark::State& state) {
    for (auto _ : state) {
        resetSynthNoise();
        synthBank();
        std::vector<unsigned char> image = buildWavImage(toPcm16(synthMusic()));
        benchmark::DoNotOptimize(image.data());
    }
}

}  // namespace

BENCHMARK(BM_Bank)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Music)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BankAndMusic)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

#include "PluginProcessor.h"
#include "helpers/LiteralTone.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

// The cost of the tone per stereo sample frame at 48 kHz, next to the
// reference formula computed literally and to a bare std::sin loop. Each case
// reports ns_per_frame (the mean over its timed loop) and, but for the std::sin
// loop, its cost as a multiple of another case at the same block size.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double frequency = 1000.0;
constexpr double fullTurn = 6.283185307179586;
constexpr int channels = 2;

// One std::sin per frame, into one channel: the yardstick.
class StdSinLoop
{
public:
    explicit StdSinLoop (int frames) : out ((size_t) frames) {}

    void operator()()
    {
        for (auto& sample : out)
        {
            sample = (float) std::sin (phase);
            phase += increment;
        }

        phase -= std::floor (phase / fullTurn) * fullTurn;
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<float> out;
    double phase = 0.0;
    const double increment = frequency * fullTurn / sampleRate;
};

// The processor's own processBlock, tone playing, stereo.
class ProjectTone
{
public:
    ProjectTone (int frames, int waveform) : buffer (channels, frames)
    {
        processor.prepareToPlay (sampleRate, frames);
        processor.currentFrequency.store (frequency);
        processor.waveformType.store (waveform);
        processor.restartRequested.store (true);
        processor.isPlaying.store (true);
    }

    void operator()()
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (channels - 1));
        benchmark::ClobberMemory();
    }

private:
    HarkmereAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The reference formula, every channel computed on its own.
class LiteralSynthesized
{
public:
    explicit LiteralSynthesized (int frames) : buffer (channels, frames) { tone.prepare (sampleRate); }

    void operator()()
    {
        tone.process (buffer, channels, false, true, frequency, 1);
        benchmark::DoNotOptimize (buffer.getReadPointer (channels - 1));
        benchmark::ClobberMemory();
    }

private:
    reference::LiteralToneFloat tone;
    juce::AudioBuffer<float> buffer;
};

template <typename Body>
void timeFrames (benchmark::State& state, Body& body)
{
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        body();

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    const auto frames = (double) state.iterations() * (double) state.range (0);
    state.counters["ns_per_frame"] = elapsed.count() / frames;
    state.SetItemsProcessed ((int64_t) frames);
}

template <typename Body>
double nanosecondsFor (Body& body, int calls)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < calls; ++i)
        body();

    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
}

// a's cost over b's, timed in turns over stretches of about 8192 frames; the
// fastest stretch of each counts, as other load on the machine only slows a
// stretch down. A one-iteration (smoke) run takes a single turn.
template <typename A, typename B>
void reportRatio (benchmark::State& state, A& a, B& b, const char* name)
{
    const int calls = std::max (1, 8192 / (int) state.range (0));
    const int turns = state.iterations() > 1 ? 25 : 1;
    double fastestA = std::numeric_limits<double>::max(), fastestB = fastestA;

    for (int turn = 0; turn < turns; ++turn)
    {
        fastestA = std::min (fastestA, nanosecondsFor (a, calls));
        fastestB = std::min (fastestB, nanosecondsFor (b, calls));
    }

    state.counters[name] = fastestA / fastestB;
}

void BM_StdSinLoop (benchmark::State& state)
{
    StdSinLoop loop ((int) state.range (0));
    timeFrames (state, loop);
}

void BM_ProjectSine (benchmark::State& state)
{
    ProjectTone sine ((int) state.range (0), 0);
    StdSinLoop loop ((int) state.range (0));
    timeFrames (state, sine);
    reportRatio (state, sine, loop, "x_std_sin");
}

void BM_ProjectSynthesized (benchmark::State& state)
{
    ProjectTone synthesized ((int) state.range (0), 1);
    ProjectTone sine ((int) state.range (0), 0);
    timeFrames (state, synthesized);
    reportRatio (state, synthesized, sine, "x_project_sine");
}

void BM_LiteralSynthesized (benchmark::State& state)
{
    LiteralSynthesized literal ((int) state.range (0));
    ProjectTone synthesized ((int) state.range (0), 1);
    timeFrames (state, literal);
    reportRatio (state, literal, synthesized, "x_project_synth");
}

BENCHMARK (BM_StdSinLoop)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_ProjectSine)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_ProjectSynthesized)->Arg (64)->Arg (512)->Arg (2048);
BENCHMARK (BM_LiteralSynthesized)->Arg (64)->Arg (512)->Arg (2048);
} // namespace

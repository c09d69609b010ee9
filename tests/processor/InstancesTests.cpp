// Eight instances of the plug-in in one host process, as on eight tracks. They
// share nothing: each draws its own frequencies, keeps its own gain, and
// sounds the same whether it runs alone or beside the others on their own
// audio threads.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int instances = 8;

struct Track
{
    double frequency;
    int waveform;
    float gainDb;
};

Track trackFor (int k)
{
    return { HarkmereAudioProcessor::availableFrequencies[(size_t) k + 1], k % 2, -3.0f * (float) k };
}

void setUp (HarkmereAudioProcessor& p, const Track& t)
{
    auto* gain = p.parameters.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (t.gainDb));
    p.prepareToPlay (48000.0, 512);
    p.currentFrequency.store (t.frequency);
    p.waveformType.store (t.waveform);
    p.restartRequested.store (true, std::memory_order_relaxed);
    p.isPlaying.store (true);
}

// A few hundred blocks of changing sizes; returns the left channel of them all.
std::vector<float> render (HarkmereAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int block = 0; block < 300; ++block)
    {
        const int n = 1 + (block * 97) % 512;
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    return out;
}
} // namespace

TEST (EightInstances, DrawTheirFrequenciesIndependently)
{
    // Made back to back, within the same instant: seeding from the clock
    // alone would give them the same sequence.
    std::array<std::unique_ptr<HarkmereAudioProcessor>, instances> processors;
    for (auto& p : processors)
        p = std::make_unique<HarkmereAudioProcessor>();

    std::array<std::vector<double>, instances> draws;

    for (int k = 0; k < instances; ++k)
    {
        draws[(size_t) k].push_back (processors[(size_t) k]->currentFrequency.load());

        for (int i = 0; i < 40; ++i)
        {
            processors[(size_t) k]->pickNewFrequency();
            draws[(size_t) k].push_back (processors[(size_t) k]->currentFrequency.load());
        }
    }

    for (int a = 0; a < instances; ++a)
        for (int b = a + 1; b < instances; ++b)
            EXPECT_NE (draws[(size_t) a], draws[(size_t) b]) << "instances " << a << " and " << b << " drew alike";
}

TEST (EightInstances, SoundAsTheyDoAloneWhileAllRunAtOnce)
{
    std::array<std::vector<float>, instances> alone, unity;

    for (int k = 0; k < instances; ++k)
    {
        HarkmereAudioProcessor p, q;
        setUp (p, trackFor (k));
        alone[(size_t) k] = render (p);
        setUp (q, { trackFor (k).frequency, trackFor (k).waveform, 0.0f });
        unity[(size_t) k] = render (q);
    }

    std::array<std::unique_ptr<HarkmereAudioProcessor>, instances> processors;
    for (int k = 0; k < instances; ++k)
    {
        processors[(size_t) k] = std::make_unique<HarkmereAudioProcessor>();
        setUp (*processors[(size_t) k], trackFor (k));
    }

    std::array<std::vector<float>, instances> together;
    std::vector<std::thread> threads;

    for (int k = 0; k < instances; ++k)
        threads.emplace_back ([&, k] { together[(size_t) k] = render (*processors[(size_t) k]); });

    for (auto& t : threads)
        t.join();

    for (int k = 0; k < instances; ++k)
    {
        const auto& track = trackFor (k);
        EXPECT_EQ (processors[(size_t) k]->parameters.getRawParameterValue ("gain")->load(), track.gainDb);
        EXPECT_EQ (together[(size_t) k], alone[(size_t) k]) << "instance " << k;

        // At its own level: the same tone as at 0 dB, scaled by its own gain.
        const float level = std::pow (10.0f, track.gainDb / 20.0f);
        float worst = 0.0f;

        for (size_t i = 0; i < alone[(size_t) k].size(); ++i)
            worst = std::max (worst, std::abs (alone[(size_t) k][i] - level * unity[(size_t) k][i]));

        EXPECT_LT (worst, 1.0e-6f) << "instance " << k;
    }
}

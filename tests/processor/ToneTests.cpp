/*
 * Drives the processor block by block and compares its output, stored phase and flags with values
 * worked out from closed formulas. A test sets frequency and waveform through playAt, then calls
 * run, whose returned buffer is checked at once because the next run reuses it. The processor
 * keeps its phase from one run to the next within a test, so expected values count samples from
 * the last restart or reset. Several tests first move the phase away from 0, since a wrong reset
 * or a missing one would otherwise go unnoticed.
 */
#include "helpers/ProcessorFixture.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

float maxAbs (const juce::AudioBuffer<float>& b, int ch)
{
    return b.getMagnitude (ch, 0, b.getNumSamples());
}

// Compares by value, so a NaN in any channel after the first counts as a difference, while 0 and
// -0 count as equal. A mono buffer gives true without a comparison.
bool channelsIdentical (const juce::AudioBuffer<float>& b)
{
    for (int ch = 1; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (ch, i) != b.getSample (0, i))
                return false;
    return true;
}
} // namespace

class Tone : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        prepare (44100.0, 512);
        // 0 dB is a factor of 1, so samples can be compared with the bare formulas.
        setGainDb (0.0f);
    }

    void playAt (double frequency, int waveform = 0)
    {
        processor.currentFrequency.store (frequency);
        processor.waveformType.store (waveform);
        play();
    }
};

TEST_F (Tone, IsSilentWhenNotPlayingWhateverTheInput)
{
    for (int waveform : { 0, 1 })
    {
        processor.waveformType.store (waveform);
        auto& out = run (256, 0.9f);
        EXPECT_EQ (maxAbs (out, 0), 0.0f);
        EXPECT_EQ (maxAbs (out, 1), 0.0f);
        EXPECT_EQ (processor.getCurrentPhase(), 0.0);
    }
}

TEST_F (Tone, PlaysASineAtTheHiddenFrequencyOnEveryChannelWithoutTheInput)
{
    playAt (1000.0);
    auto& out = run (512, 0.9f);
    const double increment = 1000.0 * twoPi / 44100.0;

    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_TRUE (channelsIdentical (out));

    // The expected angle is left unreduced: at i = 511 it is about 72.8 radians, or 11.6 turns,
    // which the sine's period absorbs.
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (out.getSample (0, i), std::sin (i * increment), 1.0e-6) << i;

    EXPECT_FALSE (processor.restartRequested.load());
}

TEST_F (Tone, StoresThePhaseReducedFromTheClosedFormula)
{
    playAt (1000.0);
    run (512);
    const double increment = 1000.0 * twoPi / 44100.0;
    EXPECT_NEAR (increment, 0.142475, 1.0e-6);
    // 512 steps make about 72.95 radians; taking off 11 whole turns (69.12) leaves 3.83, far
    // enough from 0 and 2π that rounding cannot flip the wrap.
    EXPECT_NEAR (processor.getCurrentPhase(), std::fmod (512 * increment, twoPi), 1.0e-12);
    EXPECT_NEAR (processor.getCurrentPhase(), 3.83, 5.0e-3);

    // The next block carries straight on from there.
    auto& out = run (64);
    EXPECT_NEAR (out.getSample (0, 0), std::sin (512 * increment), 1.0e-6);
}

TEST_F (Tone, SynthesizedWaveformAtItsKeyPhases)
{
    // A quarter of the sample rate steps the phase by exactly a quarter turn.
    playAt (44100.0 / 4.0, 1);
    auto& out = run (400);
    const float* s = out.getReadPointer (0);

    // At a quarter turn θ = π/2, where only the odd terms of the series count.
    double series = 0.0;
    // Even n would add sin(nπ/2) = 0. The odd terms alternate, -2 + 2/3 - 2/5 and so on, to about
    // -1.563, which gives 1 - 0.78 = 0.22 below.
    for (int n = 1; n <= 128; n += 2)
        series += (-2.0 / n) * std::sin (n * twoPi / 4.0);
    const double atQuarter = 1.0 + 0.5 * series;
    EXPECT_NEAR (atQuarter, 0.22, 5.0e-3);

    EXPECT_EQ (s[0], 0.0f);
    EXPECT_NEAR (s[1], atQuarter, 1.0e-5);  // π/2
    EXPECT_NEAR (s[2], 0.0, 1.0e-4);        // π
    EXPECT_NEAR (s[3], -atQuarter, 1.0e-5); // 3π/2
    EXPECT_TRUE (channelsIdentical (out));

    // Over a whole sweep of phases it stays within about ±0.35.
    playAt (441.0, 1);
    // 441 Hz takes 100 samples a cycle at this rate, so 512 samples cover just over five cycles.
    auto& sweep = run (512);
    const auto peak = maxAbs (sweep, 0);
    EXPECT_GT (peak, 0.3f);
    EXPECT_LT (peak, 0.36f);
}

TEST_F (Tone, FirstSampleAfterASilentBlockIsZeroForBothWaveforms)
{
    for (int waveform : { 0, 1 })
    {
        playAt (250.0, waveform);
        run (100);
        processor.isPlaying.store (false);
        run (100);

        // Resume without a restart request: the silent block already reset the phase.
        processor.isPlaying.store (true);
        auto& out = run (100);
        EXPECT_EQ (out.getSample (0, 0), 0.0f) << waveform;
        // Without this, a processor that stayed silent would pass the check on the first sample.
        EXPECT_GT (maxAbs (out, 0), 0.1f) << waveform;
    }
}

TEST_F (Tone, RestartRequestStartsThePhaseAgain)
{
    playAt (500.0);
    // A copy, because the later runs overwrite the buffer that run returns.
    juce::AudioBuffer<float> first (run (300));
    run (300);
    EXPECT_NE (processor.getCurrentPhase(), 0.0);

    processor.restartRequested.store (true);
    auto& again = run (300);

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (again.getSample (0, i), first.getSample (0, i)) << i;
}

TEST_F (Tone, WaveformSwitchKeepsThePhaseRunning)
{
    // One processor switches from sine to synthesized between blocks; another
    // plays synthesized throughout. From the switch on they must agree.
    HarkmereAudioProcessor other;
    other.prepareToPlay (44100.0, 512);
    auto* otherGain = other.parameters.getParameter ("gain");
    // setValueNotifyingHost takes a normalised value, so the 0 dB is converted first.
    otherGain->setValueNotifyingHost (otherGain->convertTo0to1 (0.0f));

    playAt (1000.0, 0);
    other.currentFrequency.store (1000.0);
    other.waveformType.store (1);
    other.restartRequested.store (true);
    other.isPlaying.store (true);

    juce::AudioBuffer<float> theirs (2, 333);
    other.processBlock (theirs, midi);
    run (333);

    // Both processors have now advanced 333 samples, about 7.55 turns, so a switch that reset or
    // shifted the phase would break the exact match.
    processor.waveformType.store (1);
    auto& ours = run (333);
    other.processBlock (theirs, midi);

    for (int i = 0; i < 333; ++i)
        ASSERT_EQ (ours.getSample (0, i), theirs.getSample (0, i)) << i;
}

TEST_F (Tone, GainAppliesFromTheNextBlockWithoutARamp)
{
    struct Case { float db; double factor; };
    // The factor is 10^(dB/20): -12 dB gives about 0.251 and -24 dB about 0.063.
    const Case cases[] { { 0.0f, 1.0 }, { -12.0f, std::pow (10.0, -0.6) }, { -24.0f, std::pow (10.0, -1.2) } };

    playAt (1000.0);
    const double increment = 1000.0 * twoPi / 44100.0;
    int start = 0;

    for (const auto& c : cases)
    {
        setGainDb (c.db);
        auto& out = run (128);

        // Checking from sample 0 of each block is what rules out a ramp; start keeps the expected
        // sine continuous across the gain changes.
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR (out.getSample (1, i), c.factor * std::sin ((start + i) * increment), 1.0e-6)
                << c.db << " dB, sample " << i;

        start += 128;
    }
}

TEST_F (Tone, InvalidRateOrFrequencyGivesSilenceAndPhaseZero)
{
    struct Case { double rate; double frequency; };
    const Case cases[] {
        { 0.0, 1000.0 }, { -44100.0, 1000.0 }, { qnan, 1000.0 },
        { 44100.0, 0.0 }, { 44100.0, -60.0 }, { 44100.0, qnan }, { 44100.0, std::numeric_limits<double>::infinity() },
    };

    for (const auto& c : cases)
    {
        // Reach a running phase first, so that a reset to 0 is visible.
        processor.prepareToPlay (44100.0, 512);
        playAt (1000.0);
        run (100);
        // With no restart pending, a phase of 0 at the end cannot come from a restart request.
        processor.restartRequested.store (false);

        // NaN compares unequal to everything, so the NaN rate takes this branch too.
        if (c.rate != 44100.0)
        {
            processor.prepareToPlay (c.rate, 512);
            run (100);
        }

        processor.currentFrequency.store (c.frequency);
        run (100, 0.5f);
        EXPECT_EQ (maxAbs (buffer, 0), 0.0f) << c.rate << " Hz rate, " << c.frequency << " Hz";
        EXPECT_EQ (maxAbs (buffer, 1), 0.0f);
        EXPECT_EQ (processor.getCurrentPhase(), 0.0);
    }
}

TEST_F (Tone, EmptyBlockKeepsThePhase)
{
    playAt (120.0);
    run (77);
    const double phase = processor.getCurrentPhase();
    run (0);
    // 77 samples at 120 Hz reach about 1.32 radians, so a reset would show; equality is exact
    // because zero samples must add nothing.
    EXPECT_EQ (processor.getCurrentPhase(), phase);
}

TEST_F (Tone, MonoLayoutCarriesTheTone)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    prepare();

    playAt (2000.0);
    auto& out = run (64, 0.3f);
    ASSERT_EQ (out.getNumChannels(), 1);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_NEAR (out.getSample (0, 1), std::sin (2000.0 * twoPi / 44100.0), 1.0e-6);
}

TEST_F (Tone, LeavesMidiAlone)
{
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    playAt (60.0);
    run (64);
    // An assertion that ends the test here, since dereferencing begin() on an empty buffer would
    // be invalid.
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

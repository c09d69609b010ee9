// What a faulty host may hand the processor: sample rates that are no rate at
// all, blocks of no samples or far more than announced, buffers whose channel
// count disagrees with the layout, garbage left in the buffer. None of it may
// crash or put anything but the tone or silence, finite and within ±1, out.
#include "helpers/ProcessorFixture.h"

#include <cmath>
#include <limits>

namespace
{
// What a host may leave in a buffer it never wrote.
constexpr float garbage = std::numeric_limits<float>::quiet_NaN();
constexpr double twoPi = 6.283185307179586;

struct Mismatch
{
    int channel = -1, sample = -1;
    float value = 0.0f, expected = 0.0f;
};

// The first sample of the channels [from, to) that is not within tolerance of
// expected (channel, sample), or has no value if there is none.
template <typename Expected>
std::optional<Mismatch> firstMismatch (const juce::AudioBuffer<float>& b, int from, int to, Expected expected, float tolerance = 0.0f)
{
    for (int ch = from; ch < to; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float want = expected (ch, i);
            const float got = b.getSample (ch, i);

            if (! std::isfinite (got) || std::abs (got - want) > tolerance)
                return Mismatch { ch, i, got, want };
        }

    return std::nullopt;
}

std::ostream& operator<< (std::ostream& os, const std::optional<Mismatch>& m)
{
    if (! m)
        return os << "none";
    return os << "channel " << m->channel << ", sample " << m->sample << ": " << m->value << " instead of " << m->expected;
}

const auto silence = [] (int, int) { return 0.0f; };
} // namespace

class BadHostInput : public ProcessorFixture
{
protected:
    void setLayout (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }

    // A block of any shape, every sample preset to what the host left there.
    juce::AudioBuffer<float>& runShaped (int channels, int samples, float leftover = 0.75f)
    {
        buffer.setSize (channels, samples, false, false, true);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), leftover, samples);

        processor.processBlock (buffer, midi);
        return buffer;
    }

    // The tone at 0 dB from phase 0 on: sample i is sin(i · 2π f / rate).
    static auto tone (double frequency, double sampleRate, float level = 1.0f)
    {
        return [=] (int, int i) { return level * (float) std::sin (i * (frequency * twoPi / sampleRate)); };
    }
};

TEST_F (BadHostInput, SampleRatesThatAreNoRateGiveSilenceAndTheNextPrepareRecovers)
{
    struct Case { const char* name; double rate; };
    const Case cases[] { { "0", 0.0 }, { "negative", -48000.0 }, { "NaN", std::numeric_limits<double>::quiet_NaN() },
                        { "infinite", std::numeric_limits<double>::infinity() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setGainDb (0.0f);
        processor.prepareToPlay (c.rate, 512);
        play();

        for (int block = 0; block < 2; ++block)
        {
            EXPECT_EQ (firstMismatch (run (512, garbage), 0, 2, silence), std::nullopt);
            EXPECT_EQ (processor.getCurrentPhase(), 0.0);
        }

        // Nothing of the bad rate stays behind, in the oscillator or the gain stage.
        processor.prepareToPlay (48000.0, 512);
        processor.currentFrequency.store (1000.0);
        play();
        EXPECT_EQ (firstMismatch (run (512), 0, 2, tone (1000.0, 48000.0), 1.0e-6f), std::nullopt);
    }
}

TEST_F (BadHostInput, AHugeSampleRateIsStillARate)
{
    setGainDb (0.0f);
    processor.prepareToPlay (1.0e9, 512);
    processor.currentFrequency.store (12000.0);
    play();

    auto& out = run (512, garbage);
    EXPECT_EQ (firstMismatch (out, 0, 2, tone (12000.0, 1.0e9), 1.0e-7f), std::nullopt);
    EXPECT_GT (out.getSample (0, 511), 0.0f) << "the tone, not silence";
}

TEST_F (BadHostInput, BlocksBeyondTheAnnouncedSizeAreTonedAndScaledThroughout)
{
    // The gain stage works in slices below the size of a block: a slice left
    // out would show as full-scale tone where -24 dB is due.
    struct Case { int announced, actual; juce::AudioChannelSet layout; bool playing; };
    const Case cases[] {
        { 64, 1'000'000, juce::AudioChannelSet::stereo(), true },
        { 512, 1'000'000, juce::AudioChannelSet::stereo(), false },
        { 0, 70'001, juce::AudioChannelSet::mono(), true },
        { -1, 4097, juce::AudioChannelSet::stereo(), true },
        { 512, 1025, juce::AudioChannelSet::mono(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.actual << " samples after announcing " << c.announced
                                         << ", " << c.layout.size() << " channel(s), playing " << c.playing);
        setLayout (c.layout);
        processor.prepareToPlay (44100.0, c.announced);
        processor.currentFrequency.store (1000.0);
        setGainDb (-24.0f);
        processor.isPlaying.store (false);
        run (16); // a silent block first, so the tone starts at phase 0

        if (c.playing)
            play();

        const float level = std::pow (10.0f, -1.2f);
        auto& out = runShaped (c.layout.size(), c.actual);

        if (c.playing)
            EXPECT_EQ (firstMismatch (out, 0, c.layout.size(), tone (1000.0, 44100.0, level), 1.0e-5f), std::nullopt);
        else
            EXPECT_EQ (firstMismatch (out, 0, c.layout.size(), silence), std::nullopt);
    }
}

TEST_F (BadHostInput, AnEmptyBlockChangesNothing)
{
    prepare (44100.0, 512);
    play();
    run (300);
    const double phase = processor.getCurrentPhase();

    runShaped (2, 0);
    EXPECT_EQ (processor.getCurrentPhase(), phase) << "the tone carries on where it was";

    runShaped (0, 0);
    EXPECT_EQ (processor.getCurrentPhase(), phase);
}

TEST_F (BadHostInput, BuffersWithOtherChannelCountsThanTheLayout)
{
    // Whatever the host left in the buffer, NaN included, the layout's
    // channels carry the tone or silence, and channels beyond it carry neither
    // the input nor anything non-finite.
    struct Case { juce::AudioChannelSet layout; int channels; bool playing; };
    const Case cases[] {
        { juce::AudioChannelSet::stereo(), 1, true },  { juce::AudioChannelSet::stereo(), 1, false },
        { juce::AudioChannelSet::stereo(), 3, true },  { juce::AudioChannelSet::stereo(), 8, false },
        { juce::AudioChannelSet::mono(), 2, true },    { juce::AudioChannelSet::mono(), 2, false },
        { juce::AudioChannelSet::stereo(), 0, true },
    };

    for (const auto& c : cases)
    {
        for (const float leftover : { 0.75f, garbage })
        {
            SCOPED_TRACE (testing::Message() << c.channels << " channel(s) for " << c.layout.size()
                                             << ", playing " << c.playing << ", input " << leftover);
            setLayout (c.layout);
            prepare (44100.0, 256);
            processor.currentFrequency.store (500.0);
            setGainDb (0.0f);
            processor.isPlaying.store (false);
            runShaped (c.layout.size(), 16);

            if (c.playing)
                play();

            auto& out = runShaped (c.channels, 256, leftover);
            const int owned = std::min (c.channels, c.layout.size());

            if (c.playing)
                EXPECT_EQ (firstMismatch (out, 0, owned, tone (500.0, 44100.0), 1.0e-6f), std::nullopt);
            else
                EXPECT_EQ (firstMismatch (out, 0, owned, silence), std::nullopt);

            EXPECT_EQ (firstMismatch (out, owned, c.channels, silence), std::nullopt);
        }
    }
}

// Audio and bus layouts as a host drives them. A host cannot press the editor's
// Play, so without bypass the plug-in must be silent whatever comes in.

#include "HostedPlugin.h"

#include <cmath>

namespace
{
using juce::AudioChannelSet;

// The sets by their factories: gtest keeps its parameters to the end of the
// process, and JUCE's leak detector would count a set's BigInteger as leaked.
struct LayoutCase
{
    const char* name;
    AudioChannelSet (*in)();
    AudioChannelSet (*out)();
    bool accepted;
};

void PrintTo (const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a layout of exactly one input and one output bus.
juce::AudioProcessor::BusesLayout layoutOf (const AudioChannelSet& in, const AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

class HostLayouts : public host::PluginTest,
                    public ::testing::WithParamInterface<LayoutCase> {};

TEST_P (HostLayouts, AreAppliedOnlyWhenMonoOrStereoOnBothSides)
{
    const auto& c = GetParam();
    const auto before = plugin->getBusesLayout();
    const auto proposed = layoutOf (c.in(), c.out());

    EXPECT_EQ (plugin->checkBusesLayoutSupported (proposed), c.accepted);
    EXPECT_EQ (plugin->getBusesLayout(), before) << "asking must not change the layout";

    EXPECT_EQ (plugin->setBusesLayout (proposed), c.accepted);
    EXPECT_EQ (plugin->getBusesLayout(), c.accepted ? proposed : before);
}

INSTANTIATE_TEST_SUITE_P (, HostLayouts,
                          ::testing::Values (LayoutCase { "StereoToStereo", AudioChannelSet::stereo, AudioChannelSet::stereo, true },
                                             LayoutCase { "MonoToMono", AudioChannelSet::mono, AudioChannelSet::mono, true },
                                             LayoutCase { "MonoToStereo", AudioChannelSet::mono, AudioChannelSet::stereo, false },
                                             LayoutCase { "StereoToMono", AudioChannelSet::stereo, AudioChannelSet::mono, false },
                                             LayoutCase { "Surround51", AudioChannelSet::create5point1, AudioChannelSet::create5point1, false }),
                          [] (const auto& p) { return std::string (p.param.name); });

// An active instance with this many channels in and out, fed a signal that
// differs per channel.
class HostAudio : public host::PluginTest,
                  public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int blockSize = 256;

    void SetUp() override
    {
        host::PluginTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would use a null plugin.
        ASSERT_FALSE (HasFatalFailure());
        const auto set = AudioChannelSet::canonicalChannelSet (GetParam());
        // The layout is set before prepareToPlay, so the plug-in is prepared with the channel
        // count it will process.
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (set, set)));
        plugin->prepareToPlay (48000.0, blockSize);

        input.setSize (GetParam(), blockSize);

        // The values stay between -0.4 and 0.6, and the second channel runs at twice the first
        // one's frequency, so swapped channels would show. At sample 100 the first channel is
        // about 0.58 and the second about 0.36.
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, 0.1f + 0.5f * std::sin (0.013f * (float) ((ch + 1) * i)));
    }

    void TearDown() override
    {
        // GoogleTest runs this even after a failed SetUp, when there may be no plug-in.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // Runs one block of the input; returns the largest difference from the
    // input and the largest magnitude of the output.
    std::pair<float, float> runBlock()
    {
        // processBlock overwrites its buffer, so it gets a copy and the original stays for the
        // comparison.
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        float maxDiff = 0.0f, maxLevel = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                maxDiff = std::max (maxDiff, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
                maxLevel = std::max (maxLevel, std::abs (buffer.getSample (ch, i)));
            }
        }

        return { maxDiff, maxLevel };
    }

    // The reference signal, filled once in SetUp and fed unchanged to every block.
    juce::AudioBuffer<float> input;
};

TEST_P (HostAudio, PassesInputUnchangedOnlyWhileBypassedAndIsOtherwiseSilent)
{
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), GetParam());

    // The phases run in order on one instance. The last repeats the first, to catch bypass
    // sticking or input leaking through once it is switched off again.
    const struct
    {
        float bypassValue;
        bool passThrough;
    } phases[] { { 0.0f, false }, { 1.0f, true }, { 0.0f, false } };

    for (const auto& phase : phases)
    {
        bypass->setValueNotifyingHost (phase.bypassValue);

        // Several blocks per phase, so that both the block right after the switch and the settled
        // ones are checked.
        for (int block = 0; block < 4; ++block)
        {
            const auto [maxDiff, maxLevel] = runBlock();

            // Both comparisons are exact: bypass may not alter a single sample, and silence means
            // zeros, with no fade in either direction.
            if (phase.passThrough)
                EXPECT_EQ (maxDiff, 0.0f) << "bypassed block " << block;
            else
                EXPECT_EQ (maxLevel, 0.0f) << "block " << block << " after bypass " << phase.bypassValue;
        }
    }
}

// The parameter is the channel count itself, used for both sides.
INSTANTIATE_TEST_SUITE_P (, HostAudio,
                          ::testing::Values (2, 1),
                          [] (const auto& p) { return p.param == 1 ? "Mono" : "Stereo"; });
} // namespace

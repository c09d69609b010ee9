#include "helpers/ProcessorFixture.h"

#include <algorithm>
#include <set>

namespace
{
bool isTableFrequency (double f)
{
    const auto& table = HarkmereAudioProcessor::availableFrequencies;
    return std::find (table.begin(), table.end(), f) != table.end();
}
} // namespace

using ProcessorState = ProcessorFixture;

TEST_F (ProcessorState, StartsStoppedOnSineWithADrawnFrequencyAndDefaultGain)
{
    EXPECT_FALSE (processor.isPlaying.load());
    EXPECT_EQ (processor.waveformType.load(), 0);
    EXPECT_FALSE (processor.restartRequested.load());
    EXPECT_TRUE (isTableFrequency (processor.currentFrequency.load())) << processor.currentFrequency.load();
    EXPECT_FLOAT_EQ (gainDb(), -12.0f);
    EXPECT_EQ (processor.getName(), "Harkmere");
}

TEST (FrequencyTable, HoldsTheNineQuizFrequenciesInButtonOrder)
{
    const std::array<double, 9> expected { 60, 120, 250, 500, 1000, 2000, 4000, 8000, 12000 };
    EXPECT_EQ (HarkmereAudioProcessor::availableFrequencies, expected);
}

TEST_F (ProcessorState, DrawsEveryFrequencyAndAllowsRepeats)
{
    std::set<double> seen;
    int repeats = 0;
    double previous = processor.currentFrequency.load();

    for (int i = 0; i < 2000; ++i)
    {
        processor.pickNewFrequency();
        const double f = processor.currentFrequency.load();
        ASSERT_TRUE (isTableFrequency (f)) << f;
        seen.insert (f);
        repeats += (f == previous);
        previous = f;
    }

    EXPECT_EQ (seen.size(), 9u);
    // About 1 in 9 draws repeats the one before: far from none and far from all.
    EXPECT_GT (repeats, 100);
    EXPECT_LT (repeats, 400);
}

TEST (ProcessorInstances, DrawTheirFrequenciesIndependently)
{
    HarkmereAudioProcessor a, b;
    int same = 0;
    constexpr int draws = 200;

    for (int i = 0; i < draws; ++i)
    {
        a.pickNewFrequency();
        b.pickNewFrequency();
        same += (a.currentFrequency.load() == b.currentFrequency.load());
    }

    // Equal generators would agree on every draw; independent ones on about 1 in 9.
    EXPECT_LT (same, draws / 2);
}

TEST_F (ProcessorState, AnswersTheFixedQueries)
{
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getNumPrograms(), 1);

    for (int index : { 0, 1, -1, 42 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
    }
}

TEST_F (ProcessorState, DeclaresStereoBusesNamedInputAndOutput)
{
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST_F (ProcessorState, GainParameterIsTheOnlyParameter)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 1);

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (params[0]);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getParameterID(), "gain");
    EXPECT_EQ (gain->getVersionHint(), 1);
    EXPECT_EQ (gain->getName (100), "Gain");
    EXPECT_EQ (gain->getLabel(), "dB");
    EXPECT_TRUE (gain->isAutomatable());
    EXPECT_FALSE (gain->isMetaParameter());
    EXPECT_EQ (gain->range.start, -24.0f);
    EXPECT_EQ (gain->range.end, 0.0f);
    EXPECT_FLOAT_EQ (gain->range.interval, 0.1f);
    const juce::AudioProcessorParameter& asHostSees = *gain;
    EXPECT_FLOAT_EQ (gain->convertFrom0to1 (asHostSees.getDefaultValue()), -12.0f);

    struct Case { float db; const char* text; };
    for (auto c : { Case { -12.0f, "-12.0" }, Case { -24.0f, "-24.0" }, Case { 0.0f, "0.0" }, Case { -3.45f, "-3.5" } })
        EXPECT_EQ (asHostSees.getText (gain->convertTo0to1 (c.db), 100), c.text) << c.db;

    // Values snap to the 0.1 dB grid and stay inside the range.
    EXPECT_NEAR (gain->convertFrom0to1 (gain->convertTo0to1 (-6.04f)), -6.0f, 1.0e-5f);
    EXPECT_EQ (gain->convertFrom0to1 (1.5f), 0.0f);
}

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    std::optional<Set> input;  // nullopt: no bus at all
    std::optional<Set> output;
    bool accepted;
};

juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    if (c.input) layout.inputBuses.add (*c.input);
    if (c.output) layout.outputBuses.add (*c.output);
    return layout;
}

Set leftOnly()
{
    Set s;
    s.addChannel (Set::left);
    return s;
}
} // namespace

TEST (BusLayouts, OnlyMatchingMonoOrStereoPairsAreAccepted)
{
    const LayoutCase cases[] {
        { "stereo -> stereo", Set::stereo(), Set::stereo(), true },
        { "mono -> mono", Set::mono(), Set::mono(), true },
        { "mono -> stereo", Set::mono(), Set::stereo(), false },
        { "stereo -> mono", Set::stereo(), Set::mono(), false },
        { "disabled -> stereo", Set::disabled(), Set::stereo(), false },
        { "no input -> stereo", std::nullopt, Set::stereo(), false },
        { "no input -> mono", std::nullopt, Set::mono(), false },
        { "stereo -> no output", Set::stereo(), std::nullopt, false },
        { "stereo -> disabled", Set::stereo(), Set::disabled(), false },
        { "disabled -> disabled", Set::disabled(), Set::disabled(), false },
        { "nothing at all", std::nullopt, std::nullopt, false },
        { "discrete 1 both sides", Set::discreteChannels (1), Set::discreteChannels (1), false },
        { "left only both sides", leftOnly(), leftOnly(), false },
        { "three channels both sides", Set::createLCR(), Set::createLCR(), false },
        { "5.1 both sides", Set::create5point1(), Set::create5point1(), false },
        { "discrete 2 both sides", Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    const HarkmereAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.accepted) << c.name;
}

TEST (BusLayouts, OnlyTheFirstBusOfEachDirectionCounts)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.inputBuses.add (Set::create5point1());
    layout.outputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::mono());

    const HarkmereAudioProcessor processor;
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
}

TEST (BusLayouts, ARejectedLayoutIsNotApplied)
{
    HarkmereAudioProcessor processor;
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (Set::mono());
    monoToStereo.outputBuses.add (Set::stereo());

    EXPECT_FALSE (processor.setBusesLayout (monoToStereo));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

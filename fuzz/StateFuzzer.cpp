// libFuzzer target: arbitrary bytes into HarkmereAudioProcessor::setStateInformation.
// Besides crashes and sanitizer reports, it fails on any broken invariant: the gain
// leaves -24..0 dB, an ignored block changes anything, an accepted block does not
// give what it says, the quiz state moves, or the next save does not read back.
#include "PluginProcessor.h"
#include "FuzzChecks.h"
#include "StateReading.h"

#include <cstdio>
#include <cstdlib>

namespace
{
juce::MemoryBlock save (HarkmereAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

float gainOf (HarkmereAudioProcessor& p)
{
    return p.parameters.getRawParameterValue ("gain")->load();
}

// Not the default, so that "left as it was" and "back to -12 dB" differ.
constexpr float startGain = -3.3f;
} // namespace

struct Runtime
{
    // The parameter store starts a timer, which needs a message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    // Made once and brought back to a known state before every input: making
    // processors afresh would cost more than the rest of an input.
    HarkmereAudioProcessor processor, reloaded;
    juce::MemoryBlock startState;
    float startDb = 0.0f;

    Runtime()
    {
        auto* gain = processor.parameters.getParameter ("gain");
        gain->setValueNotifyingHost (gain->convertTo0to1 (startGain));
        startDb = gainOf (processor);
        processor.getStateInformation (startState);
    }
};

std::unique_ptr<Runtime> runtime;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    runtime = std::make_unique<Runtime>();

    // JUCE builds its shutdown lists on first use, which the processors above
    // did; the teardown registered now runs before they are destroyed.
    std::atexit ([] { runtime.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    auto& processor = runtime->processor;
    processor.setStateInformation (runtime->startState.getData(), (int) runtime->startState.getSize());
    check (gainOf (processor) == runtime->startDb, "the start state restores", gainOf (processor), runtime->startDb);

    processor.isPlaying.store (true);
    processor.waveformType.store (1);
    const double frequency = processor.currentFrequency.load();

    const auto before = save (processor);
    const float gainBefore = gainOf (processor);
    const auto reading = state::read (data, size, processor.parameters.state.getType().toString());

    processor.setStateInformation (data, (int) size);

    const float gainAfter = gainOf (processor);
    check (std::isfinite (gainAfter) && gainAfter >= state::minDb && gainAfter <= state::maxDb,
           "gain within -24..0 dB", gainAfter);

    check (processor.isPlaying.load() && processor.waveformType.load() == 1
               && processor.currentFrequency.load() == frequency,
           "a restore leaves the quiz state alone");

    const auto after = save (processor);

    if (! reading.accepted)
    {
        check (after == before, "an ignored block leaves the saved state byte for byte");
        check (gainAfter == gainBefore, "an ignored block leaves the gain", gainAfter, gainBefore);
    }
    else
    {
        const float expected = state::expectedGain (reading, gainBefore);
        check (std::abs (gainAfter - expected) <= state::snapTolerance, "the gain the block says", gainAfter, expected);
        check (processor.parameters.state.getType().toString() == reading.rootTag,
               "the state carries the root tag as written");
    }

    // The next save is a block that reads back to the same gain, here and in
    // another processor.
    const auto saved = state::read (static_cast<const std::uint8_t*> (after.getData()), after.getSize(),
                                    processor.parameters.state.getType().toString());
    check (saved.accepted && saved.carriesGain && saved.gainValue.has_value(), "the next save re-parses");
    check (std::abs ((float) *saved.gainValue - gainAfter) <= 1.0e-4f, "the saved gain", (float) *saved.gainValue, gainAfter);

    auto& reloaded = runtime->reloaded;
    reloaded.setStateInformation (runtime->startState.getData(), (int) runtime->startState.getSize());
    reloaded.setStateInformation (after.getData(), (int) after.getSize());
    check (std::abs (gainOf (reloaded) - gainAfter) <= 1.0e-4f, "the saved block restores", gainOf (reloaded), gainAfter);

    // What the processors posted is delivered now, as a host's message loop would.
    while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}

    return 0;
}

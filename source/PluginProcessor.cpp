#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "StateScreening.h"
#include "ToneRendering.h"

#include <cmath>

namespace
{
using ToneRendering::fullTurn;

constexpr double phaseBound = 6283.185307179586; // a stored phase above this is not trusted

// Gain is applied in slices: juce::dsp::Gain puts one float per sample on the
// stack, and a host block far larger than announced must not overflow it.
constexpr size_t gainSliceSamples = 1024;

bool isPositiveFinite (double x) noexcept
{
    return std::isfinite (x) && x > 0.0;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "gain", 1 },
        "Gain",
        juce::NormalisableRange<float> (-24.0f, 0.0f, 0.1f, 1.0f, false),
        -12.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));
    return layout;
}
} // namespace

HarkmereAudioProcessor::HarkmereAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("HarkmereParameters"), createParameterLayout()),
      gainDecibels (*parameters.getRawParameterValue ("gain"))
{
    random.setSeedRandomly();
    pickNewFrequency();
}

HarkmereAudioProcessor::~HarkmereAudioProcessor() = default;

const juce::String HarkmereAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void HarkmereAudioProcessor::pickNewFrequency()
{
    const auto index = (size_t) random.nextInt ((int) availableFrequencies.size());
    currentFrequency.store (availableFrequencies[index]);
}

//==============================================================================
void HarkmereAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentPhase = 0.0;
    // The gain stage turns rate x ramp time into a step count, which an infinite
    // rate makes NaN; it skips its reset for a rate of 0. The tone stays silent
    // for such a rate anyway.
    const double gainRate = isPositiveFinite (sampleRate) ? sampleRate : 0.0;
    processSpec = { gainRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) getTotalNumOutputChannels() };
    outputGain.prepare (processSpec);
}

void HarkmereAudioProcessor::releaseResources()
{
    currentPhase = 0.0;
    outputGain.reset();
}

void HarkmereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int inTotal = getTotalNumInputChannels();
    // Never trust the layout beyond what the buffer actually holds.
    const int outTotal = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    if (restartRequested.exchange (false))
    {
        currentPhase = 0.0;
        outputGain.reset();
    }

    for (int ch = inTotal; ch < outTotal; ++ch)
        buffer.clear (ch, 0, n);

    // Channels beyond the layout are no outputs, but the gain stage spans them:
    // never hand back, scaled, whatever the host left there (NaN included).
    for (int ch = outTotal; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    const auto silenceOutputs = [&]
    {
        for (int ch = 0; ch < outTotal; ++ch)
            buffer.clear (ch, 0, n);
    };

    if (! isPlaying.load())
    {
        silenceOutputs();
        currentPhase = 0.0;
    }
    else
    {
        const double frequency = currentFrequency.load();

        if (! isPositiveFinite (currentSampleRate) || ! isPositiveFinite (frequency))
        {
            currentPhase = 0.0;
            silenceOutputs();
            return;
        }

        const double increment = frequency * fullTurn / currentSampleRate;
        const int waveform = waveformType.load();

        const double p0 = (std::isfinite (currentPhase) && currentPhase >= 0.0 && currentPhase <= phaseBound)
                              ? currentPhase - std::floor (currentPhase / fullTurn) * fullTurn
                              : 0.0;

        if (outTotal > 0 && n > 0)
        {
            // Every channel carries the same tone: compute it once.
            auto* first = buffer.getWritePointer (0);

            ToneRendering::renderSine (first, n, p0, increment);

            if (waveform != 0)
                ToneRendering::synthesizeFromSine (first, n);

            for (int ch = 1; ch < outTotal; ++ch)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), first, n);
        }

        // The next phase comes from a closed formula, so rounding does not
        // accumulate from block to block.
        const double x = (double) n * increment + p0;
        currentPhase = x - std::floor (x / fullTurn) * fullTurn;

        if (! std::isfinite (currentPhase) || currentPhase < 0.0 || currentPhase > phaseBound)
            currentPhase = 0.0;
    }

    outputGain.setGainDecibels (gainDecibels.load());

    juce::dsp::AudioBlock<float> block (buffer);

    for (size_t start = 0; start < block.getNumSamples(); start += gainSliceSamples)
    {
        auto slice = block.getSubBlock (start, juce::jmin (gainSliceSamples, block.getNumSamples() - start));
        outputGain.process (juce::dsp::ProcessContextReplacing<float> (slice));
    }
}

//==============================================================================
double HarkmereAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool HarkmereAudioProcessor::acceptsMidi() const { return false; }
bool HarkmereAudioProcessor::producesMidi() const { return false; }
bool HarkmereAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* HarkmereAudioProcessor::createEditor()
{
    return new HarkmereAudioProcessorEditor (*this);
}

bool HarkmereAudioProcessor::hasEditor() const { return true; }

int HarkmereAudioProcessor::getNumPrograms() { return 1; }
int HarkmereAudioProcessor::getCurrentProgram() { return 0; }
void HarkmereAudioProcessor::setCurrentProgram (int) {}
const juce::String HarkmereAudioProcessor::getProgramName (int) { return {}; }
void HarkmereAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void HarkmereAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void HarkmereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! StateScreening::isSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()) || ! StateScreening::gainValuesAreNumbers (*xml))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    // The store gives a parameter that the new tree lacks its default level,
    // where a block without "gain" should leave it alone: the tree gets the
    // child the store would add, holding the current level, so the level never
    // moves. The store binds children by their "id" whatever their tag.
    bool carriesGain = false;

    for (const auto& child : newState)
        carriesGain = carriesGain || child.getProperty ("id").toString() == "gain";

    if (! carriesGain)
        newState.appendChild (juce::ValueTree ("PARAM", { { "id", "gain" }, { "value", (double) gainDecibels.load() } }), nullptr);

    parameters.replaceState (newState);
}

//==============================================================================
bool HarkmereAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == mainOutput;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HarkmereAudioProcessor();
}

#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double fullTurn = 6.283185307179586;
constexpr double phaseBound = 6283.185307179586; // a stored phase above this is not trusted

// Gain is applied in slices: juce::dsp::Gain puts one float per sample on the
// stack, and a host block far larger than announced must not overflow it.
constexpr size_t gainSliceSamples = 1024;

// The synthesized tone is s + E(θ) / 2, with s = sin w, θ = asin s and
// E(θ) = Σ k(n) sin(nθ) over n = 1..128, k(n) = ∓2/n (the partial Fourier sum
// of -θ). E depends on θ alone and is smooth and odd, so instead of 128 sines
// per sample it is tabulated once over [0, π/2] with its slope and read back by
// cubic Hermite interpolation, which stays within 1e-8 of the series. θ itself
// still comes from asin of the float-rounded sine, as the series is fed, so the
// flattening near the peaks that this rounding causes is reproduced exactly.
class SeriesTable
{
public:
    SeriesTable()
    {
        constexpr double step = quarterTurn / intervals;

        for (int i = 0; i <= intervals; ++i)
        {
            const double theta = i * step;
            double value = 0.0, slope = 0.0;

            for (int n = 1; n <= terms; ++n)
            {
                // The coefficient as the series uses it, rounded to float.
                const double k = (double) ((n % 2 != 0 ? -2.0f : 2.0f) / (float) n);
                value += k * std::sin (n * theta);
                slope += k * n * std::cos (n * theta);
            }

            values[(size_t) i] = value;
            slopes[(size_t) i] = slope * step;
        }
    }

    float operator() (float theta) const noexcept
    {
        const double x = std::abs ((double) theta) * (intervals / quarterTurn);
        const int i = juce::jmin ((int) x, intervals - 1);
        const double t = x - i;
        const double t2 = t * t, t3 = t2 * t;

        const double y = (2.0 * t3 - 3.0 * t2 + 1.0) * values[(size_t) i]
                       + (t3 - 2.0 * t2 + t) * slopes[(size_t) i]
                       + (3.0 * t2 - 2.0 * t3) * values[(size_t) i + 1]
                       + (t3 - t2) * slopes[(size_t) i + 1];

        return (float) (theta < 0.0f ? -y : y);
    }

private:
    static constexpr int terms = 128;
    static constexpr int intervals = 2048;
    static constexpr double quarterTurn = 1.5707963267948966;

    std::array<double, intervals + 1> values {}, slopes {};
};

// Built when the plug-in is loaded, never on the audio thread.
const SeriesTable seriesTable;

inline float sineSample (double w) noexcept
{
    return (float) std::sin (w);
}

inline float synthesizedSample (double w) noexcept
{
    const float s = (float) std::sin (w);
    const float theta = std::asin (juce::jlimit (-1.0f, 1.0f, s));
    const float y = seriesTable (theta) * 0.5f + s;
    return std::isfinite (y) ? y : 0.0f;
}

// Writes n samples from phase p0 on; returns nothing, the caller keeps the phase.
template <float (*sampleAt) (double)>
void renderTone (float* out, int n, double p0, double increment) noexcept
{
    double p = p0;

    for (int i = 0; i < n; ++i)
    {
        const double w = p < fullTurn ? p : p - std::floor (p / fullTurn) * fullTurn;
        out[i] = sampleAt (w);
        p = w + increment;
    }
}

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
    processSpec = { sampleRate, (juce::uint32) juce::jmax (0, samplesPerBlock), (juce::uint32) getTotalNumOutputChannels() };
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

    if (! isPlaying.load())
    {
        for (int ch = 0; ch < outTotal; ++ch)
            buffer.clear (ch, 0, n);

        currentPhase = 0.0;
    }
    else
    {
        const double frequency = currentFrequency.load();

        if (! isPositiveFinite (currentSampleRate) || ! isPositiveFinite (frequency))
        {
            currentPhase = 0.0;

            for (int ch = 0; ch < outTotal; ++ch)
                buffer.clear (ch, 0, n);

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

            if (waveform == 0)
                renderTone<sineSample> (first, n, p0, increment);
            else
                renderTone<synthesizedSample> (first, n, p0, increment);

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
    return new juce::GenericAudioProcessorEditor (*this);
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
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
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

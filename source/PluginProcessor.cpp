#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
constexpr double fullTurn = 6.283185307179586;
constexpr double phaseBound = 6283.185307179586; // a stored phase above this is not trusted

// Gain is applied in slices: juce::dsp::Gain puts one float per sample on the
// stack, and a host block far larger than announced must not overflow it.
constexpr size_t gainSliceSamples = 1024;

// The synthesized tone is s + E(θ) / 2: s = sin w in float, θ = asin s,
// E(θ) = Σ k(n) sin(nθ) for n = 1..128, k(n) = ∓2/n in float. E depends on θ
// alone and is smooth and odd, so instead of 128 sines per sample it is
// tabulated once over [0, π/2] with its slope and read by cubic Hermite
// interpolation, within 3e-9 of the series summed in double. The float sum's
// own rounding strays up to about 2.5e-6 from that; only its 128 float sines
// would reproduce that noise. θ still comes from asin of the float-rounded s,
// so the flattening that this rounding causes near the peaks is kept.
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

            nodes[(size_t) i] = { value, slope * step };
        }
    }

    // θ must be finite; asin keeps it within ±π/2 (the float π/2 lies a hair beyond the last node).
    double operator() (float theta) const noexcept
    {
        const double x = std::abs ((double) theta) * (intervals / quarterTurn);
        const int i = juce::jmin ((int) x, intervals - 1);
        const double t = x - i;
        const double t2 = t * t, t3 = t2 * t;
        const auto& a = nodes[(size_t) i];
        const auto& b = nodes[(size_t) i + 1];

        const double y = (2.0 * t3 - 3.0 * t2 + 1.0) * a.value + (t3 - 2.0 * t2 + t) * a.slope
                       + (3.0 * t2 - 2.0 * t3) * b.value + (t3 - t2) * b.slope;

        return theta < 0.0f ? -y : y;
    }

private:
    static constexpr int terms = 128;
    static constexpr int intervals = 2048;
    static constexpr double quarterTurn = 1.5707963267948966;

    struct Node
    {
        double value, slope;
    };

    std::array<Node, intervals + 1> nodes {};
};

// Built when the plug-in is loaded, never on the audio thread.
const SeriesTable seriesTable;

// Writes the sine of n phases from p0 on; the caller keeps the phase.
void renderSine (float* out, int n, double p0, double increment) noexcept
{
    double p = p0;

    for (int i = 0; i < n; ++i)
    {
        const double w = p < fullTurn ? p : p - std::floor (p / fullTurn) * fullTurn;
        out[i] = (float) std::sin (w);
        p = w + increment;
    }
}

// Turns the sines in out into the synthesized tone. The arcsines and the table
// reads run in passes of their own over a chunk: chained in one loop behind the
// sine, each sample's calls waited for one another, nearly twice as slow.
void synthesizeFromSine (float* out, int n) noexcept
{
    constexpr int chunk = 256;
    float theta[chunk];

    for (int start = 0; start < n; start += chunk)
    {
        float* const s = out + start;
        const int m = juce::jmin (chunk, n - start);

        for (int i = 0; i < m; ++i)
            theta[i] = std::asin (juce::jlimit (-1.0f, 1.0f, s[i]));

        for (int i = 0; i < m; ++i)
        {
            // A NaN phase makes s, and so y, NaN: the sample is 0. Tested
            // before the table read, which must never see a NaN index.
            if (! std::isfinite (s[i]))
            {
                s[i] = 0.0f;
                continue;
            }

            const float y = (float) (seriesTable (theta[i]) * 0.5 + s[i]);
            s[i] = std::isfinite (y) ? y : 0.0f;
        }
    }
}

bool isPositiveFinite (double x) noexcept
{
    return std::isfinite (x) && x > 0.0;
}

bool isValidUtf8 (const unsigned char* p, const unsigned char* end) noexcept
{
    while (p < end)
    {
        const unsigned lead = *p++;

        if (lead < 0x80)
            continue;

        const int extra = lead < 0xc2 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : -1;

        if (extra < 0 || end - p < extra)
            return false;

        // The second byte's range also rules out overlong forms, surrogates and code points above U+10FFFF.
        const unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        if (p[0] < low || p[0] > high)
            return false;

        for (int i = 1; i < extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += extra;
    }

    return true;
}

// Whether JUCE's XML parser can be trusted with the text of a state block, taken
// as getXmlFromBinary takes it (up to L bytes from byte 8, ending at a zero byte).
// It cannot with invalid UTF-8 (its reader trusts lead bytes and steps past the
// end of the text), nor with a processing instruction after the declaration or
// with nested entities of a DTD (either makes it loop for ever), nor with deep
// nesting (it recurses once per level until the stack overflows; the state
// tree then takes time quadratic in the depth). A block that the plug-in
// writes has none of these, no other "<!" markup, and two elements.
bool stateTextIsSafeToParse (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    const auto* end = std::find (text, text + juce::jlimit (0, sizeInBytes - 8, length), '\0');

    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), reinterpret_cast<const unsigned char*> (end)))
        return false;

    const std::string_view document (text, (size_t) (end - text));
    auto body = document.substr (std::min (document.find_first_not_of (" \t\r\n"), document.size()));

    if (body.substr (0, 5) == "<?xml")
    {
        const auto close = body.find ("?>");

        if (close == std::string_view::npos)
            return false;

        body.remove_prefix (close + 2);
    }

    if (body.find ("<?") != std::string_view::npos || body.find ("<!") != std::string_view::npos)
        return false;

    // Every element opens with a '<' not followed by '/', so their count bounds the nesting.
    constexpr int maxElements = 256;
    int elements = 0;

    for (size_t i = 0; i < body.size(); ++i)
        if (body[i] == '<' && (i + 1 == body.size() || body[i + 1] != '/') && ++elements > maxElements)
            return false;

    return true;
}

// JUCE keeps both of two attributes of one name (which is not well-formed XML):
// the store would read the first and the next save write the last. And it turns
// an attribute "base64:x" into binary data, which no parameter reads as a number.
bool hasOnlyPlainAttributes (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);

        if (name.startsWith ("base64:") || names.contains (name))
            return false;

        names.add (name);
    }

    for (const auto* child : element.getChildIterator())
        if (! hasOnlyPlainAttributes (*child))
            return false;

    return true;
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

            renderSine (first, n, p0, increment);

            if (waveform != 0)
                synthesizeFromSine (first, n);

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
    if (! stateTextIsSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()) || ! hasOnlyPlainAttributes (*xml))
        return;

    bool carriesGain = false;
    for (const auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("id") != "gain")
            continue;

        // The range clamps any number into -24..0 dB but lets "nan" through,
        // which would reach the host and the gain stage: ignore such a block.
        if (std::isnan (child->getStringAttribute ("value").getDoubleValue()))
            return;

        carriesGain = true;
    }

    // The store gives a parameter that the new tree lacks its default value;
    // a block without "gain" should leave the level where it was instead.
    const float previousGain = gainDecibels.load();

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    if (! carriesGain)
    {
        auto* gain = parameters.getParameter ("gain");
        gain->setValueNotifyingHost (gain->convertTo0to1 (previousGain));
    }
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

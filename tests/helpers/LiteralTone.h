#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <type_traits>

// The tone generator's reference formula, computed the slow way it is written:
// every output channel on its own, and for the synthesized waveform a double
// sine, a clamp, a float arcsine and 128 float sines per sample. It covers the
// block steps up to the gain stage, so it matches the processor's output at 0 dB.
// With SeriesSum::doublePrecision the series alone is summed in double (same
// s, same θ, same float coefficients): the formula without float rounding noise.
namespace reference
{
enum class SeriesSum { singlePrecision, doublePrecision };

template <SeriesSum sum>
class LiteralTone
{
public:
    using Sample = std::conditional_t<sum == SeriesSum::singlePrecision, float, double>;

    static constexpr double fullTurn = 6.283185307179586;
    static constexpr double phaseBound = 6283.185307179586;

    static Sample sineSample (double w) { return (float) std::sin (w); }

    static Sample synthesizedSample (double w)
    {
        const float s = (float) std::sin (w);
        const float c = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
        const float theta = std::asin (c);

        if constexpr (sum == SeriesSum::singlePrecision)
        {
            float e = 0.0f;

            for (int n = 1; n <= 128; ++n)
            {
                const float k = (n % 2 != 0 ? -2.0f : 2.0f) / (float) n;
                e = e + k * std::sin ((float) n * theta);
            }

            const float y = e * 0.5f + s;
            return std::isfinite (y) ? y : 0.0f;
        }
        else
        {
            double e = 0.0;

            for (int n = 1; n <= 128; ++n)
            {
                const double k = (double) ((n % 2 != 0 ? -2.0f : 2.0f) / (float) n);
                e += k * std::sin ((double) n * (double) theta);
            }

            const double y = e * 0.5 + s;
            return std::isfinite (y) ? y : 0.0;
        }
    }

    void prepare (double sampleRate)
    {
        currentSampleRate = sampleRate;
        currentPhase = 0.0;
    }

    // One block: restart, input-less outputs cleared, silence, validity, tone
    // per channel, and the next phase from the closed formula.
    void process (juce::AudioBuffer<Sample>& buffer, int inTotal, bool restart, bool playing,
                  double frequency, int waveform)
    {
        const int outTotal = buffer.getNumChannels();
        const int n = buffer.getNumSamples();

        if (restart)
            currentPhase = 0.0;

        for (int ch = inTotal; ch < outTotal; ++ch)
            buffer.clear (ch, 0, n);

        if (! playing)
        {
            buffer.clear();
            currentPhase = 0.0;
            return;
        }

        if (! (std::isfinite (currentSampleRate) && currentSampleRate > 0.0)
            || ! (std::isfinite (frequency) && frequency > 0.0))
        {
            currentPhase = 0.0;
            buffer.clear();
            return;
        }

        const double increment = frequency * fullTurn / currentSampleRate;

        double p0 = 0.0;
        if (std::isfinite (currentPhase) && currentPhase >= 0.0 && currentPhase <= phaseBound)
            p0 = currentPhase - std::floor (currentPhase / fullTurn) * fullTurn;

        if (outTotal > 0 && n > 0)
        {
            for (int c = 0; c < outTotal; ++c)
            {
                auto* out = buffer.getWritePointer (c);
                double p = p0;

                for (int i = 0; i < n; ++i)
                {
                    const double w = p < fullTurn ? p : p - std::floor (p / fullTurn) * fullTurn;
                    out[i] = waveform == 0 ? sineSample (w) : synthesizedSample (w);
                    p = w + increment;
                }
            }
        }

        const double x = (double) n * increment + p0;
        currentPhase = x - std::floor (x / fullTurn) * fullTurn;

        if (! std::isfinite (currentPhase) || currentPhase < 0.0 || currentPhase > phaseBound)
            currentPhase = 0.0;
    }

    double phase() const { return currentPhase; }

private:
    double currentSampleRate = 44100.0;
    double currentPhase = 0.0;
};

using LiteralToneFloat = LiteralTone<SeriesSum::singlePrecision>;
using LiteralToneDouble = LiteralTone<SeriesSum::doublePrecision>;
} // namespace reference

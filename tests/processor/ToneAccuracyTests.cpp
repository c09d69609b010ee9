#include "helpers/LiteralTone.h"
#include "helpers/ProcessorFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
struct Deviation
{
    double max = 0.0, sumSquares = 0.0;
    long samples = 0, above2e6 = 0;

    void add (double d)
    {
        d = std::abs (d);
        max = std::max (max, d);
        sumSquares += d * d;
        ++samples;
        above2e6 += d > 2.0e-6;
    }

    double rms() const { return samples > 0 ? std::sqrt (sumSquares / (double) samples) : 0.0; }
};

bool sameSample (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}

// The processor against the reference formula at 0 dB: the processor's stereo
// output next to one channel of the literal reference and of its double-sum twin.
class ToneAccuracy : public ProcessorFixture
{
protected:
    void start (double sampleRate)
    {
        prepare (sampleRate, 2048);
        literal.prepare (sampleRate);
        exact.prepare (sampleRate);
        setGainDb (0.0f);
    }

    // Runs one block through all three; returns the processor's output.
    const juce::AudioBuffer<float>& block (int n, bool restart, bool playing, double frequency, int waveform)
    {
        processor.restartRequested.store (restart);
        processor.isPlaying.store (playing);
        processor.currentFrequency.store (frequency);
        processor.waveformType.store (waveform);
        run (n);

        literalOut.setSize (1, n, false, false, true);
        exactOut.setSize (1, n, false, false, true);
        literal.process (literalOut, 1, restart, playing, frequency, waveform);
        exact.process (exactOut, 1, restart, playing, frequency, waveform);
        return buffer;
    }

    reference::LiteralToneFloat literal;
    reference::LiteralToneDouble exact;
    juce::AudioBuffer<float> literalOut;
    juce::AudioBuffer<double> exactOut;
};

constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 512, 1, 64, 441, 2048, 17, 0, 1000, 256, 3, 128, 777 };
} // namespace

// Every frequency at every rate, about a second each, in blocks of changing
// size, the waveform switched every few blocks, restarts and silent gaps
// between. Sine samples and phases must match the reference bit for bit. The
// synthesized samples must be the double-precision series rounded once to
// float, and within 2e-6 of the float reference. That reference's own rounding
// noise passes 2e-6 (up to about 2.5e-6) at some 20 to 30 in a million phases,
// none of them in this sweep (1.5e-6 at most): should a changed sweep fail only
// the float bound while the double bound holds, the reference is to blame.
TEST_F (ToneAccuracy, SweepMatchesTheReferenceFormula)
{
    Deviation vsLiteral, vsExact;
    long sineMismatches = 0, phaseMismatches = 0, channelMismatches = 0, restartsNotAtZero = 0, restarts = 0;

    for (double rate : sampleRates)
    {
        start (rate);
        int blockIndex = 0;
        bool atZero = true;

        for (size_t f = 0; f < HarkmereAudioProcessor::availableFrequencies.size(); ++f)
        {
            const double frequency = HarkmereAudioProcessor::availableFrequencies[f];
            // Odd frequencies carry on from the phase the one before reached.
            bool restart = f % 2 == 0;

            for (int done = 0; done < (int) rate; ++blockIndex)
            {
                const int n = blockSizes[(size_t) blockIndex % std::size (blockSizes)];
                const int waveform = (blockIndex / 3) % 2;
                const bool playing = blockIndex % 23 != 22;
                const auto& out = block (n, restart, playing, frequency, waveform);
                done += n;

                phaseMismatches += processor.getCurrentPhase() != literal.phase();

                // A restart, or playing after silence, starts at phase 0.
                if ((restart || atZero) && playing && n > 0)
                {
                    ++restarts;
                    restartsNotAtZero += out.getSample (0, 0) != 0.0f || out.getSample (1, 0) != 0.0f;
                }

                atZero = ! playing || ((restart || atZero) && n == 0);
                restart = false;

                for (int i = 0; i < n; ++i)
                {
                    const float expected = literalOut.getSample (0, i);
                    channelMismatches += ! sameSample (out.getSample (0, i), out.getSample (1, i));

                    if (waveform == 0 || ! playing)
                    {
                        sineMismatches += ! sameSample (out.getSample (0, i), expected);
                    }
                    else
                    {
                        vsLiteral.add ((double) out.getSample (0, i) - (double) expected);
                        vsExact.add ((double) out.getSample (0, i) - exactOut.getSample (0, i));
                    }
                }
            }
        }
    }

    RecordProperty ("maxVsDoubleSeries", juce::String (vsExact.max, 3, true).toStdString());
    RecordProperty ("maxVsFloatReference", juce::String (vsLiteral.max, 3, true).toStdString());
    RecordProperty ("rmsVsFloatReference", juce::String (vsLiteral.rms(), 3, true).toStdString());
    std::printf ("synthesized samples %ld: vs double series max %.3g rms %.3g; vs float reference max %.3g rms %.3g, "
                 "%ld above 2e-6\n",
                 vsExact.samples, vsExact.max, vsExact.rms(), vsLiteral.max, vsLiteral.rms(), vsLiteral.above2e6);

    EXPECT_GT (vsExact.samples, 1000000);
    EXPECT_GT (restarts, 100);
    EXPECT_EQ (sineMismatches, 0);
    EXPECT_EQ (phaseMismatches, 0);
    EXPECT_EQ (channelMismatches, 0);
    EXPECT_EQ (restartsNotAtZero, 0);

    // Half a float step at the waveform's peak level, plus the table's 3e-9.
    EXPECT_LE (vsExact.max, 2.0e-8);
    EXPECT_LE (vsLiteral.max, 2.0e-6);
    EXPECT_LE (vsLiteral.rms(), 3.0e-7);
}

// The guards, each against the reference: an invalid rate or frequency gives
// silence and phase 0; an infinite increment gives NaN sines after the first
// sample (no test is made there) but synthesized samples of 0; a huge finite
// increment exercises the per-sample and per-block phase reductions.
TEST_F (ToneAccuracy, GuardsMatchTheReferenceFormula)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    enum class Expect { silence, zeroSynthesized, tone };

    struct Case
    {
        const char* name;
        double sampleRate, frequency;
        Expect expect;
    };

    const Case cases[] {
        { "rate 0", 0.0, 1000.0, Expect::silence },
        { "negative rate", -48000.0, 1000.0, Expect::silence },
        { "NaN rate", nan, 1000.0, Expect::silence },
        { "frequency 0", 48000.0, 0.0, Expect::silence },
        { "negative frequency", 48000.0, -1000.0, Expect::silence },
        { "NaN frequency", 48000.0, nan, Expect::silence },
        { "infinite frequency", 48000.0, inf, Expect::silence },
        { "infinite increment", 1.0e-10, 1.0e300, Expect::zeroSynthesized },
        { "huge increment", 1.0e-3, 12000.0, Expect::tone },
    };

    for (const auto& c : cases)
    {
        for (int waveform : { 0, 1 })
        {
            SCOPED_TRACE (std::string (c.name) + (waveform == 0 ? ", sine" : ", synthesized"));
            start (c.sampleRate);

            struct Step { int n; double frequency; bool restart; };
            // A valid block first, so a guard that fails to reset the phase shows.
            for (const Step step : { Step { 100, 500.0, true }, Step { 64, c.frequency, false },
                                     Step { 0, c.frequency, false }, Step { 100, 500.0, false } })
            {
                const auto& out = block (step.n, step.restart, true, step.frequency, waveform);
                EXPECT_EQ (processor.getCurrentPhase(), literal.phase());

                long mismatches = 0, nonZero = 0, nonZeroAfterFirst = 0;

                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                {
                    for (int i = 0; i < step.n; ++i)
                    {
                        const float y = out.getSample (ch, i), expected = literalOut.getSample (0, i);
                        // Sines are bit-exact; synthesized samples carry the reference's float noise.
                        mismatches += waveform == 0 ? ! sameSample (y, expected)
                                                    : ! (std::abs (y - expected) <= 3.0e-6f);
                        nonZero += y != 0.0f;
                        nonZeroAfterFirst += i > 0 && y != 0.0f;
                    }
                }

                EXPECT_EQ (mismatches, 0);

                if (step.frequency != c.frequency)
                    continue;

                if (c.expect == Expect::silence)
                {
                    EXPECT_EQ (nonZero, 0);
                    EXPECT_EQ (processor.getCurrentPhase(), 0.0);
                }
                else if (c.expect == Expect::zeroSynthesized && waveform != 0)
                {
                    // Only the first sample has a finite phase.
                    EXPECT_EQ (nonZeroAfterFirst, 0);
                }
            }
        }
    }
}

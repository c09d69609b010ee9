#include "ToneRendering.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

namespace ToneRendering
{
namespace
{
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
} // namespace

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

// The arcsines and the table reads run in passes of their own over a chunk:
// chained in one loop behind the sine, each sample's calls waited for one
// another, nearly twice as slow.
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
} // namespace ToneRendering

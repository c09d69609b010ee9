#include "FrequencyButtonLookAndFeel.h"
#include "PlayButtonLookAndFeel.h"
#include "RecordingContext.h"
#include "StopButtonLookAndFeel.h"
#include "VerticalSliderLookAndFeel.h"
#include "WaveformButtonLookAndFeel.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Kind = RecordingContext::Kind;

// Each call starts from a fresh context, so two recordings can be compared op by op without state
// carried over from the first.
template <typename Draw>
std::vector<RecordingContext::Op> record (Draw&& draw)
{
    RecordingContext context;
    juce::Graphics g (context);
    draw (g);
    return context.ops;
}

struct ButtonStyles
{
    PlayButtonLookAndFeel play;
    StopButtonLookAndFeel stop;
    WaveformButtonLookAndFeel waveform;
    FrequencyButtonLookAndFeel frequency;

    // The pointers lead into this object and are valid only while it lives. Frequency has to stay
    // last: the alpha test picks it with back() and drops it with pop_back().
    std::vector<std::pair<const char*, juce::LookAndFeel_V4*>> all()
    {
        return { { "Play", &play }, { "Stop", &stop }, { "Waveform", &waveform }, { "Frequency", &frequency } };
    }
};
} // namespace

//==============================================================================
TEST (ButtonStyles, DefaultToTheNeutralColourWithWhiteText)
{
    ButtonStyles styles;

    for (auto [name, style] : styles.all())
    {
        // The stored colour is opaque; the styles bring in their alpha only when they draw, which
        // the next test covers.
        EXPECT_EQ (style->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff3d3d3d)) << name;
        // LookAndFeel_V4's dark scheme already has white text: this catches a
        // style that sets another colour, not one that sets none.
        EXPECT_EQ (style->findColour (juce::TextButton::textColourOffId), juce::Colours::white) << name;
    }
}

// For each case the base draws with the incoming colour at handedAlpha, and the style, given the
// unchanged incoming colour, has to produce the same ops. The Frequency style hands over 0xff when
// the button is disabled; in the other cases the alpha is 0x99.
TEST (ButtonStyles, HandTheBaseDrawingTheColourWithTheirOwnAlpha)
{
    enum class Enablement { enabled, disabled, parentDisabled };

    struct Case
    {
        bool frequencyStyle;
        Enablement enablement;
        juce::uint32 incoming;
        bool highlighted, down;
        juce::uint8 handedAlpha;
        int fillAlpha; // what the base then fills with; -1 where its hover shading decides
    };

    // The base halves the alpha of a disabled button: 0x99 is 153, and 76.5 rounds to 76, while
    // 0xff is 255, and 127.5 rounds to 128. Incoming 0x00123456 shows that the style replaces the
    // alpha rather than multiplying it, which would leave 0.
    const Case cases[] {
        { false, Enablement::enabled, 0xff3d3d3d, false, false, 0x99, 153 },
        { false, Enablement::disabled, 0xff3d3d3d, false, false, 0x99, 76 },
        { false, Enablement::parentDisabled, 0xff3d3d3d, false, false, 0x99, 76 },
        { false, Enablement::enabled, 0x00123456, false, false, 0x99, 153 },
        { false, Enablement::enabled, 0xff3d3d3d, true, false, 0x99, -1 },
        { false, Enablement::enabled, 0xff3d3d3d, false, true, 0x99, -1 },
        { true, Enablement::enabled, 0xff3d3d3d, false, false, 0x99, 153 },
        { true, Enablement::disabled, 0xff3d3d3d, false, false, 0xff, 128 },
        { true, Enablement::disabled, 0xff008000, false, false, 0xff, 128 },
        { true, Enablement::disabled, 0xffff0000, false, false, 0xff, 128 },
        { true, Enablement::parentDisabled, 0xff008000, false, false, 0xff, 128 },
        { true, Enablement::disabled, 0x00123456, false, false, 0xff, 128 },
        { true, Enablement::enabled, 0x20ff0000, true, true, 0x99, -1 },
    };

    ButtonStyles styles;
    juce::LookAndFeel_V4 base;

    for (const auto& c : cases)
    {
        // A component counts as disabled when its parent is, even if its own flag says enabled.
        // The parent is here so that the parentDisabled cases can tell the two apart.
        juce::Component parent;
        juce::TextButton button;
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 136, 108);
        button.setEnabled (c.enablement != Enablement::disabled);
        parent.setEnabled (c.enablement != Enablement::parentDisabled);

        const juce::Colour incoming { c.incoming };
        const auto expected = record ([&] (auto& g) {
            base.drawButtonBackground (g, button, incoming.withAlpha (c.handedAlpha), c.highlighted, c.down);
        });

        auto styleList = styles.all();
        // Leaves either the Frequency style alone or the three others, as the case asks.
        if (c.frequencyStyle)
            styleList = { styleList.back() };
        else
            styleList.pop_back();

        for (const auto& entry : styleList)
        {
            // Plain references, because the lambda below captures style and a structured binding
            // could not be captured before C++20.
            const auto& name = entry.first;
            auto* style = entry.second;
            SCOPED_TRACE (juce::String (name) + " " + incoming.toDisplayString (true) + " enablement "
                          + juce::String ((int) c.enablement) + (c.highlighted ? " highlighted" : "") + (c.down ? " down" : ""));

            const auto drawn = record ([&] (auto& g) { style->drawButtonBackground (g, button, incoming, c.highlighted, c.down); });

            // Two empty recordings would compare equal, and front() below needs an element.
            ASSERT_FALSE (drawn.empty());
            EXPECT_EQ (drawn, expected);

            if (c.fillAlpha >= 0)
            {
                // The fill is the first op the base records, so its alpha is checked apart from
                // the outline's.
                EXPECT_EQ (drawn.front().colour.getAlpha(), c.fillAlpha);
            }
        }
    }
}

//==============================================================================
TEST (VerticalSliderStyle, DrawsTrackFillAndThumbAsRoundedRectangles)
{
    struct Case
    {
        const char* what;
        int width;
        float pos;
        bool filled;
        juce::Rectangle<float> track, thumb;
    };

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // The track is a tenth of the width and the thumb half of it, both centred: width 80 gives 8
    // at x 36 and 40 at x 20. The thumb is 14 high around the position, so 150 puts its top at
    // 143, and it is not held inside the track: position 0 gives -7. Zero, negative and NaN
    // positions draw no fill. The empty thumb in the NaN row is never compared.
    const Case cases[] {
        { "middle", 80, 150.0f, true, { 36, 12, 8, 291 }, { 20, 143, 40, 14 } },
        { "range maximum", 80, 12.0f, true, { 36, 12, 8, 291 }, { 20, 5, 40, 14 } },
        { "range minimum", 80, 303.0f, true, { 36, 12, 8, 291 }, { 20, 296, 40, 14 } },
        { "odd width", 75, 150.0f, true, { 33.75f, 12, 7.5f, 291 }, { 18.75f, 143, 37.5f, 14 } },
        { "position 0", 80, 0.0f, false, { 36, 12, 8, 291 }, { 20, -7, 40, 14 } },
        { "negative position", 80, -3.0f, false, { 36, 12, 8, 291 }, { 20, -10, 40, 14 } },
        { "NaN position", 80, nan, false, { 36, 12, 8, 291 }, {} },
    };

    VerticalSliderLookAndFeel style;
    // Has no size set; the geometry comes from the arguments passed to drawLinearSlider.
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto ops = record ([&] (auto& g) {
            style.drawLinearSlider (g, 0, 12, c.width, 291, c.pos, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });

        // The order of the list is the drawing order: track, fill, thumb, then the thumb's outline
        // on top.
        std::vector<RecordingContext::Op> expected { { Kind::fillRoundedRect, juce::Colour (0x99333333), c.track, 2.0f } };

        // The fill runs from the position down to the track's bottom at 12 + 291 = 303, so
        // position 150 gives a height of 153. At 303 the height is 0, but the op is still
        // expected.
        if (c.filled)
            expected.push_back ({ Kind::fillRoundedRect, juce::Colour (0xff007399), { c.track.getX(), c.pos, c.track.getWidth(), 303.0f - c.pos }, 2.0f });

        expected.push_back ({ Kind::fillRoundedRect, juce::Colours::white, c.thumb, 2.0f });
        expected.push_back ({ Kind::drawRoundedRect, juce::Colour (0xff555555), c.thumb, 2.0f, 1.0f });

        // Stops here on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ (ops.size(), expected.size());

        if (std::isnan (c.pos))
        {
            // A NaN thumb compares unequal to anything; its colours and order still have to hold.
            for (size_t i = 0; i < ops.size(); ++i)
                EXPECT_EQ (ops[i].colour, expected[i].colour) << i;
            // The track does not depend on the position, so it can be compared in full even here.
            EXPECT_EQ (ops[0], expected[0]);
        }
        else
        {
            EXPECT_EQ (ops, expected);
        }
    }
}

TEST (VerticalSliderStyle, LeavesEveryOtherStyleToTheBase)
{
    VerticalSliderLookAndFeel style;
    juce::LookAndFeel_V4 base;

    for (const auto s : { juce::Slider::LinearHorizontal, juce::Slider::LinearBar, juce::Slider::TwoValueVertical,
                          juce::Slider::ThreeValueHorizontal, juce::Slider::LinearBarVertical })
    {
        SCOPED_TRACE ((int) s);
        juce::Slider slider (s, juce::Slider::NoTextBox);
        // The thumb radius is read from the slider's own size, not from the drawing arguments, so
        // the slider needs bounds.
        slider.setBounds (0, 0, 200, 60);

        // Position 80 lies between the minimum at 40 and the maximum at 150, so styles with two or
        // three values get distinct places for their thumbs.
        const auto ours = record ([&] (auto& g) { style.drawLinearSlider (g, 5, 6, 190, 48, 80.0f, 40.0f, 150.0f, s, slider); });
        const auto theirs = record ([&] (auto& g) { base.drawLinearSlider (g, 5, 6, 190, 48, 80.0f, 40.0f, 150.0f, s, slider); });

        ASSERT_FALSE (ours.empty());
        EXPECT_EQ (ours, theirs);
        for (const auto& op : ours)
            EXPECT_NE (op.colour, juce::Colour (0xff007399)) << "none of the vertical style's own shapes";
    }
}

TEST (VerticalSliderStyle, ThumbRadiusIsHalfTheCrossSizeUpTo12)
{
    struct Case { juce::Slider::SliderStyle style; int width, height, radius; };

    // The cross size is the height for horizontal sliders and bars and the width for the others:
    // 300 by 15 and 3 by 15 both give 7. Halves are cut down, so 23 gives 11, and from width 24 on
    // the limit of 12 holds. A width of 1 or 0 gives radius 0.
    const Case cases[] {
        { juce::Slider::LinearVertical, 80, 335, 12 },
        { juce::Slider::LinearVertical, 25, 335, 12 },
        { juce::Slider::LinearVertical, 24, 335, 12 },
        { juce::Slider::LinearVertical, 23, 335, 11 },
        { juce::Slider::LinearVertical, 20, 335, 10 },
        { juce::Slider::LinearVertical, 1, 335, 0 },
        { juce::Slider::LinearVertical, 0, 335, 0 },
        { juce::Slider::LinearHorizontal, 300, 15, 7 },
        { juce::Slider::LinearHorizontal, 3, 15, 7 },
        { juce::Slider::LinearBar, 300, 15, 7 },
        { juce::Slider::Rotary, 18, 300, 9 },
    };

    VerticalSliderLookAndFeel style;

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (style.getSliderThumbRadius (slider), c.radius) << (int) c.style << " " << c.width << " x " << c.height;
    }
}

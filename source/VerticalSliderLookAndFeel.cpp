/*
 * Draws vertical sliders as three rounded rectangles centred on the slider's width and painted
 * back to front, so the thumb covers the fill's upper edge. Other styles pass unchanged to the
 * JUCE base class. The thumb radius returned here feeds JUCE's slider layout, which insets the
 * travel by it at both ends, so the position handed to the drawing code depends on it.
 */
#include "VerticalSliderLookAndFeel.h"

namespace
{
const juce::Colour trackColour { 0x99333333 };
const juce::Colour fillColour { 0xff007399 };
const juce::Colour thumbOutlineColour { 0xff555555 };

// Ratios of the slider's width: 80 pixels give a track 8 wide starting 36 in and a thumb 40 wide
// starting 20 in.
constexpr float trackWidthRatio = 0.1f;
constexpr float thumbWidthRatio = 0.5f;
constexpr float thumbHeight = 14.0f;
constexpr float cornerSize = 2.0f;
constexpr int maxThumbRadius = 12;
} // namespace

void VerticalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                                  int x,
                                                  int y,
                                                  int width,
                                                  int height,
                                                  float sliderPos,
                                                  float minSliderPos,
                                                  float maxSliderPos,
                                                  juce::Slider::SliderStyle style,
                                                  juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // Kept in floats throughout: the shapes are centred, so odd widths land on half pixels.
    const auto left = (float) x, top = (float) y, w = (float) width, h = (float) height;

    const auto trackWidth = w * trackWidthRatio;
    const juce::Rectangle<float> track { left + (w - trackWidth) * 0.5f, top, trackWidth, h };

    g.setColour (trackColour);
    g.fillRoundedRectangle (track, cornerSize);

    // Also false for NaN.
    if (sliderPos > 0.0f)
    {
        g.setColour (fillColour);
        // Positions grow downwards, so the fill reaches from the thumb's centre to the track's
        // bottom: with y 12, height 311 and position 100 it is 223 high.
        g.fillRoundedRectangle ({ track.getX(), sliderPos, trackWidth, (top + h) - sliderPos }, cornerSize);
    }

    const auto thumbWidth = w * thumbWidthRatio;
    const juce::Rectangle<float> thumb { left + (w - thumbWidth) * 0.5f, sliderPos - thumbHeight * 0.5f, thumbWidth, thumbHeight };

    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (thumb, cornerSize);

    g.setColour (thumbOutlineColour);
    g.drawRoundedRectangle (thumb, cornerSize, 1.0f);
}

int VerticalSliderLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto across = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    // Half the width, truncated and capped: 15 gives 7, 80 gives 12.
    return juce::jmin (maxThumbRadius, (int) ((float) across * 0.5f));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slim translucent track, a blue fill below the thumb and a flat white thumb,
// for vertical sliders; every other slider style is the base's.
class VerticalSliderLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VerticalSliderLookAndFeel() = default;

    void drawLinearSlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float minSliderPos,
                           float maxSliderPos,
                           juce::Slider::SliderStyle,
                           juce::Slider&) override;

    int getSliderThumbRadius (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalSliderLookAndFeel)
};

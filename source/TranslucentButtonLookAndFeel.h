#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plain button colour: the button styles' default, put back on the answer
// buttons by every "Play".
inline const juce::Colour neutralButtonColour { 0xff3d3d3d };

// Shared by the button styles: hands every background to LookAndFeel_V4 with
// the colour's alpha replaced (not scaled), so buttons show at 0.6 opacity
// whatever alpha their colour carries.
class TranslucentButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) final;

    static constexpr juce::uint8 translucentAlpha = 0x99;

protected:
    TranslucentButtonLookAndFeel();

    // The alpha byte that the button's colour is handed on with.
    virtual juce::uint8 backgroundAlpha (const juce::Button&) const { return translucentAlpha; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranslucentButtonLookAndFeel)
};

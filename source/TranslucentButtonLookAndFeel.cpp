/*
 * Sets the button styles' default colours and swaps each background's alpha for the one
 * backgroundAlpha() returns before LookAndFeel_V4 draws it.
 */
#include "TranslucentButtonLookAndFeel.h"

TranslucentButtonLookAndFeel::TranslucentButtonLookAndFeel()
{
    // Defaults only: a colour set on a button itself wins, which is how answers turn green or red.
    setColour (juce::TextButton::buttonColourId, neutralButtonColour);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
}

void TranslucentButtonLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                                         juce::Button& button,
                                                         const juce::Colour& backgroundColour,
                                                         bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    // Opaque red 0xffff0000 becomes 0x99ff0000 unless a subclass returns another alpha for this
    // button.
    const auto colour = backgroundColour.withAlpha (backgroundAlpha (button));
    LookAndFeel_V4::drawButtonBackground (g, button, colour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

#include "FrequencyButtonLookAndFeel.h"

juce::uint8 FrequencyButtonLookAndFeel::backgroundAlpha (const juce::Button& button) const
{
    // LookAndFeel_V4 halves a disabled button's alpha; handed on opaque, the
    // result colour still shows at 0.5.
    return button.isEnabled() ? translucentAlpha : juce::uint8 { 0xff };
}

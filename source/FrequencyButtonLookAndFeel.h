#pragma once

#include "TranslucentButtonLookAndFeel.h"

// Style of the nine answer buttons. They stay disabled while they show the
// green and red result, so a disabled one must not fade as far as the others.
class FrequencyButtonLookAndFeel final : public TranslucentButtonLookAndFeel
{
public:
    FrequencyButtonLookAndFeel() = default;

private:
    juce::uint8 backgroundAlpha (const juce::Button&) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyButtonLookAndFeel)
};

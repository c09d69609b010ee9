/*
 * Adds nothing to its base but a distinct type that cannot be copied.
 */
#pragma once

#include "TranslucentButtonLookAndFeel.h"

class WaveformButtonLookAndFeel final : public TranslucentButtonLookAndFeel
{
public:
    WaveformButtonLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformButtonLookAndFeel)
};

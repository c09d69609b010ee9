/*
 * Gives the Stop button the shared translucent look unchanged, backgrounds at alpha 0x99 included.
 */
#pragma once

#include "TranslucentButtonLookAndFeel.h"

class StopButtonLookAndFeel final : public TranslucentButtonLookAndFeel
{
public:
    StopButtonLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StopButtonLookAndFeel)
};

/*
 * Takes the translucent button style unchanged, overriding nothing, so the base class decides
 * disabled fading.
 */
#pragma once

#include "TranslucentButtonLookAndFeel.h"

class PlayButtonLookAndFeel final : public TranslucentButtonLookAndFeel
{
public:
    PlayButtonLookAndFeel() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButtonLookAndFeel)
};

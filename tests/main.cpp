#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // One message manager for the whole run, as a host would have.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

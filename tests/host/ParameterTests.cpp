// The parameters as a host lists and automates them, through JUCE's VST3 client.

#include "HostedPlugin.h"

namespace
{
using HostParameters = host::PluginTest;

TEST_F (HostParameters, AreGainAndTheFrameworksBypassOnly)
{
    // One program, so the client must not add a program-change parameter either.
    EXPECT_EQ (plugin->getParameters().size(), 2);
    EXPECT_NE (gain, bypass);

    EXPECT_EQ (bypass->getName (128), "Bypass");
    EXPECT_TRUE (bypass->isAutomatable());
    EXPECT_EQ (bypass->getNumSteps(), 2);
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_F (HostParameters, GainIsAnAutomatableLevelInDecibelsAtMinus12)
{
    EXPECT_EQ (gain->getLabel(), "dB");
    EXPECT_TRUE (gain->isAutomatable());
    EXPECT_FALSE (gain->isDiscrete());
    EXPECT_FLOAT_EQ (gain->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (gain->getValue(), gain->getDefaultValue());
    EXPECT_EQ (gain->getText (gain->getDefaultValue(), 32), "-12.0");
}

TEST_F (HostParameters, GainTextRunsFromMinus24To0InTenthsOfADecibel)
{
    const struct
    {
        float normalised;
        const char* text;
    } shown[] {
        { 0.0f, "-24.0" },
        { 1.0f, "0.0" },
        { 0.25f, "-18.0" },
        { 0.502f, "-12.0" }, // -11.952 dB snaps to the nearest tenth
        { 0.504f, "-11.9" }, // -11.904 dB
        { 0.9979f, "-0.1" },
    };

    for (const auto& c : shown)
        EXPECT_EQ (gain->getText (c.normalised, 32), c.text) << "normalised " << c.normalised;

    const struct
    {
        const char* text;
        float normalised;
    } parsed[] {
        { "-24", 0.0f },
        { "0", 1.0f },
        { "-6", 0.75f },
        { "-0.5", 23.5f / 24.0f },
        { "-30", 0.0f }, // outside the range: clamped
        { "10", 1.0f },
    };

    for (const auto& c : parsed)
        EXPECT_NEAR (gain->getValueForText (c.text), c.normalised, 1.0e-6f) << "text " << c.text;
}
} // namespace

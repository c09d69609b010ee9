#pragma once

#include "helpers/HostState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>

namespace host
{
// The class IDs as hosts store them: word by word, most significant byte first.
constexpr std::array<unsigned char, 16> componentCid  { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x76, 0x35, 0x6C };
constexpr std::array<unsigned char, 16> controllerCid { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x45, 0x76, 0x35, 0x6C };

inline juce::File bundle()
{
    return juce::File (HARKMERE_BUNDLE_PATH);
}

// The shared object inside the bundle, Contents/<arch>-linux/Harkmere.so.
inline juce::File bundleBinary()
{
    // The recursive search spares naming the architecture folder. No match or several give an
    // empty File.
    const auto found = bundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

// Scans the bundle and instantiates its one plug-in, as a host does on insert.
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto instance = hoststate::loadBundledPlugin (error, sampleRate, blockSize);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Matches the displayed name exactly; null if there is none.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (128) == name)
            return p;

    return nullptr;
}

// A freshly inserted instance with its two host parameters looked up.
class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        gain = findParameter (*plugin, "Gain");
        bypass = plugin->getBypassParameter();
        ASSERT_NE (gain, nullptr);
        ASSERT_NE (bypass, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* gain = nullptr;
    juce::AudioProcessorParameter* bypass = nullptr;
};
} // namespace host

/*
 * Finds the built VST3 bundle, loads its plug-in through JUCE's hosting classes and gives tests a
 * fresh instance each. PluginTest calls loadPlugin() before every test and looks up the two
 * parameters, which the plug-in owns, so the pointers die with it. Loading failures are reported
 * where they happen and come back as null, which callers must check.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace host
{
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
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());

    // Exactly one is required, since getFirst() below would silently pick among several.
    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundle().getFullPathName() << ", found " << types.size();
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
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

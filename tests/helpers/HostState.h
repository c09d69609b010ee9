#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// For programs that host the built bundle (HARKMERE_BUNDLE_PATH) as a DAW does:
// loading its one plug-in, and the component chunk inside the state that
// JUCE's VST3 hosting keeps (XML "VST3PluginState", the chunk in base64 in
// its "IComponent" child).
namespace hoststate
{
// Scans the bundle and instantiates its one plug-in; null, with the reason, otherwise.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundledPlugin (juce::String& error, double sampleRate = 48000.0,
                                                                     int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, HARKMERE_BUNDLE_PATH);

    if (types.size() != 1)
    {
        error = "expected one plug-in in " + juce::String (HARKMERE_BUNDLE_PATH) + ", found " + juce::String (types.size());
        return {};
    }

    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

// The component chunk of a host state; false when it has none.
inline bool componentChunk (const juce::XmlElement& hostState, juce::MemoryBlock& chunk)
{
    const auto* component = hostState.getChildByName ("IComponent");
    return component != nullptr && chunk.fromBase64Encoding (component->getAllSubText());
}

// The host state with its component chunk replaced, as the host would hand it back.
inline juce::MemoryBlock withComponentChunk (const juce::XmlElement& hostState, const juce::MemoryBlock& chunk)
{
    juce::XmlElement copy (hostState);

    if (auto* component = copy.getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());
    }

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (copy, wrapped);
    return wrapped;
}
} // namespace hoststate

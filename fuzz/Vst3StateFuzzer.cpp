// libFuzzer target: the bytes of the state fuzzer, restored as a host restores a
// project. The built bundle is loaded through JUCE's VST3 hosting; each input
// becomes the plug-in's part of the component chunk (the VST3 client's private
// data follows it and is stripped again) and reaches the plug-in through
// IComponent::setState and the controller's setComponentState. The plug-in is
// held to the same reading as in the direct target, through the chunk it saves
// next and the host's view of "Gain".
#include "FuzzChecks.h"
#include "StateReading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The plug-in's block and the client's private data, split by the block's L.
struct Chunk
{
    juce::MemoryBlock block, privateData;
};

Chunk split (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const std::uint8_t*> (chunk.getData());
    check (chunk.getSize() >= 9, "the component chunk holds a block");

    const auto blockSize = (size_t) state::readLE32 (bytes + 4) + 9;
    check (blockSize <= chunk.getSize(), "the block's L stays within the chunk");

    return { juce::MemoryBlock (bytes, blockSize), juce::MemoryBlock (bytes + blockSize, chunk.getSize() - blockSize) };
}

class Host
{
public:
    Host()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, HARKMERE_BUNDLE_PATH);
        check (types.size() == 1, "the bundle holds one plug-in");

        juce::String error;
        plugin = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);
        check (plugin != nullptr, "the plug-in loads");

        for (auto* p : plugin->getParameters())
            if (p->getName (64) == "Gain")
                gain = p;

        check (gain != nullptr, "the host sees \"Gain\"");

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        check (hostState != nullptr && hostState->getChildByName ("IComponent") != nullptr,
               "the host's state holds a component chunk");

        privateData = split (componentChunk()).privateData;

        // Not the default, so that "left as it was" and "back to -12 dB" differ.
        juce::XmlElement start ("HarkmereParameters");
        auto* param = start.createNewChildElement ("PARAM");
        param->setAttribute ("id", "gain");
        param->setAttribute ("value", -3.3);
        juce::AudioProcessor::copyXmlToBinary (start, startBlock);
    }

    // The bytes as the plug-in's part of a component chunk, restored as a host does.
    void restore (const void* data, size_t size)
    {
        juce::MemoryBlock chunk (data, size);
        chunk.append (privateData.getData(), privateData.getSize());

        auto* component = hostState->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary (*hostState, wrapped);
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    Chunk save()
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        check (hostState != nullptr && hostState->getChildByName ("IComponent") != nullptr,
               "the host's state holds a component chunk");
        return split (componentChunk());
    }

    float hostGainDb() const
    {
        return state::minDb + (state::maxDb - state::minDb) * gain->getValue();
    }

    juce::MemoryBlock startBlock;
    juce::MemoryBlock privateData;

private:
    juce::MemoryBlock componentChunk() const
    {
        juce::MemoryBlock chunk;
        check (chunk.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()),
               "the component chunk decodes");
        return chunk;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* gain = nullptr;
    std::unique_ptr<juce::XmlElement> hostState;
};

std::unique_ptr<Host> host;

state::Reading readBlock (const juce::MemoryBlock& block)
{
    return state::read (static_cast<const std::uint8_t*> (block.getData()), block.getSize(), "HarkmereParameters");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = std::make_unique<Host>();

    // JUCE built its shutdown lists while the plug-in loaded; this teardown,
    // registered after them, runs before they are destroyed.
    std::atexit ([] { host.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return -1;

    host->restore (host->startBlock.getData(), host->startBlock.getSize());
    const auto before = host->save();
    const auto start = readBlock (before.block);
    check (start.accepted && start.gainValue.has_value(), "the start state restores");
    const float gainBefore = (float) *start.gainValue;

    // The type in force is "HarkmereParameters" again after the start state.
    const auto reading = state::read (data, size, "HarkmereParameters");
    host->restore (data, size);

    const auto after = host->save();
    check (after.privateData == host->privateData, "the client's private data stays as it was");

    const auto saved = readBlock (after.block);
    check (saved.accepted && saved.carriesGain && saved.gainValue.has_value(), "the next save re-parses");

    const auto gainAfter = (float) *saved.gainValue;
    check (gainAfter >= state::minDb && gainAfter <= state::maxDb, "gain within -24..0 dB", gainAfter);
    check (std::abs (host->hostGainDb() - gainAfter) <= 1.0e-3f, "the host sees the saved gain", host->hostGainDb(), gainAfter);

    if (! reading.accepted)
    {
        check (after.block == before.block, "an ignored block leaves the saved state byte for byte");
    }
    else
    {
        const float expected = state::expectedGain (reading, gainBefore);
        check (std::abs (gainAfter - expected) <= state::snapTolerance, "the gain the block says", gainAfter, expected);
        check (saved.rootTag == reading.rootTag, "the state carries the root tag as written");
    }

    while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}

    return 0;
}

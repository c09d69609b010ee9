// libFuzzer target: the bytes of the state fuzzer, restored as a host restores a
// project. The built bundle is loaded through JUCE's VST3 hosting, and each input
// is restored twice through IComponent::setState and the controller's
// setComponentState: once as the plug-in's part of the component chunk (the VST3
// client's own private data follows it and is stripped again), and once as the
// whole chunk, so that the client's tail (its length, its identifier, the private
// data) is damaged too. The plug-in is held to the same reading as in the direct
// target, and the client to the rules of helpers/ClientChunk.h, through the chunk
// saved next, the host's view of "Gain" and of bypass.
#include "FuzzChecks.h"
#include "StateReading.h"
#include "helpers/ClientChunk.h"
#include "helpers/HostState.h"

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
        juce::String error;
        plugin = hoststate::loadBundledPlugin (error);
        check (plugin != nullptr, "the bundle's one plug-in loads");

        for (auto* p : plugin->getParameters())
            if (p->getName (64) == "Gain")
                gain = p;

        check (gain != nullptr, "the host sees \"Gain\"");

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        check (hostState != nullptr && hostState->getChildByName ("IComponent") != nullptr,
               "the host's state holds a component chunk");

        privateDataOff = split (componentChunk()).privateData;

        // Bypass on in the start state, so that "left as it was" and "off" differ.
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
        privateDataOn = save().privateData;
        check (privateDataOn != privateDataOff, "bypass is saved");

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
        chunk.append (privateDataOn.getData(), privateDataOn.getSize());
        restoreChunk (chunk);
    }

    // The bytes as the whole component chunk.
    void restoreChunk (const juce::MemoryBlock& chunk)
    {
        const auto wrapped = hoststate::withComponentChunk (*hostState, chunk);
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

    bool hostBypass() const { return plugin->getBypassParameter()->getValue() >= 0.5f; }

    juce::MemoryBlock startBlock;
    juce::MemoryBlock privateDataOn, privateDataOff;

private:
    juce::MemoryBlock componentChunk() const
    {
        juce::MemoryBlock chunk;
        check (hoststate::componentChunk (*hostState, chunk), "the component chunk decodes");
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

namespace
{
// Brings the plug-in back to the start state (the start block, bypass on) and saves it.
Chunk restart (float& gainDb)
{
    host->restore (host->startBlock.getData(), host->startBlock.getSize());
    auto saved = host->save();
    const auto start = readBlock (saved.block);
    check (start.accepted && start.gainValue.has_value(), "the start state restores");
    check (saved.privateData == host->privateDataOn && host->hostBypass(), "the start state has bypass on");
    gainDb = (float) *start.gainValue;
    return saved;
}

// Holds what the plug-in saves next to the reading of the bytes it was handed.
void checkRestore (const state::Reading& reading, const Chunk& before, const Chunk& after, float gainBefore)
{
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
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return -1;

    // The plug-in's part, behind which the client's own tail follows.
    {
        float gainBefore = 0.0f;
        const auto before = restart (gainBefore);

        // The type in force is "HarkmereParameters" again after the start state.
        const auto reading = state::read (data, size, "HarkmereParameters");
        host->restore (data, size);

        const auto after = host->save();
        check (after.privateData == host->privateDataOn, "the client's private data stays as it was");
        checkRestore (reading, before, after, gainBefore);
    }

    // The whole chunk: the client strips a tail only where it fits, and takes
    // bypass only from private data that is one consistent tree.
    {
        float gainBefore = 0.0f;
        const auto before = restart (gainBefore);

        const auto split = clientchunk::splitAsClient (data, size);
        const auto reading = state::read (data, split.pluginBytes, "HarkmereParameters");
        host->restoreChunk (juce::MemoryBlock (data, size));

        const bool bypass = clientchunk::expectedBypass (data, split, true);

        const auto after = host->save();
        check (host->hostBypass() == bypass, "bypass as the client's rules say", host->hostBypass(), bypass);
        check (after.privateData == (bypass ? host->privateDataOn : host->privateDataOff), "the next save's private data");
        checkRestore (reading, before, after, gainBefore);
    }

    while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}

    return 0;
}

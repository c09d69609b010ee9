// What a host keeps in its project: JUCE's hosting wraps the component's and
// the controller's chunks in its own XML, and the component chunk is the
// plug-in's block followed by the VST3 client's private data.

#include "HostedPlugin.h"

#include <cstring>

namespace
{
constexpr const char* privateDataMagic = "JUCEPrivateData";
// The length without the string's terminating zero, which the chunk does not contain.
constexpr size_t privateDataMagicSize = 15;

// The IComponent chunk out of JUCE's host-side wrapper.
juce::MemoryBlock componentChunk (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || ! hoststate::componentChunk (*xml, chunk))
        ADD_FAILURE() << "no component chunk in the host's state";

    return chunk;
}

// The two parts of a component chunk: the plug-in's own XML text and the tree the VST3 client
// appends.
struct PluginBlock
{
    juce::String xml;
    juce::ValueTree privateData;
};

// Splits a component chunk by its lengths, checking every byte is accounted for.
PluginBlock splitChunk (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());
    const auto size = chunk.getSize();
    PluginBlock result;

    // The least a chunk can hold is 40 bytes: 9 for the block's magic, length and terminator, 8
    // for the zero int64, 8 for the private size and 15 for the closing magic.
    if (size < 9 + 8 + 8 + privateDataMagicSize)
    {
        ADD_FAILURE() << "chunk of " << size << " bytes is too short";
        return result;
    }

    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    const auto xmlSize = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    // The stored length excludes the 8 bytes of header before the XML and the zero after it, hence
    // the 9.
    if (9 + xmlSize > size)
    {
        ADD_FAILURE() << "XML length " << xmlSize << " runs past the chunk";
        return result;
    }

    result.xml = juce::String::fromUTF8 (bytes + 8, (int) xmlSize);
    EXPECT_EQ (bytes[8 + xmlSize], 0) << "block not terminated right after its XML";

    // The client's tail: a zero int64, the private data, its size as int64, the magic.
    const auto* tail = bytes + 9 + xmlSize;
    const auto tailSize = size - 9 - xmlSize;
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (tail), 0);
    EXPECT_EQ (std::memcmp (bytes + size - privateDataMagicSize, privateDataMagic, privateDataMagicSize), 0);

    // Read backwards from the end, because the size stands after the data it describes.
    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - privateDataMagicSize - 8);
    EXPECT_EQ (tailSize, 8 + privateSize + 8 + privateDataMagicSize) << "bytes between the block and the client's tail";

    // Parsed only when the lengths add up, so that a wrong size is never used to read the tree.
    if (tailSize == 8 + privateSize + 8 + privateDataMagicSize)
        result.privateData = juce::ValueTree::readFromData (tail + 8, privateSize);

    return result;
}

// Saves the way a host does and unwraps both layers, down to the plug-in's XML.
PluginBlock savedBlock (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return splitChunk (componentChunk (state));
}

using HostState = host::PluginTest;

TEST_F (HostState, NewInstanceSavesItsDefaultGainAheadOfTheClientsPrivateData)
{
    const auto block = savedBlock (*plugin);

    // Compared as a whole, so a change in the declaration, spacing or number format fails too.
    EXPECT_EQ (block.xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                          "<HarkmereParameters><PARAM id=\"gain\" value=\"-12.0\"/></HarkmereParameters>");

    // The private tree's type has the same name as the closing magic.
    EXPECT_EQ (block.privateData.getType().toString(), privateDataMagic);
    ASSERT_TRUE (block.privateData.hasProperty ("Bypass"));
    EXPECT_FALSE ((bool) block.privateData["Bypass"]);
}

TEST_F (HostState, ProjectReloadRestoresGainAndBypass)
{
    // The text goes through the parameter's own parser: -0.5 dB becomes 23.5 / 24, about 0.979.
    gain->setValueNotifyingHost (gain->getValueForText ("-0.5"));
    bypass->setValueNotifyingHost (1.0f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    const auto block = splitChunk (componentChunk (saved));
    EXPECT_TRUE (block.xml.contains ("<PARAM id=\"gain\" value=\"-0.5\"/>")) << block.xml;
    EXPECT_TRUE ((bool) block.privateData["Bypass"]);

    auto reloaded = host::loadPlugin();
    ASSERT_NE (reloaded, nullptr);
    auto* reloadedGain = host::findParameter (*reloaded, "Gain");
    ASSERT_NE (reloadedGain, nullptr);
    // The second instance must start at the default, or finding -0.5 dB after the restore would
    // prove nothing.
    ASSERT_FLOAT_EQ (reloadedGain->getValue(), 0.5f);

    reloaded->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (reloadedGain->getText (reloadedGain->getValue(), 32), "-0.5");
    EXPECT_EQ (reloaded->getBypassParameter()->getValue(), 1.0f);
    // Saving again must give the same XML, so repeated reloads do not drift.
    EXPECT_EQ (savedBlock (*reloaded).xml, block.xml);
}
} // namespace

#include "helpers/ClientChunk.h"
#include "helpers/HostState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// The cost of restoring a whole component chunk as a host does: through the
// built bundle, JUCE's VST3 hosting and the VST3 client, which strips its own
// tail before the plug-in reads its block. Chunks with a damaged tail or
// hostile private data sit beside good chunks of the same size; ns_per_byte is
// the mean time of one restore over the chunk's size.
namespace
{
class Host
{
public:
    Host()
    {
        juce::String error;
        plugin = hoststate::loadBundledPlugin (error);

        if (plugin == nullptr)
            return;

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (hostState != nullptr)
            hoststate::componentChunk (*hostState, savedChunk);
    }

    bool isReady() const { return plugin != nullptr && savedChunk.getSize() > 0; }

    juce::MemoryBlock wrap (const juce::MemoryBlock& chunk) const { return hoststate::withComponentChunk (*hostState, chunk); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::XmlElement> hostState;
    juce::MemoryBlock savedChunk;
};

Host& host()
{
    static Host h;
    return h;
}

juce::MemoryBlock blockWithValue (size_t valueBytes)
{
    juce::XmlElement root ("HarkmereParameters");
    auto* gain = root.createNewChildElement ("PARAM");
    gain->setAttribute ("id", "gain");
    gain->setAttribute ("value", -6.0);
    root.createNewChildElement ("Note")->setAttribute ("v", juce::String::repeatedString ("v", (int) valueBytes));

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

juce::MemoryBlock bypassTree()
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", true, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void timeChunkRestores (benchmark::State& state, const juce::MemoryBlock& chunk)
{
    auto& h = host();

    if (! h.isReady())
    {
        state.SkipWithError ("the bundle did not load");
        return;
    }

    const auto wrapped = h.wrap (chunk);
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        h.plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["bytes"] = (double) chunk.getSize();
    state.counters["ns_per_byte"] = elapsed.count() / ((double) state.iterations() * (double) chunk.getSize());
}

constexpr size_t megabyte = 1 << 20;

void BM_RestoreChunkSaved (benchmark::State& state)
{
    timeChunkRestores (state, host().savedChunk);
}

// A good chunk of about 1 MB: a block with one long plain value, restored.
void BM_RestoreChunkLongValue (benchmark::State& state)
{
    timeChunkRestores (state, clientchunk::withTail (blockWithValue (megabyte), bypassTree()));
}

// The same chunk with its tail's length damaged (2^32 + 64): the plug-in gets it all.
void BM_RestoreChunkDamagedLength (benchmark::State& state)
{
    timeChunkRestores (state, clientchunk::withTail (blockWithValue (megabyte), bypassTree(), (std::uint64_t { 1 } << 32) + 64));
}

// 1 MB of hostile private data behind the plug-in's saved block, its length right.
void BM_RestoreChunkHostilePrivateData (benchmark::State& state)
{
    juce::MemoryOutputStream data;
    data.writeString ("JUCEPrivateData");

    switch (state.range (0))
    {
        case 0: // properties of distinct names, each read costing more the more there are
            state.SetLabel ("distinct properties");
            data.writeCompressedInt ((int) (megabyte / 12));
            for (int i = 0; data.getDataSize() < megabyte; ++i)
            {
                data.writeString ("p" + juce::String (i));
                data.writeCompressedInt (0);
            }
            break;

        case 1: // children nested as deep as the bytes allow
            state.SetLabel ("nested children");
            data.writeCompressedInt (0);
            while (data.getDataSize() < megabyte)
            {
                data.writeCompressedInt (1);
                data.writeString ("a");
                data.writeCompressedInt (0);
            }
            break;

        default: // 2^31 - 1 properties announced, then filler
            state.SetLabel ("count announced");
            data.writeCompressedInt (0x7fffffff);
            while (data.getDataSize() < megabyte)
                data.writeByte (1);
            break;
    }

    const auto& saved = host().savedChunk;
    const auto split = clientchunk::splitAsClient (static_cast<const std::uint8_t*> (saved.getData()), saved.getSize());
    timeChunkRestores (state, clientchunk::withTail (juce::MemoryBlock (saved.getData(), split.pluginBytes), data.getMemoryBlock()));
}

BENCHMARK (BM_RestoreChunkSaved)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreChunkLongValue)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreChunkDamagedLength)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreChunkHostilePrivateData)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);
} // namespace

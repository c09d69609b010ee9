#include "PluginProcessor.h"
#include "helpers/StateBlock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// The cost of restoring a saved state through setStateInformation: the block
// the plug-in itself writes, and damaged or hostile blocks of up to a few
// megabytes. ns_per_byte is the mean time of one restore over the block's
// size; a reading that stays linear keeps it flat as the blocks grow.
namespace
{
std::string document (const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <HarkmereParameters>" + inner
         + "<PARAM id=\"gain\" value=\"-6.0\"/></HarkmereParameters>";
}

void timeRestores (benchmark::State& state, const juce::MemoryBlock& block)
{
    HarkmereAudioProcessor processor;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["bytes"] = (double) block.getSize();
    state.counters["ns_per_byte"] = elapsed.count() / ((double) state.iterations() * (double) block.getSize());
}

void BM_RestoreSavedBlock (benchmark::State& state)
{
    HarkmereAudioProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    timeRestores (state, block);
}

// One element with n attributes of distinct names.
void BM_RestoreManyAttributes (benchmark::State& state)
{
    std::string note = "<Note";
    for (int i = 0; i < (int) state.range (0); ++i)
        note += " a" + std::to_string (i) + "=\"1\"";

    timeRestores (state, makeStateBlock (document (note + "/>")));
}

// One attribute value of n plain bytes: read in full and restored.
void BM_RestoreLongValue (benchmark::State& state)
{
    timeRestores (state, makeStateBlock (document ("<Note v=\"" + std::string ((size_t) state.range (0), 'v') + "\"/>")));
}

// One attribute value of n references, which JUCE would copy the value for each of.
void BM_RestoreManyReferences (benchmark::State& state)
{
    std::string value;
    for (int i = 0; i < (int) state.range (0); ++i)
        value += "&lt;";

    timeRestores (state, makeStateBlock (document ("<Note v=\"" + value + "\"/>")));
}

BENCHMARK (BM_RestoreSavedBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreManyAttributes)->Arg (10'000)->Arg (40'000)->Arg (160'000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreLongValue)->Arg (1 << 16)->Arg (1 << 20)->Arg (1 << 22)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RestoreManyReferences)->Arg (10'000)->Arg (200'000)->Unit (benchmark::kMicrosecond);
} // namespace

// Damaged and hostile component chunks, restored as a host restores a project.
// Whatever the bytes, the restore must return quickly and leave the gain that the
// plug-in's own reading (fuzz/StateReading.h) finds in the bytes the VST3 client
// hands it, the bypass that the client's rules (helpers/ClientChunk.h) say, and a
// state whose next save is good.

#include "HostedPlugin.h"
#include "StateReading.h"
#include "helpers/ClientChunk.h"
#include "helpers/HostState.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr float startDb = -3.3f; // every case starts here
constexpr float savedDb = -7.5f; // the damaged chunk was saved with this
constexpr double restoreBoundMs = 2000.0;

const std::uint8_t* bytesOf (const juce::MemoryBlock& b)
{
    return static_cast<const std::uint8_t*> (b.getData());
}

//==============================================================================
// JUCE's binary ValueTree form, written by hand so that counts and sizes can lie.
void boolProperty (juce::MemoryOutputStream& out, const char* name, bool value)
{
    out.writeString (name);
    out.writeCompressedInt (1);
    out.writeByte (value ? 2 : 3);
}

// The client's root with Bypass on, announcing this many properties in all.
void rootWithBypass (juce::MemoryOutputStream& out, int numProperties)
{
    out.writeString (clientchunk::identifier);
    out.writeCompressedInt (numProperties);
    boolProperty (out, "Bypass", true);
}

// A tree exactly as JUCE writes one, with more in it than the client's own.
juce::MemoryBlock consistentTree (bool bypass)
{
    juce::MemoryOutputStream out;
    out.writeString (clientchunk::identifier);
    out.writeCompressedInt (2);
    boolProperty (out, "Bypass", bypass);
    out.writeString ("Version");
    out.writeCompressedInt (5);
    out.writeByte (1);
    out.writeInt (1);
    out.writeCompressedInt (1);
    out.write ("R\xc3\xa9glage", 9); // UTF-8, with its terminator
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// A lone lead byte: JUCE decodes "\xc9" as the character 9, and writes that back.
constexpr const char* notAsJuceWritesIt = "Note\xc9";

juce::MemoryBlock stringValueNotAsJuceWritesIt()
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 2);
    out.writeString ("Note");
    const auto n = std::strlen (notAsJuceWritesIt);
    out.writeCompressedInt ((int) n + 2);
    out.writeByte (5);
    out.write (notAsJuceWritesIt, n + 1);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock nameNotAsJuceWritesIt()
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 2);
    out.write (notAsJuceWritesIt, std::strlen (notAsJuceWritesIt) + 1);
    out.writeCompressedInt (1);
    out.writeByte (2);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// A chain of children this deep below the root.
juce::MemoryBlock nestedChildren (int depth)
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 1);

    for (int i = 0; i < depth; ++i)
    {
        out.writeCompressedInt (1);
        out.writeString ("c");
        out.writeCompressedInt (0);
    }

    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

int compressedIntSize (int value)
{
    int n = 1;

    for (auto u = (unsigned) value; u > 0; u >>= 8)
        ++n;

    return n;
}

// A property whose value is an array holding an array ... this deep, each size
// written right, so that only the depth is wrong.
juce::MemoryBlock nestedArrays (int depth)
{
    std::vector<int> sizes ((size_t) depth);
    int inner = 1; // the innermost value is void: one zero byte

    for (auto i = (size_t) depth; i-- > 0;)
    {
        sizes[i] = 1 + 2 + inner; // marker, a count of one, the element
        inner = compressedIntSize (sizes[i]) + sizes[i];
    }

    juce::MemoryOutputStream out;
    rootWithBypass (out, 2);
    out.writeString ("Deep");

    for (auto size : sizes)
    {
        out.writeCompressedInt (size);
        out.writeByte (7);
        out.writeCompressedInt (1);
    }

    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

constexpr int maxCount = 0x7fffffff;

juce::MemoryBlock propertiesAnnounced()
{
    juce::MemoryOutputStream out;
    out.writeString (clientchunk::identifier);
    out.writeCompressedInt (maxCount);
    return out.getMemoryBlock();
}

juce::MemoryBlock childrenAnnounced()
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 1);
    out.writeCompressedInt (maxCount);
    return out.getMemoryBlock();
}

// The array's own size is the bytes that are left; its count is not.
juce::MemoryBlock arrayAnnouncedAtTheEnd()
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 2);
    out.writeString ("List");
    out.writeCompressedInt (1 + compressedIntSize (maxCount));
    out.writeByte (7);
    out.writeCompressedInt (maxCount);
    return out.getMemoryBlock();
}

juce::MemoryBlock binaryAnnounced()
{
    juce::MemoryOutputStream out;
    rootWithBypass (out, 2);
    out.writeString ("Blob");
    out.writeCompressedInt (maxCount);
    out.writeByte (8);
    return out.getMemoryBlock();
}

//==============================================================================
struct Damaged
{
    std::string what;
    juce::MemoryBlock chunk;
};

// What a restore of a chunk must leave, by the plug-in's and the client's rules.
struct Expected
{
    float gainDb;
    bool bypass;
};

Expected expectedAfter (const juce::MemoryBlock& chunk, float gainBefore, bool bypassBefore)
{
    const auto* bytes = bytesOf (chunk);
    const auto split = clientchunk::splitAsClient (bytes, chunk.getSize());
    const auto reading = state::read (bytes, split.pluginBytes, "HarkmereParameters");

    return { state::expectedGain (reading, gainBefore), clientchunk::expectedBypass (bytes, split, bypassBefore) };
}

// An instance, the chunk it saved at savedDb with bypass on, and the host's
// side of a project reload.
class ChunkRestore : public host::PluginTest
{
protected:
    void SetUp() override
    {
        host::PluginTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());

        gain->setValueNotifyingHost ((savedDb - state::minDb) / (state::maxDb - state::minDb));
        bypass->setValueNotifyingHost (1.0f);
        saved = save();
        ASSERT_NE (hostState, nullptr);

        split = clientchunk::splitAsClient (bytesOf (saved), saved.getSize());
        ASSERT_TRUE (split.readsPrivateData());
        ASSERT_EQ (clientchunk::consistentBypass (bytesOf (saved) + split.privateOffset, split.privateSize), std::optional<bool> (true));
        // The rows damage this chunk by rebuilding it from its parts.
        ASSERT_EQ (clientchunk::withTail (block(), privateData()), saved);

        const auto reading = state::read (bytesOf (saved), split.pluginBytes, "HarkmereParameters");
        ASSERT_TRUE (reading.accepted && reading.gainValue.has_value());
        ASSERT_NEAR (*reading.gainValue, savedDb, 1.0e-4);

        juce::XmlElement start ("HarkmereParameters");
        auto* param = start.createNewChildElement ("PARAM");
        param->setAttribute ("id", "gain");
        param->setAttribute ("value", (double) startDb);
        juce::AudioProcessor::copyXmlToBinary (start, startBlock);
    }

    juce::MemoryBlock block() const { return { saved.getData(), split.pluginBytes }; }
    juce::MemoryBlock privateData() const { return { bytesOf (saved) + split.privateOffset, split.privateSize }; }

    // The component chunk out of the host's state; the rest is kept for the next restore.
    juce::MemoryBlock save()
    {
        juce::MemoryBlock state, chunk;
        plugin->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

        if (xml == nullptr || ! hoststate::componentChunk (*xml, chunk))
        {
            ADD_FAILURE() << "no component chunk in the host's state";
            return {};
        }

        hostState = std::move (xml);
        return chunk;
    }

    // Restores the chunk as a project reload does; gives the time it took in milliseconds.
    double restore (const juce::MemoryBlock& chunk)
    {
        const auto wrapped = hoststate::withComponentChunk (*hostState, chunk);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        return juce::Time::getMillisecondCounterHiRes() - started;
    }

    float hostGainDb() const { return state::minDb + (state::maxDb - state::minDb) * gain->getValue(); }
    bool hostBypass() const { return bypass->getValue() >= 0.5f; }

    // The known start: startDb, and bypass as asked, from a good chunk.
    void startAt (bool bypassOn)
    {
        restore (clientchunk::withTail (startBlock, consistentTree (bypassOn)));
        ASSERT_NEAR (hostGainDb(), startDb, 1.0e-3f);
        ASSERT_EQ (hostBypass(), bypassOn);
    }

    void expectRestore (const juce::MemoryBlock& chunk, const Expected& expected)
    {
        EXPECT_LT (restore (chunk), restoreBoundMs);
        EXPECT_NEAR (hostGainDb(), expected.gainDb, state::snapTolerance);
        EXPECT_EQ (hostBypass(), expected.bypass);
        expectGoodSave (expected.gainDb);
    }

    // The next save: the plug-in's block, which its L accounts for, the zero field,
    // and private data that is one consistent tree saying what the host sees.
    void expectGoodSave (float expectedDb)
    {
        const auto next = save();
        const auto* bytes = bytesOf (next);
        const auto nextSplit = clientchunk::splitAsClient (bytes, next.getSize());
        ASSERT_TRUE (nextSplit.readsPrivateData());
        ASSERT_GE (nextSplit.pluginBytes, 9u);
        EXPECT_EQ (nextSplit.pluginBytes, 9 + (size_t) state::readLE32 (bytes + 4));
        EXPECT_EQ (clientchunk::readLE64 (bytes + nextSplit.pluginBytes), 0u);
        EXPECT_EQ (clientchunk::consistentBypass (bytes + nextSplit.privateOffset, nextSplit.privateSize), std::optional<bool> (hostBypass()));

        const auto reading = state::read (bytes, nextSplit.pluginBytes, "HarkmereParameters");
        ASSERT_TRUE (reading.accepted && reading.carriesGain && reading.gainValue.has_value());
        EXPECT_NEAR (hostGainDb(), *reading.gainValue, 1.0e-3);
        EXPECT_NEAR (*reading.gainValue, expectedDb, state::snapTolerance);
    }

    juce::MemoryBlock saved, startBlock;
    clientchunk::Split split;
    std::unique_ptr<juce::XmlElement> hostState;
};

//==============================================================================
// Damaged tails: the saved chunk with its length forged, or with one bit flipped
// anywhere in it (so also in the length and in the identifier).
struct TailRow
{
    const char* name;
    std::vector<Damaged> (*damage) (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData);
};

std::vector<Damaged> forged (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData, std::uint64_t length)
{
    return { { "length " + std::to_string (length), clientchunk::withTail (block, privateData, length) } };
}

std::int64_t sizeOf (const juce::MemoryBlock& b)
{
    return (std::int64_t) b.getSize();
}

// The length that makes length + 8 + 8 + 15 the chunk's size plus `past`.
std::uint64_t lengthPast (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData, int past)
{
    return (std::uint64_t) (sizeOf (block) + sizeOf (privateData) + past);
}

// Every single-bit flip of the bytes [from, to) of the saved chunk, counted from its start or end.
std::vector<Damaged> flips (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData, std::int64_t from, std::int64_t to)
{
    const auto chunk = clientchunk::withTail (block, privateData);
    const auto size = (std::int64_t) chunk.getSize();
    const auto begin = from < 0 ? size + from : from, end = to <= 0 ? size + to : to;
    std::vector<Damaged> result;

    for (auto i = begin; i < end; ++i)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto flipped = chunk;
            static_cast<std::uint8_t*> (flipped.getData())[i] ^= (std::uint8_t) (1u << bit);
            result.push_back ({ "bit " + std::to_string (bit) + " of byte " + std::to_string (i), std::move (flipped) });
        }
    }

    return result;
}

// Where the length and the identifier start, counted from the chunk's end.
constexpr auto identifierFromEnd = -(std::int64_t) clientchunk::identifierSize, lengthFromEnd = identifierFromEnd - 8;

const TailRow tailRows[] {
    { "LengthZero", [] (auto& b, auto& p) { return forged (b, p, 0); } },
    { "LengthPast4GiB", [] (auto& b, auto& p) { return forged (b, p, (1ull << 32) + 64); } },
    { "LengthJustUnder4GiB", [] (auto& b, auto& p) { return forged (b, p, (1ull << 32) - 1000); } },
    { "Length2To40", [] (auto& b, auto& p) { return forged (b, p, 1ull << 40); } },
    { "LengthAllOnes", [] (auto& b, auto& p) { return forged (b, p, ~0ull); } },
    { "LengthOnePastTheChunk", [] (auto& b, auto& p) { return forged (b, p, lengthPast (b, p, 1)); } },
    { "LengthTheWholeChunk", [] (auto& b, auto& p) { return forged (b, p, lengthPast (b, p, 0)); } },
    { "LengthOneShortOfTheChunk", [] (auto& b, auto& p) { return forged (b, p, lengthPast (b, p, -1)); } },
    { "FlipsInTheBlock", [] (auto& b, auto& p) { return flips (b, p, 0, sizeOf (b)); } },
    { "FlipsInTheZeroField", [] (auto& b, auto& p) { return flips (b, p, sizeOf (b), sizeOf (b) + 8); } },
    { "FlipsInThePrivateData", [] (auto& b, auto& p) { return flips (b, p, sizeOf (b) + 8, sizeOf (b) + 8 + sizeOf (p)); } },
    { "FlipsInTheLength", [] (auto& b, auto& p) { return flips (b, p, lengthFromEnd, identifierFromEnd); } },
    { "FlipsInTheIdentifier", [] (auto& b, auto& p) { return flips (b, p, identifierFromEnd, 0); } },
};

std::string rowName (const char* row, bool bypassBefore)
{
    return std::string (row) + (bypassBefore ? "_BypassOnBefore" : "_BypassOffBefore");
}

class DamagedTail : public ChunkRestore,
                    public ::testing::WithParamInterface<std::tuple<TailRow, bool>> {};

void PrintTo (const TailRow& row, std::ostream* os)
{
    *os << row.name;
}

TEST_P (DamagedTail, RestoresQuicklyByTheClientsAndThePluginsRules)
{
    const auto& [row, bypassBefore] = GetParam();
    const auto cases = row.damage (block(), privateData());
    ASSERT_FALSE (cases.empty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startAt (bypassBefore);
        ASSERT_FALSE (HasFatalFailure());

        const auto expected = expectedAfter (c.chunk, startDb, bypassBefore);

        // Wherever the client hands the plug-in its whole block, the level comes back.
        if (clientchunk::splitAsClient (bytesOf (c.chunk), c.chunk.getSize()).pluginBytes >= split.pluginBytes
            && std::memcmp (c.chunk.getData(), saved.getData(), split.pluginBytes) == 0)
        {
            EXPECT_NEAR (expected.gainDb, savedDb, state::snapTolerance);
        }

        expectRestore (c.chunk, expected);
    }
}

INSTANTIATE_TEST_SUITE_P (, DamagedTail, ::testing::Combine (::testing::ValuesIn (tailRows), ::testing::Bool()),
                          [] (const auto& p) { return rowName (std::get<0> (p.param).name, std::get<1> (p.param)); });

//==============================================================================
// Private data that JUCE's readers were made to choke on, behind a tail whose
// length is right, and consistent trees that must be taken either way.
struct PrivateDataRow
{
    const char* name;
    std::vector<juce::MemoryBlock> (*write)();
    std::optional<bool> says; // what a consistent tree says; nothing for any other bytes
};

std::vector<juce::MemoryBlock> one (juce::MemoryBlock b)
{
    return { std::move (b) };
}

std::vector<juce::MemoryBlock> everyCutOf (const juce::MemoryBlock& tree)
{
    std::vector<juce::MemoryBlock> cuts;

    for (size_t n = 1; n < tree.getSize(); ++n)
        cuts.emplace_back (tree.getData(), n);

    return cuts;
}

const PrivateDataRow privateDataRows[] {
    { "ChildrenNested400kDeep", [] { return one (nestedChildren (400'000)); }, std::nullopt },
    { "ArraysNested400kDeep", [] { return one (nestedArrays (400'000)); }, std::nullopt },
    { "PropertiesAnnouncedWithNothingBehind", [] { return one (propertiesAnnounced()); }, std::nullopt },
    { "ChildrenAnnouncedWithNothingBehind", [] { return one (childrenAnnounced()); }, std::nullopt },
    { "ArrayAnnouncedAtTheEnd", [] { return one (arrayAnnouncedAtTheEnd()); }, std::nullopt },
    { "BinaryOf2GBAnnounced", [] { return one (binaryAnnounced()); }, std::nullopt },
    { "TreeCutShort", [] { return everyCutOf (consistentTree (true)); }, std::nullopt },
    { "StringValueNotAsJuceWritesIt", [] { return one (stringValueNotAsJuceWritesIt()); }, std::nullopt },
    { "NameNotAsJuceWritesIt", [] { return one (nameNotAsJuceWritesIt()); }, std::nullopt },
    { "ChildrenNestedToTheLimit", [] { return one (nestedChildren (clientchunk::StrictTreeReader::maxDepth)); }, true },
    { "ConsistentTreeBypassOn", [] { return one (consistentTree (true)); }, true },
    { "ConsistentTreeBypassOff", [] { return one (consistentTree (false)); }, false },
};

void PrintTo (const PrivateDataRow& row, std::ostream* os)
{
    *os << row.name;
}

class HostilePrivateData : public ChunkRestore,
                           public ::testing::WithParamInterface<std::tuple<PrivateDataRow, bool>> {};

TEST_P (HostilePrivateData, LeavesBypassOnOnlyWhereAConsistentTreeSaysSo)
{
    const auto& [row, bypassBefore] = GetParam();
    const auto written = row.write();
    ASSERT_FALSE (written.empty());

    for (size_t i = 0; i < written.size(); ++i)
    {
        SCOPED_TRACE ("private data " + std::to_string (i) + " of " + std::to_string (written.size()) + ", "
                      + std::to_string (written[i].getSize()) + " bytes");
        ASSERT_EQ (clientchunk::consistentBypass (written[i].getData(), written[i].getSize()), row.says);

        startAt (bypassBefore);
        ASSERT_FALSE (HasFatalFailure());

        const auto chunk = clientchunk::withTail (block(), written[i]);
        const auto expected = expectedAfter (chunk, startDb, bypassBefore);
        EXPECT_NEAR (expected.gainDb, savedDb, state::snapTolerance);
        EXPECT_EQ (expected.bypass, row.says.value_or (false));

        expectRestore (chunk, expected);
    }
}

INSTANTIATE_TEST_SUITE_P (, HostilePrivateData, ::testing::Combine (::testing::ValuesIn (privateDataRows), ::testing::Bool()),
                          [] (const auto& p) { return rowName (std::get<0> (p.param).name, std::get<1> (p.param)); });
} // namespace

namespace
{
using LargePrivateData = ChunkRestore;

// The client writes a few dozen bytes; reading a tree of many names costs more
// than its size, so it does not read far larger data, consistent or not.
TEST_F (LargePrivateData, IsNotReadEvenWhenConsistent)
{
    juce::ValueTree tree (clientchunk::identifier);
    tree.setProperty ("Bypass", true, nullptr);
    tree.setProperty ("Note", juce::String::repeatedString ("x", (int) clientchunk::maxPrivateDataSize), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto large = out.getMemoryBlock();
    ASSERT_GT (large.getSize(), clientchunk::maxPrivateDataSize);
    ASSERT_EQ (clientchunk::consistentBypass (large.getData(), large.getSize()), std::optional<bool> (true));

    for (const bool bypassBefore : { false, true })
    {
        SCOPED_TRACE (bypassBefore ? "bypass on before" : "bypass off before");
        startAt (bypassBefore);
        ASSERT_FALSE (HasFatalFailure());
        expectRestore (clientchunk::withTail (block(), large), { savedDb, false });
    }
}
} // namespace

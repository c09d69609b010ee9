#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A component chunk as JUCE's VST3 client saves it: the plug-in's block, then a
// zero int64, the client's private data (a ValueTree in JUCE's binary form), its
// size as an int64 and the 15 characters "JUCEPrivateData". Here are the rules
// by which the client takes such a chunk apart, and a strict reader of the
// private data, so that tests and fuzzers can say what a restore must do with
// any chunk, damaged or not.
namespace clientchunk
{
constexpr const char* identifier = "JUCEPrivateData";
constexpr size_t identifierSize = 15;
constexpr size_t tailOverhead = 8 + 8 + identifierSize;

// The client writes a few dozen bytes of private data; it does not read more than this.
constexpr size_t maxPrivateDataSize = 4096;

inline std::uint64_t readLE64 (const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// block + zero int64 + private data + its length (the real one unless forged) + identifier.
inline juce::MemoryBlock withTail (const juce::MemoryBlock& block, const juce::MemoryBlock& privateData,
                                   std::optional<std::uint64_t> length = {})
{
    juce::MemoryOutputStream out;
    out.write (block.getData(), block.getSize());
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 ((juce::int64) length.value_or (privateData.getSize()));
    out.write (identifier, identifierSize);
    return out.getMemoryBlock();
}

// What the client does with a chunk. A tail is stripped only when the chunk
// ends in the identifier and the length fits: length + 8 + 8 + 15 <= size.
// The plug-in then gets what comes before the tail (nothing when that is
// empty), and the private data is read when its length is not 0 (data beyond
// maxPrivateDataSize reads as no tree). Otherwise the plug-in gets the whole
// chunk and bypass is left as it was.
struct Split
{
    size_t pluginBytes = 0;
    bool tailStripped = false;
    size_t privateOffset = 0, privateSize = 0;

    bool readsPrivateData() const { return tailStripped && privateSize > 0; }
};

inline Split splitAsClient (const std::uint8_t* data, size_t size)
{
    Split split;
    split.pluginBytes = size;

    if (size < 8 + identifierSize || std::memcmp (data + size - identifierSize, identifier, identifierSize) != 0)
        return split;

    const auto length = readLE64 (data + size - identifierSize - 8);

    if (size < tailOverhead || length > size - tailOverhead)
        return split;

    split.tailStripped = true;
    split.privateSize = (size_t) length;
    split.privateOffset = size - identifierSize - 8 - split.privateSize;
    split.pluginBytes = split.privateOffset - 8;
    return split;
}

// Reads private data by JUCE's ValueTree format and accepts it only when it is
// one tree, written exactly as JUCE writes one (shortest counts, sizes that match
// the types, names and strings in the bytes JUCE writes for their characters, no
// property twice, nothing left over), nested no deeper than `maxDepth`. Gives
// what the root's "Bypass" property reads as (false when it has none), or
// nothing for any other bytes.
class StrictTreeReader
{
public:
    StrictTreeReader (const std::uint8_t* d, size_t n) : data (d), size (n) {}

    std::optional<bool> bypass()
    {
        bool result = false;

        if (! readTree (0, &result) || pos != size)
            return std::nullopt;

        return result;
    }

    static constexpr int maxDepth = 256;

private:
    bool readTree (int depth, bool* bypassOut)
    {
        std::string type;

        if (depth > maxDepth || ! readName (type))
            return false;

        std::int64_t numProps = 0;

        if (! readCount (numProps) || numProps < 0)
            return false;

        std::set<std::string> names;

        for (std::int64_t i = 0; i < numProps; ++i)
        {
            std::string name;
            juce::var value;

            if (! readName (name) || ! names.insert (name).second || ! readVar (0, value))
                return false;

            if (bypassOut != nullptr && name == "Bypass")
                *bypassOut = (bool) value;
        }

        std::int64_t numChildren = 0;

        if (! readCount (numChildren) || numChildren < 0 || (numChildren > 0 && depth >= maxDepth))
            return false;

        for (std::int64_t i = 0; i < numChildren; ++i)
            if (! readTree (depth + 1, nullptr))
                return false;

        return true;
    }

    bool readVar (int depth, juce::var& value)
    {
        std::int64_t numBytes = 0;

        if (! readCount (numBytes) || numBytes < 0 || (std::uint64_t) numBytes > size - pos)
            return false;

        if (numBytes == 0)
            return true; // void

        const auto end = pos + (size_t) numBytes;
        const auto marker = data[pos++];
        const auto payload = end - pos;

        switch (marker)
        {
            case 1: // int
                if (payload != 4) return false;
                value = (int) (std::uint32_t) readLE (4);
                break;
            case 6: // int64
                if (payload != 8) return false;
                value = (juce::int64) readLE (8);
                break;
            case 2: case 3: // bool true, false
                if (payload != 0) return false;
                value = marker == 2;
                break;
            case 4: // double
            {
                if (payload != 8) return false;
                const auto bits = readLE (8);
                double d;
                std::memcpy (&d, &bits, 8);
                value = d;
                break;
            }
            case 5: // string, with its terminator
            {
                if (payload == 0 || data[end - 1] != 0 || ! survivesString (data + pos, payload - 1))
                    return false;
                value = juce::String::fromUTF8 ((const char*) data + pos, (int) payload - 1);
                pos = end;
                break;
            }
            case 8: // binary
                value = juce::MemoryBlock (data + pos, payload);
                pos = end;
                break;
            case 7: // array, its elements within its size
            {
                std::int64_t count = 0;

                if (depth >= maxDepth || ! readCount (count) || count < 0)
                    return false;

                juce::Array<juce::var> elements;

                for (std::int64_t i = 0; i < count; ++i)
                {
                    juce::var element;

                    if (pos >= end || ! readVar (depth + 1, element))
                        return false;

                    elements.add (element);
                }

                value = elements;
                break;
            }
            default: // undefined and unknown markers read back as void, written otherwise
                return false;
        }

        return pos == end;
    }

    // A compressed int in its shortest form, as JUCE writes one.
    bool readCount (std::int64_t& value)
    {
        if (pos >= size)
            return false;

        const auto sizeByte = data[pos++];
        const int n = sizeByte & 0x7f;

        if (n > 4 || (size_t) n > size - pos || (n == 0 && sizeByte != 0))
            return false;

        const auto magnitude = (std::int64_t) readLE (n);

        if (n > 0 && (data[pos - 1] == 0 || magnitude > 0x7fffffff))
            return false;

        value = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        return true;
    }

    std::uint64_t readLE (int n)
    {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | data[pos + (size_t) i];
        pos += (size_t) n;
        return v;
    }

    // A non-empty name up to its terminator.
    bool readName (std::string& name)
    {
        const auto* start = data + pos;
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (start, 0, size - pos));

        if (zero == nullptr || zero == start || ! survivesString (start, (size_t) (zero - start)))
            return false;

        name.assign ((const char*) start, (size_t) (zero - start));
        pos += name.size() + 1;
        return true;
    }

    // Whether bytes read into a juce::String come back as the same bytes when its
    // characters are encoded again. JUCE writes string values so; names it writes
    // as stored, but it pools them by their characters, so a name of other bytes
    // can come back as the bytes of one pooled before it.
    static bool survivesString (const std::uint8_t* p, size_t n)
    {
        const juce::String s (juce::CharPointer_UTF8 ((const char*) p), juce::CharPointer_UTF8 ((const char*) p + n));
        std::vector<char> encoded (s.getNumBytesAsUTF8() + 1);
        s.copyToUTF8 (encoded.data(), encoded.size());
        return encoded.size() == n + 1 && std::memcmp (encoded.data(), p, n) == 0;
    }

    const std::uint8_t* data;
    size_t size;
    size_t pos = 0;
};

// The bypass of consistent private data, or nothing.
inline std::optional<bool> consistentBypass (const void* data, size_t size)
{
    return StrictTreeReader (static_cast<const std::uint8_t*> (data), size).bypass();
}

// The bypass a restore must leave, given the bypass before it.
inline bool expectedBypass (const std::uint8_t* chunk, const Split& split, bool before)
{
    if (! split.readsPrivateData())
        return before;

    if (split.privateSize > maxPrivateDataSize)
        return false;

    return consistentBypass (chunk + split.privateOffset, split.privateSize).value_or (false);
}
} // namespace clientchunk

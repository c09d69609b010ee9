#pragma once

#include "FuzzChecks.h"
#include "StateScreening.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What a saved-state block says, read by the documented rules: header checks;
// the text, up to min(L, size - 8) bytes or a zero byte; the plug-in's
// screening of what JUCE's reader can be trusted with, held to what it
// promises (valid UTF-8, the element and attribute bounds counting what the
// restore adds, no attribute repeated within an element) once JUCE has read
// the text; an XML document whose root tag matches the current state type
// ignoring case; the gain from the last child whose "id" is "gain" (a block in
// which such a child's value is NaN or in base64 form is unreadable). Both
// fuzz targets hold the plug-in to this reading.
namespace state
{
constexpr std::uint32_t magic = 0x21324356;
constexpr float minDb = -24.0f, maxDb = 0.0f, defaultDb = -12.0f;

inline std::uint32_t readLE32 (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

// Decodes every code point and checks it (RFC 3629): continuation bytes, the
// shortest form, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8 (const std::uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n;)
    {
        const std::uint32_t b = p[i];
        const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;

        if (length == 0 || i + length > n)
            return false;

        std::uint32_t cp = length == 1 ? b : b & (0x7fu >> length);

        for (size_t k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;

            cp = (cp << 6) | (p[i + k] & 0x3fu);
        }

        constexpr std::uint32_t shortest[] { 0, 0, 0x80, 0x800, 0x10000 };

        if (cp < shortest[length] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
            return false;

        i += length;
    }

    return true;
}

// Unique attribute names in every element (XML asks for them); counts what the tree holds.
inline bool attributesAreUnique (const juce::XmlElement& e, int& elements, int& attributes)
{
    std::set<juce::String> seen;
    ++elements;
    attributes += e.getNumAttributes();

    for (int i = 0; i < e.getNumAttributes(); ++i)
        if (! seen.insert (e.getAttributeName (i)).second)
            return false;

    for (const auto* child : e.getChildIterator())
        if (! child->isTextElement() && ! attributesAreUnique (*child, elements, attributes))
            return false;

    return true;
}

// Whether the parameter store binds "gain" to this child: its first "id"
// property reads "gain". A "base64:id" that decodes, which any value with a
// '.' does, gives that property too.
inline bool bindsGain (const juce::XmlElement& child)
{
    for (int i = 0; i < child.getNumAttributes(); ++i)
    {
        const auto name = child.getAttributeName (i);

        if (name == "id")
            return child.getAttributeValue (i) == "gain";

        if (name == "base64:id" && child.getAttributeValue (i).containsChar ('.'))
            return false;
    }

    return false;
}

struct Reading
{
    bool accepted = false;
    juce::String rootTag;
    bool carriesGain = false;       // some child has the "id" "gain"
    std::optional<double> gainValue; // that last child's "value", read as a decimal number
};

inline Reading read (const std::uint8_t* data, size_t size, const juce::String& currentType)
{
    Reading r;

    if (size < 9 || readLE32 (data) != magic)
        return r;

    const auto length = (std::int32_t) readLE32 (data + 4);

    if (length <= 0)
        return r;

    const auto* text = reinterpret_cast<const char*> (data + 8);
    const auto available = std::min ((size_t) length, size - 8);
    const auto end = std::find (text, text + available, '\0');

    if (end == text || ! StateScreening::isSafeToParse (data, (int) size))
        return r;

    // What the screening passed, JUCE's reader must be able to take.
    check (isValidUtf8 (reinterpret_cast<const std::uint8_t*> (text), (size_t) (end - text)),
           "the screening passes only valid UTF-8");

    // Decoded from a zero-terminated copy, so that nothing past the block is read.
    std::vector<char> copy (text, end);
    copy.push_back (0);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (copy.data(), (int) copy.size() - 1));

    if (xml == nullptr)
        return r;

    int elements = 0, attributes = 0;
    check (attributesAreUnique (*xml, elements, attributes), "the screening passes no repeated attribute");
    // The restore adds a gain child where none binds, and the store a value to
    // the bound one without it: the next save must keep within the bounds too.
    const juce::XmlElement* bound = nullptr;

    for (const auto* child : xml->getChildIterator())
        if (bindsGain (*child))
            bound = child;

    elements += bound == nullptr ? 1 : 0;
    attributes += bound == nullptr ? 2 : bound->hasAttribute ("value") ? 0 : 1;
    check (elements <= StateScreening::maxElements, "the screening bounds the elements of the next save", (float) elements);
    check (attributes <= StateScreening::maxAttributes, "the screening bounds the attributes of the next save", (float) attributes);

    if (! xml->getTagName().equalsIgnoreCase (currentType))
        return r;

    r.accepted = true;
    r.rootTag = xml->getTagName();

    for (const auto* child : xml->getChildIterator())
    {
        // No range rule brings "nan" into -24..0 dB, and binary data is no
        // number: a block with such a gain child is unreadable.
        if (child->getStringAttribute ("id") == "gain"
            && (std::isnan (child->getStringAttribute ("value").getDoubleValue()) || child->hasAttribute ("base64:value")))
            return {};

        // The store binds the last child whose "id" property reads "gain".
        if (! bindsGain (*child))
            continue;

        r.carriesGain = true;
        r.gainValue.reset();

        if (child->hasAttribute ("value"))
            r.gainValue = child->getStringAttribute ("value").getDoubleValue();
    }

    return r;
}

// The gain a restore of this reading must leave, given the gain before it.
// Values snap to the 0.1 dB grid, hence the tolerance of callers.
inline float expectedGain (const Reading& r, float before)
{
    if (! r.accepted || ! r.carriesGain)
        return before;

    if (! r.gainValue.has_value())
        return defaultDb;

    return (float) juce::jlimit ((double) minDb, (double) maxDb, *r.gainValue);
}

constexpr float snapTolerance = 0.05f + 1.0e-4f;
} // namespace state

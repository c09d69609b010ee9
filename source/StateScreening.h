#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Checks a saved-state block before and after JUCE's XML reader sees it. The
// reader trusts its input: some texts make it loop for ever, overflow the
// stack, read past the block or take time that grows with the square of the
// input. The checks refuse those in one pass over the text; whatever else is
// well-formed is left to the reader.
namespace StateScreening
{
// A block this plug-in writes holds two elements and two attributes. The
// reader recurses once per level of nesting, so the element count bounds it.
constexpr int maxElements = 256;

// Two attributes for every element the cap allows, with room to spare. JUCE
// pools every attribute name, inserting each new one into a sorted array, so
// its cost grows with the square of their number. Both bounds count what the
// restore adds, so that the next save keeps within them: a gain child (one
// element, two attributes) where the block has none, and a value to a gain
// child without one.
constexpr int maxAttributes = 1024;

// JUCE rebuilds an attribute value, copying all of it so far, at every
// character reference in it, and writes every character outside plain ASCII
// back as a reference. A value costs its references times its length, as
// read and as it would be saved next; a document whose values cost more than
// this in all (a few milliseconds) is refused, and so is one whose next save
// would (it costs twice what the values cost as written), so that a block
// restored once restores again from its next save. An end tag without its '>'
// makes every open element search the rest of the text once more, counted
// here as well.
constexpr std::int64_t maxCopyWork = std::int64_t { 1 } << 28;

// Whether getXmlFromBinary may be handed this block. False for null data and
// for a text that is not valid UTF-8; holds a processing instruction after its
// declaration, a DTD, other "<!" markup than comments and CDATA sections, or
// one of those unterminated; has more elements or attributes than the bounds,
// counting what the restore adds; has an attribute twice in one element, a
// name with other than ASCII letters, digits and "_-:.", a '<' in an attribute
// value or an '&' that opens no reference to a character or entity, a
// "base64:" value whose size is negative or more than its characters carry
// (JUCE allocates it before decoding); writes a
// start tag otherwise than name="value" pairs between blanks (JUCE's reader
// reads on past such errors, taking the rest for content); or has values whose
// cost, or its next save's, passes the bound.
// True for a block that the framework itself ignores unparsed (too short,
// wrong magic number, L of 0 or less).
bool isSafeToParse (const void* data, int sizeInBytes);

// Whether every child that the parameter store takes for "gain" (its "id" is
// "gain") has a "value" that reads as a number: not NaN, which no range rule
// brings back into range, and not in JUCE's "base64:" form, which reads as
// binary data.
bool gainValuesAreNumbers (const juce::XmlElement& root);
} // namespace StateScreening

#include "StateScreening.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace StateScreening
{
namespace
{
constexpr juce::uint32 magicXmlNumber = 0x21324356;

// Not juce::CharPointer_UTF8::isValidString: it passes a lead byte before a non-continuation byte (0xc8 '='), on which JUCE's stepping and decoding disagree.
bool isValidUtf8 (const unsigned char* p, const unsigned char* end) noexcept
{
    while (p < end)
    {
        const unsigned lead = *p++;

        if (lead < 0x80)
            continue;

        const int extra = lead < 0xc2 ? -1 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf5 ? 3 : -1;

        if (extra < 0 || end - p < extra)
            return false;

        // The second byte's range also rules out overlong forms, surrogates and code points above U+10FFFF.
        const unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        if (p[0] < low || p[0] > high)
            return false;

        for (int i = 1; i < extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += extra;
    }

    return true;
}

// The characters of JUCE's XML names, ASCII only: JUCE asks the locale about
// others, and where it ends a name early it reads on past its error, the rest
// of the tag then taken as content that this scan never counted.
bool isNameByte (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

// JUCE takes an entity's name up to the next ';' whatever it holds.
bool isEntityNameByte (unsigned char c) noexcept
{
    return isNameByte (c) || c >= 0x80;
}

bool isSpace (unsigned char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// What JUCE's writer puts out as it is; every other character becomes a reference.
bool isWrittenPlain (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c < 0x80 && std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find ((char) c) != std::string_view::npos);
}

// The length of the reference JUCE's writer puts out for a character in an attribute value.
std::int64_t writtenReferenceLength (juce::juce_wchar c) noexcept
{
    switch (c)
    {
        case '&': return 5;  // &amp;
        case '"': return 6;  // &quot;
        case '<': case '>': return 4;
        default: break;
    }

    std::int64_t digits = 1;
    for (auto v = (std::uint32_t) c; v >= 10; v /= 10)
        ++digits;

    return 3 + digits; // &#N;
}

bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// The character of a predefined entity (its name compared ignoring case, as JUCE does), or 0.
juce::juce_wchar predefinedEntity (std::string_view name) noexcept
{
    constexpr std::pair<std::string_view, juce::juce_wchar> entities[] {
        { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }, { "lt", '<' }, { "gt", '>' }
    };

    for (const auto& [entity, c] : entities)
        if (equalsIgnoringCase (name, entity))
            return c;

    return 0;
}

class Scanner
{
public:
    explicit Scanner (std::string_view t) : text (t) {}

    bool isSafe() { return scan() && nextSaveFits(); }

private:
    bool scan()
    {
        // The declaration, when it is the first markup. Whatever precedes it
        // JUCE either takes for white space or stops at.
        pos = text.find ('<');

        if (pos == npos)
            return true;

        if (startsWith ("<?xml"))
        {
            const auto close = text.find ("?>", pos + 5);

            if (close == npos)
                return false;

            pos = close + 2;
        }

        // Comments and white space before the root.
        for (;;)
        {
            pos = text.find ('<', pos);

            if (pos == npos)
                return true;

            if (! startsWith ("<!--"))
                break;

            const auto close = text.find ("-->", pos + 4);

            if (close == npos)
                return false; // not well-formed

            pos = close + 3;
        }

        if (! opensElement())
            return false;

        std::int64_t depth = 0;

        for (;;)
        {
            bool hasContent = false;

            if (! scanStartTag (hasContent, depth == 1))
                return false;

            if (pos == npos)
                return true; // the text ended inside a start tag: the reader stops there

            if (hasContent)
                ++depth;
            else if (depth == 0)
                return true; // the reader reads nothing after the root

            // Content, up to the next start tag.
            for (;;)
            {
                while (pos < text.size() && text[pos] != '<')
                {
                    if (text[pos] != '&')
                        ++pos;
                    else if (! scanReference (nullptr))
                        return false;
                }

                if (pos >= text.size())
                    return true; // unclosed elements: the reader fails

                if (startsWith ("<!--") || startsWith ("<![CDATA["))
                {
                    const bool comment = startsWith ("<!--");
                    const auto close = text.find (comment ? "-->" : "]]>", pos + (comment ? 4 : 9));

                    // Not well-formed; and behind an unterminated comment every
                    // open element would search the rest of the text once more.
                    if (close == npos)
                        return false;

                    pos = close + 3;
                    continue;
                }

                if (startsWith ("</"))
                {
                    const auto close = text.find ('>', pos);

                    // Every open element searches the rest for the '>', then the
                    // reader stops. Stepping through characters one by one costs
                    // some hundred times as much as copying them.
                    if (close == npos)
                        return charge (work, maxCopyWork, depth * 128, (std::int64_t) (text.size() - pos));

                    pos = close + 1;

                    if (--depth == 0)
                        return true;

                    continue;
                }

                if (opensElement())
                    break;

                return false; // "<?", "<!" of another kind, or a '<' that opens no name
            }
        }
    }

    // The restore gives a block without a gain child one (PARAM id="gain"
    // value="..."), and the store writes a value into a gain child without one:
    // the next save must keep within the bounds too, or a project saved after
    // this block would not load its level.
    bool nextSaveFits() const noexcept
    {
        const int addedElements = gainChildSeen ? 0 : 1;
        const int addedAttributes = gainChildSeen ? (lastGainChildHasValue ? 0 : 1) : 2;
        return elements + addedElements <= maxElements && attributes + addedAttributes <= maxAttributes;
    }

    // From a '<' that opens an element to past its '>' or "/>"; pos is npos
    // when the text ends before either.
    bool scanStartTag (bool& hasContent, bool childOfRoot)
    {
        if (++elements > maxElements)
            return false;

        pos = skipName (pos + 1);
        names.clear();

        // The store binds "gain" to a child of the root whose first "id"
        // property reads "gain"; a "base64:id" that decodes (any value with a
        // '.' does) gives that property too.
        bool idFound = false, isGainChild = false, hasValue = false;

        for (;;)
        {
            skipSpaces();

            if (pos >= text.size())
            {
                pos = npos;
                return true;
            }

            if (startsWith ("/>") || text[pos] == '>')
            {
                hasContent = text[pos] == '>';
                pos += hasContent ? 1 : 2;
                break;
            }

            if (! isNameByte ((unsigned char) text[pos]))
                return false;

            const auto nameStart = pos;
            pos = skipName (pos);
            names.push_back (text.substr (nameStart, pos - nameStart));

            if (++attributes > maxAttributes)
                return false;

            skipSpaces();

            if (pos >= text.size() || text[pos] != '=')
                return false;

            ++pos;
            skipSpaces();

            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return false;

            if (! scanValue())
                return false;

            const auto name = names.back();

            // JUCE allocates the size such a value gives before decoding it.
            if (name.substr (0, 7) == "base64:" && lastValue.hasDot && ! lastValue.base64SizeFits())
                return false;

            if (! idFound && (name == "id" || (name == "base64:id" && lastValue.hasDot)))
            {
                idFound = true;
                isGainChild = childOfRoot && name == "id" && lastValue.isGain();
            }

            hasValue = hasValue || name == "value";
        }

        if (isGainChild)
        {
            gainChildSeen = true;
            lastGainChildHasValue = hasValue; // the store binds the last one
        }

        // Not well-formed, and the store would read the first while the next save wrote the last.
        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) == names.end();
    }

    // A quoted attribute value, from its opening quote to past its closing one.
    bool scanValue()
    {
        const char quote = text[pos++];
        const auto start = pos;
        std::int64_t references = 0, writtenReferences = 0, writtenLength = 0;

        lastValue = {};

        const auto count = [&] (juce::juce_wchar c)
        {
            lastValue.add (c);
            const bool plain = isWrittenPlain (c);
            writtenReferences += plain ? 0 : 1;
            writtenLength += plain ? 1 : writtenReferenceLength (c);
        };

        for (;;)
        {
            if (pos >= text.size())
                return false; // unmatched quote

            if (text[pos] == quote)
                break;

            // Not allowed in a value, and JUCE's writer never puts it there.
            if (text[pos] == '<')
                return false;

            if (text[pos] == '&')
            {
                ++references;

                if (! scanReference (count))
                    return false;
            }
            else
            {
                count (decodeAt (pos));
            }
        }

        const auto length = (std::int64_t) (pos - start);
        ++pos;
        // The next save reads what is written here as references and writes
        // them again, so it costs twice what this value costs as written.
        return charge (work, maxCopyWork, references, length) && charge (work, maxCopyWork, writtenReferences, writtenLength)
            && charge (writtenWork, maxCopyWork / 2, writtenReferences, writtenLength);
    }

    // Adds a * b to the sum, false once it passes the bound (never overflowing).
    static bool charge (std::int64_t& sum, std::int64_t bound, std::int64_t a, std::int64_t b) noexcept
    {
        if (a != 0 && b > (bound - sum) / a)
            return false;

        sum += a * b;
        return true;
    }

    // A character reference as JUCE's reader takes it, each form consumed up to
    // its ';' exactly: "&name;" (amp, quot, apos, lt and gt ignoring case;
    // others read as their name), "&#digits;" and "&#xhex;" of a character.
    // What the characters decode to goes to `decoded`.
    template <typename Decoded>
    bool scanReference (Decoded&& decoded)
    {
        auto p = pos + 1;

        if (p < text.size() && text[p] == '#')
        {
            ++p;
            const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
            p += hex ? 1 : 0;

            std::int64_t value = 0;
            int digits = 0;

            for (; p < text.size() && text[p] != ';'; ++p)
            {
                const int digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[p]);

                if (digit < 0 || (! hex && digit > 9) || ++digits > (hex ? 8 : 12))
                    return false;

                value = value * (hex ? 16 : 10) + digit;
            }

            if (p >= text.size() || digits == 0 || value < 1 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;

            emit (decoded, (juce::juce_wchar) value);
            pos = p + 1;
            return true;
        }

        auto end = p;
        while (end < text.size() && isEntityNameByte ((unsigned char) text[end]))
            ++end;

        if (end == p || end >= text.size() || text[end] != ';')
            return false;

        const auto named = predefinedEntity (text.substr (p, end - p));

        if (named != 0)
            emit (decoded, named);
        else
            for (auto q = p; q < end;)
                emit (decoded, decodeAt (q));

        pos = end + 1;
        return true;
    }

    template <typename Decoded>
    static void emit (Decoded& decoded, juce::juce_wchar c)
    {
        if constexpr (! std::is_same_v<std::decay_t<Decoded>, std::nullptr_t>)
            decoded (c);
    }

    // Decodes the (valid) UTF-8 character at p and steps past it.
    juce::juce_wchar decodeAt (size_t& p) const noexcept
    {
        const auto lead = (unsigned char) text[p];
        const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        auto c = (juce::uint32) (extra == 0 ? lead : lead & (0x3fu >> extra));

        for (int i = 1; i <= extra; ++i)
            c = (c << 6) | ((unsigned char) text[p + (size_t) i] & 0x3fu);

        p += (size_t) extra + 1;
        return (juce::juce_wchar) c;
    }

    bool opensElement() const noexcept
    {
        return pos + 1 < text.size() && text[pos] == '<' && isNameByte ((unsigned char) text[pos + 1]);
    }

    bool startsWith (std::string_view s) const noexcept { return text.compare (pos, s.size(), s) == 0; }

    size_t skipName (size_t p) const noexcept
    {
        while (p < text.size() && isNameByte ((unsigned char) text[p]))
            ++p;
        return p;
    }

    void skipSpaces() noexcept
    {
        while (pos < text.size() && isSpace ((unsigned char) text[pos]))
            ++pos;
    }

    static constexpr auto npos = std::string_view::npos;

    // What the tests on the value last scanned need of it, as decoded: whether
    // it reads "gain", and, for a "base64:" attribute, the size before its
    // first '.', read as String::getIntValue reads it (leading blanks, a '-',
    // digits wrapping at 32 bits), against the characters after the '.'.
    struct DecodedValue
    {
        size_t length = 0;
        bool spellsGain = true, hasDot = false;

        enum class Size { blanks, digits, done, unknown };
        Size sizeState = Size::blanks;
        std::uint32_t size = 0;
        bool sizeNegative = false;
        size_t afterDot = 0;

        void add (juce::juce_wchar c) noexcept
        {
            spellsGain = spellsGain && length < 4 && c == (juce::juce_wchar) "gain"[length];
            ++length;

            if (hasDot)
            {
                ++afterDot;
                return;
            }

            if (c == '.')
            {
                hasDot = true;
                return;
            }

            if (sizeState == Size::blanks)
            {
                if (c >= 0x80)
                {
                    sizeState = Size::unknown; // the locale may take it for a blank
                    return;
                }

                if (isSpace ((unsigned char) c))
                    return;

                sizeState = Size::digits;

                if (c == '-')
                {
                    sizeNegative = true;
                    return;
                }
            }

            if (sizeState == Size::digits)
            {
                if (c >= '0' && c <= '9')
                    size = size * 10 + (std::uint32_t) (c - '0');
                else
                    sizeState = Size::done;
            }
        }

        bool isGain() const noexcept { return spellsGain && length == 4; }

        // No more bytes than characters follow the '.', each of which carries six bits.
        bool base64SizeFits() const noexcept
        {
            const auto bytes = (std::int32_t) (sizeNegative ? 0u - size : size);
            return sizeState != Size::unknown && bytes >= 0 && (size_t) bytes <= afterDot;
        }
    };

    std::string_view text;
    size_t pos = 0;
    int elements = 0, attributes = 0;
    std::int64_t work = 0, writtenWork = 0;
    std::vector<std::string_view> names;
    DecodedValue lastValue;
    bool gainChildSeen = false, lastGainChildHasValue = false;
};
} // namespace

bool isSafeToParse (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return false;

    // Blocks that getXmlFromBinary turns away before parsing.
    const auto* bytes = static_cast<const char*> (data);

    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (bytes) != magicXmlNumber)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return true;

    // The text as getXmlFromBinary takes it: up to L bytes from byte 8, ending at a zero byte.
    const auto* text = bytes + 8;
    const auto* end = std::find (text, text + std::min (sizeInBytes - 8, length), '\0');

    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), reinterpret_cast<const unsigned char*> (end)))
        return false;

    return Scanner (std::string_view (text, (size_t) (end - text))).isSafe();
}

bool gainValuesAreNumbers (const juce::XmlElement& root)
{
    for (const auto* child : root.getChildIterator())
    {
        if (child->getStringAttribute ("id") != "gain")
            continue;

        if (child->hasAttribute ("base64:value") || std::isnan (child->getStringAttribute ("value").getDoubleValue()))
            return false;
    }

    return true;
}
} // namespace StateScreening

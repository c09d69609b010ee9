// Saved states that JUCE's own reading cannot be trusted with. Each was found
// by the state fuzzer or beside what it found: it hung the host, crashed it,
// read past the block (which AddressSanitizer reports), let a gain that is not
// a number through, or left a state whose next save says another gain. Every
// one must be ignored as a whole.
#include "helpers/ProcessorFixture.h"
#include "helpers/StateBlock.h"
#include "StateScreening.h"

#include <string>

namespace
{
// A state block with the framework's header; L may claim more than follows.
juce::MemoryBlock block (const std::string& text, bool terminated = true, int extraLength = 0)
{
    return makeStateBlock (text, (juce::uint32) ((int) text.size() + extraLength), 0x21324356, terminated);
}

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

std::string params (const std::string& inner)
{
    return declaration + "<HarkmereParameters>" + inner + "</HarkmereParameters>";
}

const std::string gainChild = "<PARAM id=\"gain\" value=\"-2.0\"/>";

std::string repeated (const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// An element carrying n attributes of distinct names.
std::string attributes (int n)
{
    std::string r = "<Note";
    for (int i = 0; i < n; ++i)
        r += " a" + std::to_string (i) + "=\"1\"";
    return r + "/>";
}
} // namespace

class CorruptState : public ProcessorFixture
{
protected:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock b;
        processor.getStateInformation (b);
        return b;
    }
};

TEST_F (CorruptState, BlocksThatTripJucesReadingAreIgnored)
{
    // Most must be refused before JUCE parses them (a regression would hang
    // or crash here); a few JUCE reads safely but their gain is no number.
    enum Refused { unparsed, afterParsing };
    struct Case { const char* name; juce::MemoryBlock data; Refused refused = unparsed; };
    const Case cases[] {
        // The parser skips the instruction, rolls back to it and skips it again, for ever.
        { "processing instruction inside the root", block (params (gainChild + "<?x?>y")) },
        // Nested entities of a DTD: the parser never returns.
        { "nested entities", block (declaration + "<!DOCTYPE HarkmereParameters [<!ENTITY a \"aaaaaaaaaa\"> <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"> <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                    "<HarkmereParameters><PARAM id=\"gain\" value=\"-2.0\" note=\"&c;\"/></HarkmereParameters>") },
        // A lead byte at the very end of the block, with nothing after it: the reader steps past the end.
        { "lead byte at the end", block (params (gainChild) + "\xf0", false, 100) },
        // A lead byte followed by no continuation byte: the reader's count and its stepping disagree.
        { "lead byte without continuation", block (declaration + "<HarkmereParameters a=\"\xc8=\">" + gainChild + "</HarkmereParameters><?x \xc8\xc8\xc8?>") },
        // Passes juce::CharPointer_UTF8::isValidString, which checks no continuation byte.
        { "lead byte followed by a plain byte", block (params (gainChild + "<Note text=\"\xc8=\"/>")) },
        { "overlong form", block (params (gainChild + "<Note text=\"\xc0\xaf\"/>")) },
        { "three-byte overlong form", block (params (gainChild + "<Note text=\"\xe0\x80\xaf\"/>")) },
        { "four-byte overlong form", block (params (gainChild + "<Note text=\"\xf0\x80\x80\xaf\"/>")) },
        { "surrogate", block (params (gainChild + "<Note text=\"\xed\xa0\x80\"/>")) },
        // One recursion per level: a hundred thousand of them overflow the stack.
        { "deep nesting", block (params (repeated ("<a>", 100'000) + repeated ("</a>", 100'000) + gainChild)) },
        // Not well-formed; the store would read the first value and the next save write the last.
        { "duplicate attribute", block (params ("<PARAM id=\"gain\" value=\"-7.0\" value=\"-1.0\"/>")) },
        // JUCE turns it into binary data, which reads as the number 0.
        { "base64 attribute", block (params ("<PARAM id=\"gain\" base64:value=\"AAAA\"/>")), afterParsing },
        // The range clamps numbers into -24..0 dB but not NaN.
        { "gain of nan", block (params ("<PARAM id=\"gain\" value=\"nan\"/>")), afterParsing },
        { "nan before a valid gain", block (params ("<PARAM id=\"gain\" value=\"nan\"/>" + gainChild)), afterParsing },
        { "nan after a valid gain", block (params (gainChild + "<PARAM id=\"gain\" value=\"nan\"/>")), afterParsing },
        { "gain value beside its base64 form", block (params ("<PARAM id=\"gain\" value=\"-3.0\" base64:value=\"AAAA\"/>")), afterParsing },
        // Its cost grows with the square of the count (JUCE pools each name in a sorted array).
        { "more attributes than the bound", block (params (attributes (StateScreening::maxAttributes) + gainChild)) },
        { "more elements than the bound", block (params (repeated ("<a/>", StateScreening::maxElements) + gainChild)) },
        // JUCE copies the whole value so far at every reference in it.
        { "a long value full of references", block (params ("<PARAM id=\"gain\" value=\"-2.0\" note=\"" + repeated ("&amp;", 100'000) + "\"/>")) },
        // Read once, it would be written back with a reference per character, too costly to read again.
        { "a long value of characters written back as references", block (params ("<PARAM id=\"gain\" value=\"-2.0\" note=\"" + repeated ("\xc3\xa9", 200'000) + "\"/>")) },
        // Every open element searches the rest of the text for the '>'.
        { "end tag without '>' behind deep nesting", block (declaration + "<HarkmereParameters>" + repeated ("<a>", 250) + gainChild + "</" + std::string (100'000, 'x')) },
        // JUCE's reader would consume the closing quote as part of the reference.
        { "'&' that opens no reference", block (params ("<PARAM id=\"gain\" value=\"-2.0\" note=\"&#x\"/>")) },
        { "reference to no character", block (params ("<PARAM id=\"gain\" value=\"-2.0\" note=\"&#x110000;\"/>")) },
        { "reference to a surrogate", block (params ("<PARAM id=\"gain\" value=\"-2.0\" note=\"&#55296;\"/>")) },
        // JUCE reads an unknown entity whose name starts with '<' as markup.
        { "entity spelling markup", block (params ("&<a><a>;" + gainChild)) },
        { "unquoted attribute value", block (params ("<PARAM id=\"gain\" value=-2.0/>")) },
        { "comment inside a start tag", block (params ("<PARAM id=\"gain\" <!-- x --> value=\"-2.0\"/>")) },
        { "processing instruction before the root", block (declaration + "<?x?><HarkmereParameters>" + gainChild + "</HarkmereParameters>") },
        // Not well-formed; behind open elements, each would search the rest once more.
        { "unterminated comment", block (params ("<!-- " + gainChild)) },
        { "unterminated CDATA section", block (params ("<![CDATA[ " + gainChild)) },
        // JUCE ends a name at a byte it does not take for a letter (which the
        // locale decides beyond ASCII) and reads the rest of the tag as content:
        // here the instruction in the value loops, or the value opens an
        // element that the root's end tag then closes instead of the root.
        { "a C1 control ending a tag name", block (params (gainChild + "<a\xc2\x80 x=\"<?x?>\"/>")) },
        { "a C1 control in an attribute name", block (params (gainChild + "<a x\xc2\x80=\"<?x?>\"/>")) },
        { "a letter beyond ASCII in a tag name", block (params (gainChild + "<a\xc3\xa9 x=\"<?x?>\"/>")) },
        { "an ideographic space in a tag", block (params (gainChild + "<a\xe3\x80\x80x=\"<?x?>\"/>")) },
        { "a name that hides an element", block (params (gainChild + "<a\xc2\x80 x=\"<b>\"/>") + repeated ("<a>", 100'000)) },
        { "'<' in a value", block (params (gainChild + "<Note v=\"<b>\"/>")) },
        // JUCE allocates the size a base64 value gives, before decoding it: -1
        // throws, and two billion take seconds and a saved block of gigabytes.
        { "base64 size of -1", block (params (gainChild + "<Note base64:v=\"-1.AAAA\"/>")) },
        { "base64 size of -1, spelled with a reference", block (params (gainChild + "<Note base64:v=\"&#45;1.\"/>")) },
        { "base64 size past 32 bits", block (params (gainChild + "<Note base64:v=\"4294967295.AAAA\"/>")) },
        { "base64 size of two billion", block (params (gainChild + "<Note base64:v=\"2000000000.AAAA\"/>")) },
        { "base64 size over the characters", block (params (gainChild + "<Note base64:v=\"5.AAAA\"/>")) },
        { "base64 size behind a blank beyond ASCII", block (params (gainChild + "<Note base64:v=\"\xe3\x80\x80" "9.AAAA\"/>")) },
    };

    setGainDb (-7.0f);
    const auto before = save();
    const float gainBefore = gainDb();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool safe = StateScreening::isSafeToParse (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (safe, c.refused == afterParsing);

        if (safe && c.refused == unparsed)
            continue; // JUCE's reader might never return

        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (gainDb(), gainBefore);
        EXPECT_EQ (save(), before);
    }
}

TEST_F (CorruptState, NullDataIsIgnored)
{
    setGainDb (-7.0f);
    const auto before = save();

    for (const int size : { 0, 8, 9, 4096 })
    {
        processor.setStateInformation (nullptr, size);
        EXPECT_EQ (save(), before) << size << " bytes";
    }
}

TEST_F (CorruptState, ValidTextAroundTheGuardsStillRestores)
{
    // Whatever is well-formed and within the bounds restores: the guards do
    // not refuse markup, encodings or sizes that JUCE reads safely.
    const std::string gain9 = "<PARAM id=\"gain\" value=\"-9.0\"/>";
    struct Case { const char* name; std::string text; float gain; };
    const Case cases[] {
        { "multi-byte text", params ("<PARAM id=\"gain\" value=\"-5.0\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>"), -5.0f },
        { "blanks before the declaration", "  \n" + params ("<PARAM id=\"gain\" value=\"-6.0\"/>"), -6.0f },
        { "vertical tab and form feed before the declaration", "\v\f" + params ("<PARAM id=\"gain\" value=\"-6.5\"/>"), -6.5f },
        { "no declaration", "<HarkmereParameters><PARAM id=\"gain\" value=\"-8.0\" note=\"why? ok!\"/></HarkmereParameters>", -8.0f },
        { "nested content", params (repeated ("<a>", 100) + repeated ("</a>", 100) + gain9), -9.0f },
        { "a comment beside the gain", params ("<!-- edited by hand -->" + gain9 + "<!-- <PARAM id=\"gain\" value=\"-1\"/> -->"), -9.0f },
        { "a comment before the root", declaration + "<!-- saved --><HarkmereParameters>" + gain9 + "</HarkmereParameters>", -9.0f },
        { "a CDATA section", params ("<![CDATA[ <?x?> <!DOCTYPE & ]]>" + gain9), -9.0f },
        { "base64 attributes other than the gain's value", params ("<PARAM id=\"gain\" value=\"-4.0\" base64:blob=\"4.AAAAAA\"/><Note base64:value=\"4.AAAAAA\"/>"), -4.0f },
        { "base64 sizes JUCE reads as small", params ("<PARAM id=\"gain\" value=\"-4.5\"/><Note base64:a=\" 2.AA\" base64:b=\"x.AAAA\" base64:c=\"-0.\" base64:d=\"0.\" base64:e=\"no dot\"/>"), -4.5f },
        { "references in values and text", params ("x &amp; y &#233;<PARAM id=\"gain\" value=\"-3.0\" note=\"&lt;&#x20AC;&QUOT;&custom;\"/>"), -3.0f },
        { "single quotes", params ("<PARAM id='gain' value='-2.5'/>"), -2.5f },
        { "attributes up to the bound", params (attributes (StateScreening::maxAttributes - 2) + "<PARAM id=\"gain\" value=\"-1.5\"/>"), -1.5f },
        { "elements up to the bound", params (repeated ("<a/>", StateScreening::maxElements - 2) + "<PARAM id=\"gain\" value=\"-1.0\"/>"), -1.0f },
        { "a megabyte of plain value", params ("<PARAM id=\"gain\" value=\"-0.5\" note=\"" + std::string (1 << 20, 'x') + "\"/>"), -0.5f },
        // JUCE's reader takes an unclosed root as ending there.
        { "the root's end tag cut short", declaration + "<HarkmereParameters>" + gain9 + "</HarkmereParameters", -9.0f },
        { "text after the root", params (gain9) + "<?x?>&", -9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setGainDb (-20.0f); // a level no case gives, so that a refused block shows
        const auto b = block (c.text);
        processor.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_NEAR (gainDb(), c.gain, 1.0e-4f);
    }
}

TEST_F (CorruptState, BlocksAtTheBoundsEitherRestoreFromTheirNextSaveOrAreIgnored)
{
    // The restore adds a gain child where there is none (an element and two
    // attributes) and a value to a gain child without one, and the next save
    // writes references where the text had none: the bounds count all that,
    // or a project saved after such a block would lose its level when loaded.
    using StateScreening::maxAttributes;
    using StateScreening::maxElements;
    const std::string valuelessGain = "<PARAM id=\"gain\"/>";

    // Values that cost exactly the work bound (a reference copies the value so
    // far, as read and again as written next), and with one character more.
    const auto referenced = [] (int more)
    { return "<Note v=\"" + repeated ("&lt;", 4096) + std::string ((size_t) (16384 + more), 'x') + "\"/>"; };
    const auto writtenAsReferences = [] (int more)
    { return "<Note v=\"" + repeated ("\xc3\xa9", 2048) + std::string ((size_t) (53248 + more), 'x') + "\"/>"; };

    struct Case { const char* name; std::string inner; bool accepted; float level; };
    const Case cases[] {
        { "elements at the bound, with gain", repeated ("<a/>", maxElements - 2) + gainChild, true, -2.0f },
        { "elements past the bound, with gain", repeated ("<a/>", maxElements - 1) + gainChild, false, 0 },
        { "elements at the bound once gain is added", repeated ("<a/>", maxElements - 2), true, -3.0f },
        { "elements past the bound once gain is added", repeated ("<a/>", maxElements - 1), false, 0 },
        // Gain as the store finds it: a child of the root whose first "id" property reads "gain".
        { "elements at the bound, gain spelled with a reference", repeated ("<a/>", maxElements - 2) + "<P id=\"g&#97;in\" value=\"-2.0\"/>", true, -2.0f },
        { "elements at the bound, gain only as a grandchild", repeated ("<a/>", maxElements - 3) + "<a>" + gainChild + "</a>", false, 0 },
        { "elements at the bound, a base64 id before gain's", repeated ("<a/>", maxElements - 2) + "<P base64:id=\"4.AAAAAA\" id=\"gain\" value=\"-2.0\"/>", false, 0 },
        { "elements at the bound, an undecodable base64 id", repeated ("<a/>", maxElements - 2) + "<P base64:id=\"AAAA\" id=\"gain\" value=\"-2.0\"/>", true, -2.0f },
        { "attributes at the bound, with gain", attributes (maxAttributes - 2) + gainChild, true, -2.0f },
        { "attributes past the bound, with gain", attributes (maxAttributes - 1) + gainChild, false, 0 },
        { "attributes at the bound once gain is added", attributes (maxAttributes - 2), true, -3.0f },
        { "attributes past the bound once gain is added", attributes (maxAttributes - 1), false, 0 },
        { "attributes at the bound, gain is added past it", attributes (maxAttributes), false, 0 },
        { "attributes at the bound once gain's value is added", attributes (maxAttributes - 2) + valuelessGain, true, -12.0f },
        { "attributes past the bound once gain's value is added", attributes (maxAttributes - 1) + valuelessGain, false, 0 },
        { "references at the bound, with gain", referenced (0) + gainChild, true, -2.0f },
        { "references past the bound, with gain", referenced (1) + gainChild, false, 0 },
        { "references at the bound, gain is added", referenced (0), true, -3.0f },
        { "references past the bound, gain is added", referenced (1), false, 0 },
        { "references at the bound once written, with gain", writtenAsReferences (0) + gainChild, true, -2.0f },
        { "references past the bound once written, with gain", writtenAsReferences (1) + gainChild, false, 0 },
        { "references at the bound once written, gain is added", writtenAsReferences (0), true, -3.0f },
        { "references past the bound once written, gain is added", writtenAsReferences (1), false, 0 },
    };

    HarkmereAudioProcessor reloaded;
    auto* reloadedGain = reloaded.parameters.getParameter ("gain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setGainDb (-3.0f);
        const auto before = save();
        const auto b = block (params (c.inner));
        EXPECT_EQ (StateScreening::isSafeToParse (b.getData(), (int) b.getSize()), c.accepted);
        processor.setStateInformation (b.getData(), (int) b.getSize());

        if (! c.accepted)
        {
            EXPECT_EQ (gainDb(), -3.0f);
            EXPECT_EQ (save(), before);
            continue;
        }

        EXPECT_NEAR (gainDb(), c.level, 1.0e-4f);

        const auto next = save();
        reloadedGain->setValueNotifyingHost (reloadedGain->convertTo0to1 (-9.0f));
        reloaded.setStateInformation (next.getData(), (int) next.getSize());
        EXPECT_NEAR (reloaded.parameters.getRawParameterValue ("gain")->load(), c.level, 1.0e-4f) << "from the next save";
    }
}

TEST_F (CorruptState, HostileBlocksOfMegabytesCostMilliseconds)
{
    // Each of these once took seconds to minutes: the cost grew with the
    // square of the input. The bound is far above what a linear reading takes.
    struct Case { const char* name; std::string text; };
    const Case cases[] {
        { "160k attributes on one element", params ("<Note" + [] { std::string r; for (int i = 0; i < 160'000; ++i) r += " a" + std::to_string (i) + "=\"\""; return r; }() + "/>" + gainChild) },
        { "160k repeated attributes", params ("<Note" + repeated (" a=\"1\"", 160'000) + "/>" + gainChild) },
        { "200k references in one value", params ("<Note v=\"" + repeated ("&lt;", 200'000) + "\"/>" + gainChild) },
        { "a megabyte of text behind an open end tag", declaration + "<HarkmereParameters>" + repeated ("<a>", 250) + "</" + std::string (1 << 20, 'x') },
        { "a megabyte of comments", params (repeated ("<!-- x -->", 100'000) + gainChild) },
        { "an unterminated comment behind open elements", params (repeated ("<a>", 250) + gainChild + repeated ("<!--", 500'000)) },
        { "two megabytes of plain value", params ("<Note v=\"" + std::string (2 << 20, 'v') + "\"/>" + gainChild) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto b = block (c.text);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    }
}

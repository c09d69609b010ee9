// Saved states that JUCE's own reading cannot be trusted with. Each was found
// by the state fuzzer or beside what it found: it hung the host, crashed it,
// read past the block (which AddressSanitizer reports), let a gain that is not
// a number through, or left a state whose next save says another gain. Every
// one must be ignored as a whole.
#include "helpers/ProcessorFixture.h"

#include <string>

namespace
{
// A state block with the framework's header; L may claim more than follows.
juce::MemoryBlock block (const std::string& text, bool terminated = true, int extraLength = 0)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + extraLength);
    out.write (text.data(), text.size());

    if (terminated)
        out.writeByte (0);

    out.flush();
    return b;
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
    struct Case { const char* name; juce::MemoryBlock data; };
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
        { "overlong form", block (params (gainChild + "<Note text=\"\xc0\xaf\"/>")) },
        { "surrogate", block (params (gainChild + "<Note text=\"\xed\xa0\x80\"/>")) },
        // One recursion per level: a hundred thousand of them overflow the stack.
        { "deep nesting", block (params (repeated ("<a>", 100'000) + repeated ("</a>", 100'000) + gainChild)) },
        // Not well-formed; the store would read the first value and the next save write the last.
        { "duplicate attribute", block (params ("<PARAM id=\"gain\" value=\"-7.0\" value=\"-1.0\"/>")) },
        // JUCE turns it into binary data, which reads as the number 0.
        { "base64 attribute", block (params ("<PARAM id=\"gain\" base64:value=\"AAAA\"/>")) },
        // The range clamps numbers into -24..0 dB but not NaN.
        { "gain of nan", block (params ("<PARAM id=\"gain\" value=\"nan\"/>")) },
        { "nan behind a valid gain", block (params ("<PARAM id=\"gain\" value=\"nan\"/>" + gainChild)) },
    };

    setGainDb (-7.0f);
    const auto before = save();
    const float gainBefore = gainDb();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (gainDb(), gainBefore);
        EXPECT_EQ (save(), before);
    }
}

TEST_F (CorruptState, ValidTextAroundTheGuardsStillRestores)
{
    // The guards look at markup and encoding only: multi-byte text, a leading
    // declaration with blanks before it, and "?" and "!" in values pass.
    struct Case { const char* name; std::string text; float gain; };
    const Case cases[] {
        { "multi-byte text", params ("<PARAM id=\"gain\" value=\"-5.0\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>"), -5.0f },
        { "blanks before the declaration", "  \n" + params ("<PARAM id=\"gain\" value=\"-6.0\"/>"), -6.0f },
        { "no declaration", "<HarkmereParameters><PARAM id=\"gain\" value=\"-8.0\" note=\"why? ok!\"/></HarkmereParameters>", -8.0f },
        { "nested content", params (repeated ("<a>", 100) + repeated ("</a>", 100) + "<PARAM id=\"gain\" value=\"-9.0\"/>"), -9.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setGainDb (-1.0f);
        const auto b = block (c.text);
        processor.setStateInformation (b.getData(), (int) b.getSize());
        EXPECT_NEAR (gainDb(), c.gain, 1.0e-4f);
    }
}

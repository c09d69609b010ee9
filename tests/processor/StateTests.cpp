#include "helpers/ProcessorFixture.h"
#include "helpers/StateBlock.h"

#include <cstring>

namespace
{
constexpr const char* defaultText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <HarkmereParameters><PARAM id=\"gain\" value=\"-12.0\"/></HarkmereParameters>";

juce::uint32 readLE32 (const juce::MemoryBlock& b, size_t offset)
{
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + offset;
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::String xmlText (const juce::MemoryBlock& b)
{
    return juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) readLE32 (b, 4));
}

std::string document (const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + root;
}
} // namespace

class SavedState : public ProcessorFixture
{
protected:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
};

TEST_F (SavedState, NewProcessorWritesTheExactDefaultBlock)
{
    const auto block = save();
    const auto length = std::strlen (defaultText);

    ASSERT_EQ (block.getSize(), length + 9);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    EXPECT_EQ (readLE32 (block, 4), length);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 8, defaultText, length), 0);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    EXPECT_EQ (save(), block) << "saving twice without a change must give identical blocks";
}

TEST_F (SavedState, WritesTheGainValueAsTheFrameworkFormatsDoubles)
{
    struct Case { float db; const char* text; };
    const Case cases[] {
        { 0.0f, "0.0" }, { -24.0f, "-24.0" }, { -0.5f, "-0.5" }, { -11.9f, "-11.89999961853027" }, { -3.0f, "-3.0" },
    };

    for (const auto& c : cases)
    {
        setGainDb (c.db);
        EXPECT_TRUE (xmlText (save()).contains (juce::String ("<PARAM id=\"gain\" value=\"") + c.text + "\"/>"))
            << c.db << ": " << xmlText (save());
    }
}

TEST_F (SavedState, RoundTripRestoresTheGainAndNothingOfTheQuiz)
{
    setGainDb (-3.7f);
    const auto block = save();
    setGainDb (-20.0f);

    processor.isPlaying.store (true);
    processor.waveformType.store (1);
    const double frequency = processor.currentFrequency.load();

    restore (block);
    EXPECT_NEAR (gainDb(), -3.7f, 1.0e-5f);
    EXPECT_TRUE (processor.isPlaying.load());
    EXPECT_EQ (processor.waveformType.load(), 1);
    EXPECT_EQ (processor.currentFrequency.load(), frequency);
    EXPECT_EQ (save(), block);
}

TEST_F (SavedState, MalformedBlocksAreIgnored)
{
    const auto valid = document ("<HarkmereParameters><PARAM id=\"gain\" value=\"-2.0\"/></HarkmereParameters>");
    auto wrongMagic = makeStateBlock (valid, {}, 0x21324357);

    struct Case { const char* name; juce::MemoryBlock block; };
    std::vector<Case> cases {
        { "empty", juce::MemoryBlock() },
        { "L = 0", makeStateBlock (valid, 0u) },
        { "L with its top bit set", makeStateBlock (valid, 0x80000010u) },
        { "wrong magic", wrongMagic },
        { "text starts with a zero byte", makeStateBlock (std::string ("\0", 1) + valid) },
        { "not well-formed", makeStateBlock (document ("<HarkmereParameters><PARAM id=\"gain\" value=\"-2.0\">")) },
        { "not XML", makeStateBlock ("gain=-2") },
        { "other root tag", makeStateBlock (document ("<OtherParameters><PARAM id=\"gain\" value=\"-2.0\"/></OtherParameters>")) },
        { "root tag with a prefix", makeStateBlock (document ("<x:HarkmereParameters><PARAM id=\"gain\" value=\"-2.0\"/></x:HarkmereParameters>")) },
    };

    // Every prefix of a valid block up to the header's end.
    const auto whole = makeStateBlock (valid);
    for (size_t size = 1; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock (whole.getData(), size) });

    setGainDb (-6.0f);
    const auto before = save();

    for (const auto& c : cases)
    {
        restore (c.block);
        EXPECT_EQ (save(), before) << c.name << " (" << c.block.getSize() << " bytes)";
        EXPECT_FLOAT_EQ (gainDb(), -6.0f) << c.name;
    }
}

TEST_F (SavedState, AcceptedBlocksSetTheGainByTheRangeRules)
{
    struct Case { const char* name; std::string root; float expectedDb; };
    const Case cases[] {
        { "plain", "<HarkmereParameters><PARAM id=\"gain\" value=\"-7.5\"/></HarkmereParameters>", -7.5f },
        { "above the range", "<HarkmereParameters><PARAM id=\"gain\" value=\"10\"/></HarkmereParameters>", 0.0f },
        { "below the range", "<HarkmereParameters><PARAM id=\"gain\" value=\"-30\"/></HarkmereParameters>", -24.0f },
        { "no value: the default", "<HarkmereParameters><PARAM id=\"gain\"/></HarkmereParameters>", -12.0f },
        { "a value that is no number reads as 0", "<HarkmereParameters><PARAM id=\"gain\" value=\"abc\"/></HarkmereParameters>", 0.0f },
        { "an empty value reads as 0", "<HarkmereParameters><PARAM id=\"gain\" value=\"\"/></HarkmereParameters>", 0.0f },
        { "no gain child: unchanged", "<HarkmereParameters><PARAM id=\"other\" value=\"-1\"/></HarkmereParameters>", -6.0f },
        { "last gain child wins", "<HarkmereParameters><PARAM id=\"gain\" value=\"-1\"/><PARAM id=\"gain\" value=\"-9\"/></HarkmereParameters>", -9.0f },
        { "any tag with id gain", "<HarkmereParameters><P id=\"gain\" value=\"-4\"/></HarkmereParameters>", -4.0f },
        { "no declaration", "", -5.0f },
    };

    for (const auto& c : cases)
    {
        setGainDb (-6.0f);
        const auto text = c.root.empty() ? std::string ("<HarkmereParameters><PARAM id=\"gain\" value=\"-5\"/></HarkmereParameters>")
                                         : document (c.root);
        restore (makeStateBlock (text));
        EXPECT_NEAR (gainDb(), c.expectedDb, 1.0e-5f) << c.name;
    }
}

TEST_F (SavedState, LengthBeyondTheBlockIsReadToItsEnd)
{
    const auto text = document ("<HarkmereParameters><PARAM id=\"gain\" value=\"-8\"/></HarkmereParameters>");
    restore (makeStateBlock (text, (juce::uint32) text.size() + 1000));
    EXPECT_NEAR (gainDb(), -8.0f, 1.0e-5f);
}

TEST_F (SavedState, RootTagDifferingInCaseIsKeptAsWritten)
{
    restore (makeStateBlock (document ("<harkmereparameters><PARAM id=\"gain\" value=\"-2.0\"/></harkmereparameters>")));
    EXPECT_NEAR (gainDb(), -2.0f, 1.0e-5f);
    EXPECT_EQ (xmlText (save()),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <harkmereparameters><PARAM id=\"gain\" value=\"-2.0\"/></harkmereparameters>");
}

TEST_F (SavedState, UnknownContentSurvivesTheNextSave)
{
    const auto text = document ("<HarkmereParameters note=\"x\"><PARAM id=\"gain\" value=\"-1.0\" extra=\"1\"/>"
                                "<PARAM id=\"future\" value=\"3\"/></HarkmereParameters>");
    restore (makeStateBlock (text));
    EXPECT_NEAR (gainDb(), -1.0f, 1.0e-5f);
    EXPECT_EQ (xmlText (save()).toStdString(), text);
}

TEST_F (SavedState, ABlockWithoutGainNeverMovesTheLevel)
{
    // Every value the parameter takes during the restore, as the host and the
    // audio thread would see it.
    struct Recorder final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } recorder;

    setGainDb (-6.0f);
    auto* gain = processor.parameters.getParameter ("gain");
    gain->addListener (&recorder);
    restore (makeStateBlock (document ("<HarkmereParameters><PARAM id=\"other\" value=\"-1\"/></HarkmereParameters>")));
    gain->removeListener (&recorder);

    EXPECT_TRUE (recorder.values.empty()) << recorder.values.size() << " changes, the first to " << recorder.values.front();
    EXPECT_FLOAT_EQ (gainDb(), -6.0f);
    EXPECT_EQ (xmlText (save()).toStdString(),
               document ("<HarkmereParameters><PARAM id=\"other\" value=\"-1\"/><PARAM id=\"gain\" value=\"-6.0\"/></HarkmereParameters>"));
}

#include "EditorHarness.h"
#include "RecordingContext.h"

#include <BinaryData.h>

#include <string>

namespace
{
using Kind = RecordingContext::Kind;
using Op = RecordingContext::Op;
using OpacityChange = RecordingContext::OpacityChange;
} // namespace

class EditorSurface : public EditorFixture {};

// The editor's own drawing only; the controls paint themselves.
TEST_F (EditorSurface, PaintsFillPictureTitleStripLogoAndTitleInThatOrder)
{
    RecordingContext context;
    {
        juce::Graphics g (context);
        window->get().paint (g);
    }

    const auto& ops = context.ops;
    ASSERT_GE (ops.size(), 5u);

    EXPECT_EQ (ops[0], (Op { Kind::fillAll, juce::Colour (0xff393939), {} }));
    // An image takes only the alpha of the fill it is drawn with.
    EXPECT_EQ (ops[1].kind, Kind::drawImage);
    EXPECT_EQ (ops[1].area, juce::Rectangle<float> (0, 0, 600, 500)) << "the picture, stretched over the whole editor";
    EXPECT_EQ (ops[1].colour.getAlpha(), juce::Colour().withAlpha (0.9f).getAlpha());
    EXPECT_EQ (ops[2], (Op { Kind::fillRect, juce::Colour (0x993d3d3d), { 0, 0, 600, 30 } }));

    // 0.9 for the picture alone: back to 1 before anything else is drawn.
    EXPECT_EQ (context.opacityChanges, (std::vector<OpacityChange> { { 1, 0.9f }, { 2, 1.0f } }));

    const auto firstGlyphs = std::find_if (ops.begin() + 3, ops.end(), [] (const Op& op) { return op.kind == Kind::glyphs; });
    const std::vector<Op> logo (ops.begin() + 3, firstGlyphs);
    const std::vector<Op> title (firstGlyphs, ops.end());

    // The logo's two shapes, in their own colours at full opacity, inside its square.
    const juce::Rectangle<float> logoArea { 5, 5, 20, 20 };
    ASSERT_EQ (logo.size(), 2u);
    const juce::Colour logoColours[] { juce::Colour (0xffdddddd), juce::Colour (0xff007ca5) };

    for (size_t i = 0; i < logo.size(); ++i)
    {
        SCOPED_TRACE ("logo shape " + std::to_string (i));
        EXPECT_EQ (logo[i].kind, Kind::fillPath);
        EXPECT_EQ (logo[i].colour, logoColours[i]);
        EXPECT_FALSE (logo[i].area.isEmpty());
        EXPECT_TRUE (logoArea.expanded (1.0e-3f).contains (logo[i].area)) << logo[i].area.toString();
    }

    ASSERT_FALSE (title.empty()) << "no title text";
    for (const auto& op : title)
    {
        EXPECT_EQ (op.kind, Kind::glyphs);
        EXPECT_EQ (op.colour, juce::Colours::white);
    }
}

TEST (EditorArtwork, BackgroundsDecodeAt600x500AndTheLogoParses)
{
    struct Picture { const char* name; const char* data; int size; };

    for (const auto& p : { Picture { "background1.png", BinaryData::background1_png, BinaryData::background1_pngSize },
                           Picture { "background2.png", BinaryData::background2_png, BinaryData::background2_pngSize },
                           Picture { "background3.png", BinaryData::background3_png, BinaryData::background3_pngSize } })
    {
        const auto image = juce::ImageFileFormat::loadFrom (p.data, (size_t) p.size);
        EXPECT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 600, 500)) << p.name;
    }

    const auto logo = juce::Drawable::createFromImageData (BinaryData::logo_svg, (size_t) BinaryData::logo_svgSize);
    ASSERT_NE (logo, nullptr);
    EXPECT_FALSE (logo->getDrawableBounds().isEmpty());
}

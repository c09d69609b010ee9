#include "EditorHarness.h"

#include <cstdlib>

namespace
{
juce::File renderDir()
{
    const auto* dir = std::getenv ("HARKMERE_RENDER_DIR");
    return dir != nullptr ? juce::File (dir) : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("harkmere-renders");
}

bool isGreen (juce::Colour c) { return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 10; }
bool isRed (juce::Colour c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; }
bool isGrey (juce::Colour c)
{
    return std::abs (c.getRed() - c.getGreen()) < 24 && std::abs (c.getGreen() - c.getBlue()) < 24;
}

// The neutral button colour itself, not merely some grey.
bool isNeutral (juce::Colour c)
{
    return std::abs (c.getRed() - neutralButtonColour.getRed()) <= 4 && std::abs (c.getGreen() - neutralButtonColour.getGreen()) <= 4
        && std::abs (c.getBlue() - neutralButtonColour.getBlue()) <= 4;
}

// Disabled answer buttons, the only ones sampled here, show at half alpha.
bool isHalfAlpha (juce::Colour c) { return std::abs (c.getAlpha() - 128) <= 2; }
} // namespace

class EditorRenders : public EditorFixture
{
protected:
    juce::Image render (const juce::String& name)
    {
        auto& editor = window->get();
        // At scale 1 an image pixel is an editor coordinate, which bodyOf and the fixed points in
        // the test rely on.
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        const auto dir = renderDir();
        dir.createDirectory();
        const auto file = dir.getChildFile (name + ".png");
        // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
        // first.
        file.deleteFile();

        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        return image;
    }

    // A point in a button's body, clear of its text and its rounded corner,
    // drawn over nothing: over the editor's pictures a translucent grey, or no
    // button at all, may pass for the colour wanted.
    static juce::Colour bodyOf (juce::Component& button)
    {
        return button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f).getPixelAt (12, 12);
    }

    static void expectBody (juce::TextButton& button, bool (*looksRight) (juce::Colour), const char* what)
    {
        const auto c = bodyOf (button);
        EXPECT_TRUE (looksRight (c) && isHalfAlpha (c)) << what << ", button " << button.getButtonText() << ": " << c.toDisplayString (true);
    }
};

TEST_F (EditorRenders, ReadyRightWrongAndAbout)
{
    const auto ready = render ("editor-ready");
    ASSERT_EQ (ready.getBounds(), juce::Rectangle<int> (0, 0, 600, 500));
    expectBody (*ui().answers[0], isNeutral, "ready: disabled answer buttons show the neutral grey");

    click (*ui().play);
    processor.currentFrequency.store (1000.0);
    click (*ui().answers[4]);
    render ("editor-right-answer");
    expectBody (*ui().answers[4], isGreen, "right: the pressed one");
    expectBody (*ui().answers[3], isNeutral, "right: the others");

    click (*ui().play);
    processor.currentFrequency.store (250.0);
    click (*ui().answers[0]);
    render ("editor-wrong-answer");
    expectBody (*ui().answers[0], isRed, "wrong: the pressed one");
    expectBody (*ui().answers[2], isGreen, "wrong: the right one");

    window->click ({ 10, 10 });
    ASSERT_TRUE (ui().about->isVisible());
    const auto about = render ("editor-about");

    // The backdrop dims the picture to a grey; the credits box is near white.
    const auto backdrop = about.getPixelAt (300, 40);
    EXPECT_TRUE (isGrey (backdrop)) << backdrop.toString();
    EXPECT_GT (about.getPixelAt (300, 90).getBrightness(), 0.8f);
    EXPECT_LT (backdrop.getBrightness(), 0.5f);
}

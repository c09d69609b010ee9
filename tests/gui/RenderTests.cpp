/*
 * Draws the editor into an image in several states, writes each picture out as a PNG and checks
 * single pixels of it. Colours are judged by which channel leads and by how much, not by exact
 * values.
 */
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
// Neighbouring channels may differ by up to 23, so red and blue can be 46 apart. Brightness plays
// no part: black and white pass too.
bool isGrey (juce::Colour c)
{
    return std::abs (c.getRed() - c.getGreen()) < 24 && std::abs (c.getGreen() - c.getBlue()) < 24;
}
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

    // A point in a button's body, clear of its text and its rounded corner.
    juce::Colour bodyOf (const juce::Image& image, juce::Component& button) const
    {
        const auto at = button.getBounds().getTopLeft() + juce::Point<int> { 12, 12 };
        return image.getPixelAt (at.x, at.y);
    }
};

TEST_F (EditorRenders, ReadyRightWrongAndAbout)
{
    const auto ready = render ("editor-ready");
    ASSERT_EQ (ready.getBounds(), juce::Rectangle<int> (0, 0, 600, 500));
    EXPECT_TRUE (isGrey (bodyOf (ready, *ui().answers[0]))) << "disabled answer buttons show the neutral grey";

    click (*ui().play);
    // Stored after the Play click and before the answer, so the test decides which button is
    // right: answers[4] for 1000 Hz here, answers[2] for 250 Hz below.
    processor.currentFrequency.store (1000.0);
    click (*ui().answers[4]);
    const auto right = render ("editor-right-answer");
    EXPECT_TRUE (isGreen (bodyOf (right, *ui().answers[4]))) << bodyOf (right, *ui().answers[4]).toString();
    EXPECT_TRUE (isGrey (bodyOf (right, *ui().answers[3])));

    click (*ui().play);
    processor.currentFrequency.store (250.0);
    click (*ui().answers[0]);
    const auto wrong = render ("editor-wrong-answer");
    // A wrong answer colours two buttons: the one clicked turns red and the right one green.
    EXPECT_TRUE (isRed (bodyOf (wrong, *ui().answers[0]))) << bodyOf (wrong, *ui().answers[0]).toString();
    EXPECT_TRUE (isGreen (bodyOf (wrong, *ui().answers[2]))) << bodyOf (wrong, *ui().answers[2]).toString();

    window->click ({ 10, 10 });
    ASSERT_TRUE (ui().about->isVisible());
    const auto about = render ("editor-about");

    // The backdrop dims the picture to a grey; the credits box is near white.
    const auto backdrop = about.getPixelAt (300, 40);
    EXPECT_TRUE (isGrey (backdrop)) << backdrop.toString();
    EXPECT_GT (about.getPixelAt (300, 90).getBrightness(), 0.8f);
    EXPECT_LT (backdrop.getBrightness(), 0.5f);
}

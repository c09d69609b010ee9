#include "BrowserStandIn.h"
#include "EditorHarness.h"
#include "RecordingContext.h"

namespace
{
// The panel's children, bottom to top: backdrop, credits box, dismiss area, link.
struct AboutParts
{
    juce::Component* backdrop;
    juce::Component* box;
    juce::Component* dismissArea;
    juce::Label* link;

    // Looks the parts up by z-order, so a child added or moved in the panel shifts them. link is
    // null if the fourth child is not a Label.
    explicit AboutParts (Gui::About& about)
        : backdrop (about.getChildComponent (0)),
          box (about.getChildComponent (1)),
          dismissArea (about.getChildComponent (2)),
          link (dynamic_cast<juce::Label*> (about.getChildComponent (3)))
    {
    }

    std::vector<juce::Label*> credits() const
    {
        // Keeps the box's child order, which the tests index by; a child that is not a Label would
        // come out as null.
        std::vector<juce::Label*> labels;
        for (auto* c : box->getChildren())
            labels.push_back (dynamic_cast<juce::Label*> (c));
        return labels;
    }
};

const juce::String siteURL = "https://" HARKMERE_WEBSITE;
// The link spans y 480 to 509, but a 500 pixel high editor ends at 499, so 485 is inside both.
const juce::Point<int> onLink { 300, 485 };
const juce::Point<int> onLogo { 10, 10 };
} // namespace

class AboutPanel : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        BrowserStandIn::clear();
    }

    Gui::About& about() { return *ui().about; }

    void show()
    {
        // The click presses and releases without running the message loop, so no paint sees the
        // button down. A failed assertion leaves only this helper, not the calling test.
        window->click (onLogo);
        ASSERT_TRUE (about().isVisible());
    }

    // The panel notices a held press when it is next painted, which its timer
    // asks for every 83 ms.
    bool hidesWithin (int ms)
    {
        return pumpUntil ([this] { return ! about().isVisible(); }, ms);
    }
};

//==============================================================================
TEST_F (AboutPanel, OpensOnAPressInsideTheLogoRectangleOnly)
{
    struct Case { juce::Point<int> at; bool opens; };

    // The cases sit on the edges: 5 and 24 open it, 4 and 25 do not, which fits a 20 pixel square
    // with its corner at (5, 5).
    for (const auto c : { Case { { 5, 5 }, true }, Case { { 24, 24 }, true }, Case { { 25, 10 }, false },
                          Case { { 10, 25 }, false }, Case { { 4, 10 }, false } })
    {
        SCOPED_TRACE (c.at.toString());
        closeEditor();
        openEditor();

        window->click (c.at);
        EXPECT_EQ (about().isVisible(), c.opens);

        if (c.opens)
        {
            EXPECT_EQ (window->get().getChildren().getLast(), &about()) << "brought in front of every control";
        }
    }
}

TEST_F (AboutPanel, AHeldPressAnywhereButOnTheLinkHidesIt)
{
    struct Case { const char* where; juce::Point<int> at; juce::ModifierKeys button; };

    const Case cases[] {
        { "backdrop above the box", { 300, 40 }, juce::ModifierKeys::leftButtonModifier },
        { "credits box", { 300, 200 }, juce::ModifierKeys::leftButtonModifier },
        { "over the Play button", window->centreOf (*ui().play), juce::ModifierKeys::leftButtonModifier },
        { "the logo's place", onLogo, juce::ModifierKeys::leftButtonModifier },
        { "right button", { 300, 200 }, juce::ModifierKeys::rightButtonModifier },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        show();

        // Held while the loop runs, so that a paint finds the button down; the release waits until
        // afterwards and leaves the mouse up for the next show().
        window->press (c.at, c.button);
        EXPECT_TRUE (hidesWithin (1000));
        window->release (c.at);
    }

    // None of those presses reached the Play button beneath the panel.
    EXPECT_FALSE (processor.isPlaying.load());
    EXPECT_TRUE (ui().play->isEnabled());
}

TEST_F (AboutPanel, StaysShownAfterAPressReleasedBeforeTheNextPaint)
{
    show();
    window->click ({ 300, 200 });
    // Long enough for three timer ticks at 83 ms, none of which finds a button down.
    pumpFor (300);
    EXPECT_TRUE (about().isVisible());
}

TEST_F (AboutPanel, TheLogoPressThatOpensItDoesNotCloseIt)
{
    window->press (onLogo);
    ASSERT_TRUE (about().isVisible());

    // Several paints happen with the button still held from the opening press, and none may hide
    // the panel.
    EXPECT_FALSE (hidesWithin (300)) << "that press belongs to the editor, not to the panel";
    window->release (onLogo);
    pumpFor (200);
    EXPECT_TRUE (about().isVisible());
}

TEST_F (AboutPanel, APressOnTheLinkOpensTheSiteAndLeavesThePanelShown)
{
    show();
    window->press (onLink);
    // Under 300 ms: JUCE takes a longer press for a drag.
    EXPECT_FALSE (hidesWithin (200)) << "the panel was painted with the press held and stayed";
    window->releaseAfter (onLink, 200);

    const auto opened = BrowserStandIn::waitForOpenings (1);
    EXPECT_EQ (opened, juce::StringArray { siteURL });
    EXPECT_TRUE (about().isVisible());
}

TEST_F (AboutPanel, OpensTheSiteAtMostOncePer300ms)
{
    show();
    window->click (onLink);
    window->click (onLink);
    // The second click falls inside the interval and is ignored; sleeping past 300 ms lets the
    // third one through, which makes two.
    juce::Thread::sleep (350);
    window->click (onLink);

    EXPECT_EQ (BrowserStandIn::waitForOpenings (2), (juce::StringArray { siteURL, siteURL }));
}

TEST_F (AboutPanel, ADragOnTheLinkOpensNothingButAnyButtonsClickDoes)
{
    show();
    window->press (onLink);
    // 40 pixels to the right is still on the link, so it is the drag that cancels the click, not
    // leaving the label.
    window->dragTo (onLink + juce::Point<int> { 40, 0 });
    window->release (onLink + juce::Point<int> { 40, 0 });
    // A zero timeout still waits 200 ms before the log is read, so a late opening would be seen.
    EXPECT_TRUE (BrowserStandIn::waitForOpenings (0, 0).isEmpty());

    window->click (onLink, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (BrowserStandIn::waitForOpenings (1).size(), 1);
}

TEST_F (AboutPanel, UnderlinesTheLinkWhileThePointerIsOnIt)
{
    show();
    const AboutParts parts { about() };

    // The message loop is not run in this test, so the font has to change within the mouse event
    // itself.
    window->move ({ 300, 40 });
    EXPECT_FALSE (parts.link->getFont().isUnderlined());
    window->move (onLink);
    EXPECT_TRUE (parts.link->getFont().isUnderlined());
    window->move ({ 300, 200 });
    EXPECT_FALSE (parts.link->getFont().isUnderlined());
}

TEST_F (AboutPanel, FillsTheCreditsAtItsFirstPaint)
{
    const AboutParts parts { about() };
    const auto labels = parts.credits();
    ASSERT_EQ (labels.size(), 9u);

    for (auto* l : labels)
        EXPECT_TRUE (l->getText().isEmpty()) << "nothing is shown before the panel first is";

    show();
    ASSERT_TRUE (pumpUntil ([&] { return labels[0]->getText().isNotEmpty(); }, 1000));

    struct Row { int y, h; float fontHeight; bool bold; const char* text; };
    // In the box's child order, with y measured from the box's top: at 600 x 500 the box starts at
    // 83, so the first row lies at 123 in the panel.
    const Row rows[] {
        { 40, 30, 16, false, "Version 1.0.0" },
        { 100, 30, 16, true, "Production" },
        { 120, 30, 16, false, "Velloran Audio" },
        { 150, 30, 16, true, "Design & DSP" },
        { 170, 30, 16, false, "Velloran Audio design team" },
        { 190, 30, 16, false, "Velloran Audio DSP team" },
        { 240, 30, 16, true, "Harkmere" },
        { 260, 30, 16, false, "Velloran Audio 2026" },
        { 285, 25, 12, false, "Logo and background images generated procedurally by the project's own artwork script." },
    };

    for (size_t i = 0; i < 9; ++i)
    {
        const auto& r = rows[i];
        auto* l = labels[i];
        SCOPED_TRACE (r.text);
        EXPECT_EQ (l->getText(), r.text);
        EXPECT_EQ (l->getBounds(), juce::Rectangle<int> (10, r.y, 580, r.h));
        EXPECT_EQ (l->getFont().getHeight(), r.fontHeight);
        EXPECT_EQ (l->getFont().isBold(), r.bold);
        EXPECT_EQ (l->findColour (juce::Label::textColourId), juce::Colours::darkgrey);
        EXPECT_EQ (l->getJustificationType(), juce::Justification::centred);
    }

    EXPECT_EQ (parts.link->getText(), HARKMERE_WEBSITE);
}

TEST (AboutLayout, PlacesItsPartsForTheEditorsSize)
{
    struct Case { int w, h; juce::Rectangle<int> box, link; int labelWidth; };

    // One pixel less height moves the box from 83 to 82, while the link stays at 480. Labels lose
    // 10 pixels on each side but stop at zero: a width of 15 gives 0, not -5.
    for (const auto c : { Case { 600, 500, { 0, 83, 600, 333 }, { 10, 480, 580, 30 }, 580 },
                          Case { 600, 499, { 0, 82, 600, 332 }, { 10, 480, 580, 30 }, 580 },
                          Case { 15, 500, { 0, 83, 15, 333 }, { 10, 480, 0, 30 }, 0 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        Gui::About about;
        about.setSize (c.w, c.h);
        const AboutParts parts { about };

        EXPECT_EQ (parts.backdrop->getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (parts.dismissArea->getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (parts.box->getBounds(), c.box);
        EXPECT_EQ (parts.link->getBounds(), c.link);
        for (auto* l : parts.credits())
            EXPECT_EQ (l->getWidth(), c.labelWidth);
    }
}

TEST (AboutPaint, DimsAtAFixedOpacityWhateverTheContextHeld)
{
    Gui::About about;
    about.setSize (600, 500);
    const AboutParts parts { about };

    struct Case { juce::Component* part; RecordingContext::Kind kind; juce::Colour colour; };

    for (const auto c : { Case { parts.backdrop, RecordingContext::Kind::fillAll, juce::Colour (0xcc555555) },
                          Case { parts.box, RecordingContext::Kind::fillPath, juce::Colour (0xccf5f5f5) } })
    {
        RecordingContext context;
        juce::Graphics g (context);
        // Leaves a foreign colour and opacity in the context, so paint passes only if it depends
        // on neither. The expected alpha 0xcc is 0.8.
        g.setColour (juce::Colours::red);
        g.setOpacity (0.3f);
        c.part->paint (g);

        ASSERT_EQ (context.ops.size(), 1u);
        EXPECT_EQ (context.ops[0].kind, c.kind);
        EXPECT_EQ (context.ops[0].colour, c.colour);
        if (c.kind == RecordingContext::Kind::fillPath)
        {
            EXPECT_EQ (context.ops[0].area, c.part->getLocalBounds().toFloat());
        }
    }
}

TEST (AboutLink, OpensByTheUnsignedDifferenceOfTheMillisecondCounter)
{
    struct Case { const char* what; std::vector<juce::uint32> clicks; int openings; };

    // A click opens the site when now minus the last opening, in unsigned 32 bits, exceeds 300; a
    // new panel counts from 0. Across the wrap, 0x2c - 0xffffff00 is 300 and 0x2d gives 301. In
    // the 1000, 1200, 1301 case the last click is measured from 1000, not from the ignored 1200.
    const Case cases[] {
        { "first click, counter above 300", { 301 }, 1 },
        { "first click, counter at 300", { 300 }, 0 },
        { "exactly 300 ms later", { 1000, 1300 }, 1 },
        { "301 ms later", { 1000, 1301 }, 2 },
        { "an ignored click does not extend the interval", { 1000, 1200, 1301 }, 2 },
        { "300 ms across the wrap-around", { 0xffffff00u, 0x2cu }, 1 },
        { "301 ms across the wrap-around", { 0xffffff00u, 0x2du }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrowserStandIn::clear();
        Gui::About about;

        for (auto now : c.clicks)
            about.handleLinkClick (now);

        const auto opened = BrowserStandIn::waitForOpenings (c.openings);
        EXPECT_EQ (opened.size(), c.openings);
        for (const auto& url : opened)
            EXPECT_EQ (url, siteURL);
    }
}

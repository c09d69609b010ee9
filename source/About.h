#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Dims everything behind the About panel.
class AboutBackGround final : public juce::Component
{
public:
    AboutBackGround() = default;
    ~AboutBackGround() override = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutBackGround)
};

// The translucent box with the version and the credits.
class ManufacturerDescription final : public juce::Component
{
public:
    ManufacturerDescription();
    ~ManufacturerDescription() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label versionLabel, productionTitle, productionCredit, designTitle, designCredit1, designCredit2,
        productTitle, vendorYearLabel, imageCreditLabel;

    // In declaration order, which is also the order of the rows.
    std::array<juce::Label*, 9> rows() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManufacturerDescription)
};

namespace Gui
{
// The About overlay: credits, version and the maker's web link. It hides itself
// on any press outside the link, which it notices by polling from paint.
class About final : public juce::Component,
                    private juce::Timer
{
public:
    About();
    ~About() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // What a click on the link does, given the millisecond counter at the click:
    // mouseUp passes juce::Time::getMillisecondCounter(), tests their own readings.
    void handleLinkClick (juce::uint32 nowMs);

private:
    void timerCallback() override;
    void underlineLink (const juce::MouseEvent&, bool underlined);

    AboutBackGround aboutBackground;
    ManufacturerDescription manufacturerDescription;
    juce::Component dismissArea;
    juce::Label linkLabel;
    juce::URL websiteURL;
    juce::uint32 lastLinkClickMs = 0;
    const int linkClickIntervalMs = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace Gui

#include "About.h"

namespace
{
struct Row
{
    int y;
    int height;
    float fontHeight;
    bool bold;
};

// versionLabel to imageCreditLabel. The rows overlap on purpose: the labels are
// transparent and their text is centred in a 30 px box.
constexpr std::array<Row, 9> rowLayout { {
    { 40, 30, 16.0f, false },
    { 100, 30, 16.0f, true },
    { 120, 30, 16.0f, false },
    { 150, 30, 16.0f, true },
    { 170, 30, 16.0f, false },
    { 190, 30, 16.0f, false },
    { 240, 30, 16.0f, true },
    { 260, 30, 16.0f, false },
    { 285, 25, 12.0f, false },
} };

std::array<juce::String, 9> rowTexts()
{
    const juce::String vendor { JucePlugin_Manufacturer };

    return { "Version " + juce::String (JucePlugin_VersionString),
             "Production",
             vendor,
             "Design & DSP",
             vendor + " design team",
             vendor + " DSP team",
             JucePlugin_Name,
             vendor + " 2026",
             "Logo and background images generated procedurally by the project's own artwork script." };
}

constexpr float dimmedOpacity = 0.8f;
constexpr int repaintIntervalMs = 83;
} // namespace

//==============================================================================
void AboutBackGround::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::darkgrey);
    g.setOpacity (dimmedOpacity);
    g.fillAll();
}

//==============================================================================
ManufacturerDescription::ManufacturerDescription()
{
    for (auto* label : rows())
        addAndMakeVisible (*label);
}

std::array<juce::Label*, 9> ManufacturerDescription::rows() noexcept
{
    return { &versionLabel, &productionTitle, &productionCredit, &designTitle, &designCredit1,
             &designCredit2, &productTitle, &vendorYearLabel, &imageCreditLabel };
}

void ManufacturerDescription::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::whitesmoke);
    g.setOpacity (dimmedOpacity);

    juce::Path box;
    box.addRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    g.fillPath (box);

    // The labels are filled here rather than in the constructor. Every setter
    // is a no-op when the value is unchanged, so the paints after the first,
    // which come at the panel's timer rate, request no repaint.
    const auto labels = rows();
    const auto texts = rowTexts();

    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto& label = *labels[i];
        label.setFont (juce::FontOptions (rowLayout[i].fontHeight, rowLayout[i].bold ? juce::Font::bold : juce::Font::plain));
        label.setText (texts[i], juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colours::darkgrey);
        label.setJustificationType (juce::Justification::centred);
    }
}

void ManufacturerDescription::resized()
{
    const auto labels = rows();
    const auto width = juce::jmax (0, getWidth() - 20);

    for (size_t i = 0; i < labels.size(); ++i)
        labels[i]->setBounds (10, rowLayout[i].y, width, rowLayout[i].height);
}

//==============================================================================
namespace Gui
{
About::About()
    : websiteURL ("https://" HARKMERE_WEBSITE)
{
    startTimer (repaintIntervalMs);

    addAndMakeVisible (aboutBackground);
    addAndMakeVisible (manufacturerDescription);
    addAndMakeVisible (dismissArea);
    addAndMakeVisible (linkLabel);

    linkLabel.setFont (juce::FontOptions (16.0f, juce::Font::plain));
    linkLabel.setText (HARKMERE_WEBSITE, juce::dontSendNotification);
    linkLabel.setColour (juce::Label::textColourId, juce::Colours::darkgrey);
    linkLabel.setJustificationType (juce::Justification::centred);

    linkLabel.addMouseListener (this, false);
}

About::~About() = default;

void About::timerCallback()
{
    repaint();
}

void About::paint (juce::Graphics&)
{
    // A press anywhere but on the link lands on dismissArea; seeing it held here
    // is what closes the panel.
    if (dismissArea.isMouseButtonDown() && isVisible())
        setVisible (false);
}

void About::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    aboutBackground.setBounds (0, 0, w, h);
    manufacturerDescription.setBounds (0, (int) (h / 2 - (h / 1.5) / 2), w, (int) (h / 1.5));
    dismissArea.setBounds (0, 0, w, h);
    // A fixed y: at the editor's height the label's lower 10 px fall outside.
    linkLabel.setBounds (10, 480, juce::jmax (0, w - 20), 30);
}

void About::mouseEnter (const juce::MouseEvent& e)
{
    underlineLink (e, true);
}

void About::mouseExit (const juce::MouseEvent& e)
{
    underlineLink (e, false);
}

void About::underlineLink (const juce::MouseEvent& e, bool underlined)
{
    if (e.eventComponent != &linkLabel)
        return;

    auto font = linkLabel.getFont();
    font.setUnderline (underlined);
    linkLabel.setFont (font);
}

void About::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != &linkLabel || e.mouseWasDraggedSinceMouseDown())
        return;

    handleLinkClick (juce::Time::getMillisecondCounter());
}

void About::handleLinkClick (juce::uint32 nowMs)
{
    // Unsigned arithmetic, so the difference stays right when the counter wraps.
    if (nowMs - lastLinkClickMs > (juce::uint32) linkClickIntervalMs)
    {
        websiteURL.launchInDefaultBrowser();
        lastLinkClickMs = nowMs;
    }
}
} // namespace Gui

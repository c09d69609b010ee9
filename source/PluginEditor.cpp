/*
 * Runs an ear-training quiz: Play sounds a hidden tone, the user names its frequency on one of
 * nine buttons, and the answer is coloured and added to a streak. The constructor wires the
 * controls to buttonClicked, which tells them apart by address, and its final setSize brings on
 * the first layout. From then on buttonClicked drives each round, passing its decisions to the
 * audio thread through the processor's atomics. Gain takes another path, a parameter attachment,
 * and painting reads only the images and the logo.
 */
#include "PluginEditor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr int editorWidth = 600;
constexpr int editorHeight = 500;

// Where the logo is drawn; a press on it opens the About panel.
const juce::Rectangle<int> logoArea { 5, 5, 20, 20 };

const juce::Colour editorFillColour { 0xff393939 };
// The window's grey again at alpha 0x33 of 0xff, a fifth opaque, so the background shows through
// the gain read-out.
const juce::Colour sliderTextBoxColour { 0x33393939 };

juce::Image loadImage (const char* data, int size)
{
    // The cache goes by the address of the embedded data, so a window opened again soon can share
    // the decoded picture. Data that cannot be decoded gives an invalid image, which paint()
    // skips.
    return juce::ImageCache::getFromMemory (data, size);
}

// The first table entry within 0.1 Hz of f, or -1 (also for NaN).
int indexOfFrequency (double f)
{
    // Neighbouring entries are at least 60 Hz apart, so the tolerance can match one at most:
    // 250.05 gives index 2, while 251 gives -1.
    const auto& table = HarkmereAudioProcessor::availableFrequencies;

    for (size_t j = 0; j < table.size(); ++j)
        if (std::abs (f - table[j]) < 0.1)
            return (int) j;

    return -1;
}
} // namespace

HarkmereAudioProcessorEditor::HarkmereAudioProcessorEditor (HarkmereAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      backgroundImages { loadImage (BinaryData::background1_png, BinaryData::background1_pngSize),
                         loadImage (BinaryData::background2_png, BinaryData::background2_pngSize),
                         loadImage (BinaryData::background3_png, BinaryData::background3_pngSize) }
{
    // Null if the SVG cannot be read; paint() then leaves the logo out, but its area still reacts
    // to a press.
    logo = juce::Drawable::createFromImageData (BinaryData::logo_svg, (size_t) BinaryData::logo_svgSize);

    juce::Random backgroundChoice;
    // nextInt (3) gives 0, 1 or 2. The pointer stays good because the array is a member of fixed
    // size and the editor cannot be copied.
    currentBackground = &backgroundImages[(size_t) backgroundChoice.nextInt ((int) backgroundImages.size())];

    // First child, so every control lies above it until a click on the logo brings it to the front.
    addChildComponent (aboutPanel);

    playButton.setButtonText ("Play");
    playButton.setLookAndFeel (&playButtonLookAndFeel);
    playButton.addListener (this);
    addAndMakeVisible (playButton);

    stopButton.setButtonText ("Stop");
    stopButton.setLookAndFeel (&stopButtonLookAndFeel);
    stopButton.addListener (this);
    addAndMakeVisible (stopButton);
    stopButton.setEnabled (false);

    waveformButton.setButtonText ("Waveform: Sine");
    waveformButton.setLookAndFeel (&waveformButtonLookAndFeel);
    waveformButton.addListener (this);
    addAndMakeVisible (waveformButton);

    gainLabel.setText ("Output", juce::dontSendNotification);
    gainLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    gainLabel.setJustificationType (juce::Justification::centred);
    gainLabel.attachToComponent (&gainSlider, false);
    addAndMakeVisible (gainLabel);

    gainSlider.setSliderStyle (juce::Slider::LinearVertical);
    gainSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    gainSlider.setTextValueSuffix (" dB");
    gainSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    gainSlider.setColour (juce::Slider::textBoxBackgroundColourId, sliderTextBoxColour);
    gainSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    gainSlider.setLookAndFeel (&verticalSliderLookAndFeel);
    addAndMakeVisible (gainSlider);

    // Gives the slider the parameter's range and present value, so a new window shows the level in
    // use. The attachment is declared after the slider and so is destroyed first, while it can
    // still unhook itself from it.
    gainAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameters, "gain", gainSlider);

    for (size_t i = 0; i < frequencyButtons.size(); ++i)
    {
        auto& button = frequencyButtons[i];
        button.setButtonText (juce::String (HarkmereAudioProcessor::availableFrequencies[i]));
        button.setLookAndFeel (&frequencyButtonLookAndFeel);
        button.addListener (this);
        // No guess before a tone has been started: Play is what enables these.
        button.setEnabled (false);
        addAndMakeVisible (button);
    }

    streakLabel.setText ("Streak: 0", juce::dontSendNotification);
    streakLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    streakLabel.setJustificationType (juce::Justification::centredLeft);
    streakLabel.setFont (juce::FontOptions (14.0f, juce::Font::plain));
    addAndMakeVisible (streakLabel);

    // Calls resized() at once, so it comes after the gain label is attached; attaching later would
    // move the label away from the place resized() gives it.
    setSize (editorWidth, editorHeight);
}

HarkmereAudioProcessorEditor::~HarkmereAudioProcessorEditor()
{
    // The styles are members too: no control may still point at one when it goes.
    playButton.setLookAndFeel (nullptr);
    stopButton.setLookAndFeel (nullptr);
    waveformButton.setLookAndFeel (nullptr);
    gainSlider.setLookAndFeel (nullptr);

    for (auto& button : frequencyButtons)
        button.setLookAndFeel (nullptr);
}

//==============================================================================
void HarkmereAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &playButton)
    {
        // Wipes the green and red of the last answer, which stay on show until a new round starts.
        for (auto& b : frequencyButtons)
        {
            b.setColour (juce::TextButton::buttonColourId, neutralButtonColour);
            b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            b.repaint();
        }

        for (auto& b : frequencyButtons)
            b.setEnabled (true);

        // The request goes first: the audio thread takes it before it reads the
        // flag, so the tone always starts at phase 0.
        processorRef.restartRequested.store (true, std::memory_order_relaxed);
        processorRef.isPlaying.store (true);

        playButton.setEnabled (false);
        stopButton.setEnabled (true);
        return;
    }

    if (button == &stopButton)
    {
        // Stop only silences the tone. The hidden frequency and the answer buttons are left alone,
        // so the user can still answer, or press Play to hear the same tone again.
        processorRef.isPlaying.store (false);
        playButton.setEnabled (true);
        stopButton.setEnabled (false);
        return;
    }

    if (button == &waveformButton)
    {
        // Decided by the processor's value, which may differ from the text in a
        // window opened while the synthesized tone was selected.
        if (processorRef.waveformType.load() != 0)
        {
            // The audio thread picks this up at its next block, so the waveform can change while a
            // tone plays without touching the round.
            processorRef.waveformType.store (0);
            waveformButton.setButtonText ("Waveform: Sine");
        }
        else
        {
            processorRef.waveformType.store (1);
            waveformButton.setButtonText ("Waveform: Synthesized");
        }
        return;
    }

    for (size_t i = 0; i < frequencyButtons.size(); ++i)
    {
        if (button != &frequencyButtons[i])
            continue;

        // Read before pickNewFrequency() below overwrites it; afterwards the guess would be judged
        // against the next round's tone.
        const int right = indexOfFrequency (processorRef.currentFrequency.load());
        auto& pressed = frequencyButtons[i];

        if (right == (int) i)
        {
            pressed.setColour (juce::TextButton::buttonColourId, juce::Colours::green);
            pressed.repaint();
            ++streak;
            streakLabel.setText ("Streak: " + juce::String (streak), juce::dontSendNotification);
        }
        else
        {
            pressed.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
            pressed.repaint();

            if (right >= 0)
            {
                // With 1000 Hz hidden (index 4) and 250 Hz pressed (index 2), button 2 turns red,
                // button 4 green, and the streak drops to 0.
                frequencyButtons[(size_t) right].setColour (juce::TextButton::buttonColourId, juce::Colours::green);
                frequencyButtons[(size_t) right].repaint();
            }

            streak = 0;
            streakLabel.setText ("Streak: 0", juce::dontSendNotification);
        }

        // One guess per round: a second press could raise the streak again or give away the new
        // frequency.
        for (auto& b : frequencyButtons)
            b.setEnabled (false);

        // The next tone is drawn here rather than on Play, which is why Play after Stop repeats a
        // tone. Draws are independent, so the same frequency can come up twice running.
        processorRef.pickNewFrequency();
        processorRef.isPlaying.store (false);

        playButton.setEnabled (true);
        stopButton.setEnabled (false);
        return;
    }
}

//==============================================================================
void HarkmereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (editorFillColour);

    if (currentBackground != nullptr && currentBackground->isValid())
    {
        // Lets a tenth of the grey fill show through the picture.
        g.setOpacity (0.9f);
        g.drawImage (*currentBackground, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    g.setOpacity (1.0f);

    const juce::Rectangle<int> titleStrip { 0, 0, getWidth(), juce::jmin (30, getHeight()) };
    g.setColour (neutralButtonColour.withAlpha ((juce::uint8) 0x99));
    g.fillRect (titleStrip);

    // Drawn after the strip, which covers the same corner and would otherwise tint it.
    if (logo != nullptr)
        logo->drawWithin (g, logoArea.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::FontOptions (15.0f));
    g.drawFittedText (JucePlugin_Name, titleStrip, juce::Justification::centred, 1);
}

void HarkmereAudioProcessorEditor::resized()
{
    // Sized even while hidden, so that mouseDown() only has to show it.
    aboutPanel.setBounds (getLocalBounds());

    auto area = getLocalBounds().reduced (20);
    area.removeFromTop (30); // the title strip is painted over the top margin and this band

    streakLabel.setBounds (area.removeFromTop (25).reduced (5, 0));

    auto bottomRow = area.removeFromBottom (50);
    // The widths are taken from what is left, so no pixel is lost to rounding: 560 splits into
    // 186, 187 and 187.
    const auto playWidth = bottomRow.getWidth() / 3;
    const auto stopWidth = (bottomRow.getWidth() - playWidth) / 2;
    playButton.setBounds (bottomRow.removeFromLeft (playWidth).reduced (5));
    stopButton.setBounds (bottomRow.removeFromLeft (stopWidth).reduced (5));
    waveformButton.setBounds (bottomRow.reduced (5));

    gainSlider.setBounds (area.removeFromRight (100).reduced (10));
    // After the slider: replaces the bounds that the label's attachment gives it.
    gainLabel.setBounds (gainSlider.getX(), gainSlider.getY() - 20, gainSlider.getWidth(), 20);

    area.removeFromRight (20);
    // At 600 x 500 the grid area is 440 x 355 from (20, 75), giving cells of 146 x 118; the
    // division drops the odd pixels at the right and bottom.
    const auto cellWidth = area.getWidth() / 3;
    const auto cellHeight = area.getHeight() / 3;

    for (int k = 0; k < (int) frequencyButtons.size(); ++k)
    {
        // Fills row by row: k = 5 is row 1, column 2, so its button starts at (317, 198) and
        // measures 136 x 108.
        const auto row = k / 3, column = k % 3;
        frequencyButtons[(size_t) k].setBounds (area.getX() + column * cellWidth + 5,
                                                area.getY() + row * cellHeight + 5,
                                                cellWidth - 10,
                                                cellHeight - 10);
    }
}

void HarkmereAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Presses on a child never get here; the panel, once shown, covers the logo.
    if (logoArea.contains (e.getPosition()) && ! aboutPanel.isVisible())
    {
        aboutPanel.setVisible (true);
        // Needed because the panel was added beneath the controls; false leaves the keyboard focus
        // where it is.
        aboutPanel.toFront (false);
    }
}

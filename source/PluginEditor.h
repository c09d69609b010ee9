#pragma once

#include "About.h"
#include "FrequencyButtonLookAndFeel.h"
#include "PlayButtonLookAndFeel.h"
#include "PluginProcessor.h"
#include "StopButtonLookAndFeel.h"
#include "VerticalSliderLookAndFeel.h"
#include "WaveformButtonLookAndFeel.h"

#include <array>
#include <memory>

// The quiz window. Its quiz state is the enablement of its buttons plus the
// processor's playing flag; everything that must outlive the window lives in
// the processor.
class HarkmereAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                           private juce::Button::Listener
{
public:
    explicit HarkmereAudioProcessorEditor (HarkmereAudioProcessor&);
    ~HarkmereAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    HarkmereAudioProcessor& processorRef;

    // Declared before every control, so they outlive all of them.
    VerticalSliderLookAndFeel verticalSliderLookAndFeel;
    PlayButtonLookAndFeel playButtonLookAndFeel;
    StopButtonLookAndFeel stopButtonLookAndFeel;
    WaveformButtonLookAndFeel waveformButtonLookAndFeel;
    FrequencyButtonLookAndFeel frequencyButtonLookAndFeel;

    juce::TextButton playButton, stopButton, waveformButton;
    juce::Slider gainSlider;
    juce::Label gainLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;

    // Index i answers HarkmereAudioProcessor::availableFrequencies[i].
    std::array<juce::TextButton, 9> frequencyButtons;

    int streak = 0;
    juce::Label streakLabel;

    std::array<juce::Image, 3> backgroundImages;
    juce::Image* currentBackground = nullptr;
    std::unique_ptr<juce::Drawable> logo;

    Gui::About aboutPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarkmereAudioProcessorEditor)
};

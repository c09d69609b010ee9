#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

class HarkmereAudioProcessor final : public juce::AudioProcessor
{
public:
    HarkmereAudioProcessor();
    ~HarkmereAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Draws the next hidden frequency. Message thread only: `random` is a plain generator.
    void pickNewFrequency();

    // The phase at which the next block starts; for tests and diagnostics.
    double getCurrentPhase() const noexcept { return currentPhase; }

    static constexpr std::array<double, 9> availableFrequencies { 60.0, 120.0, 250.0, 500.0, 1000.0,
                                                                  2000.0, 4000.0, 8000.0, 12000.0 };

    // Quiz state shared with the editor: the message thread writes, the audio
    // thread reads once per block. Lock-free, so neither side ever waits.
    std::atomic<bool> isPlaying { false };

private:
    double currentSampleRate = 44100.0;
    double currentPhase = 0.0;

public:
    std::atomic<double> currentFrequency { 0.0 };
    std::atomic<int> waveformType { 0 };
    std::atomic<bool> restartRequested { false };

    juce::AudioProcessorValueTreeState parameters;

private:
    // Taken once here so the audio thread never looks "gain" up by its ID
    // (that would build a juce::String on every block).
    std::atomic<float>& gainDecibels;
    juce::dsp::Gain<float> outputGain;
    juce::dsp::ProcessSpec processSpec {};
    juce::Random random;

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarkmereAudioProcessor)
};

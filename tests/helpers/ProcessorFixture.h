#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

// A processor prepared like a host would, with helpers to run blocks and set "gain".
class ProcessorFixture : public ::testing::Test
{
protected:
    void prepare (double sampleRate = 44100.0, int maxBlock = 512)
    {
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    // Runs one block whose input is filled with a marker value, so any trace of it shows.
    juce::AudioBuffer<float>& run (int numSamples, float inputMarker = 0.75f)
    {
        buffer.setSize (processor.getTotalNumOutputChannels(), numSamples, false, false, true);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), inputMarker, numSamples);

        processor.processBlock (buffer, midi);
        return buffer;
    }

    void setGainDb (float db)
    {
        auto* param = processor.parameters.getParameter ("gain");
        param->setValueNotifyingHost (param->convertTo0to1 (db));
    }

    float gainDb() const
    {
        return processor.parameters.getRawParameterValue ("gain")->load();
    }

    void play()
    {
        processor.restartRequested.store (true, std::memory_order_relaxed);
        processor.isPlaying.store (true);
    }

    HarkmereAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

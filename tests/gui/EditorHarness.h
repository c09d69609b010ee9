#pragma once

#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace juce::detail
{
// JUCE's Linux event loop step; its own plug-in client declares it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

// Runs the message loop (timers, repaints, X events) until cond holds or timeoutMs pass.
inline bool pumpUntil (const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! cond())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

//==============================================================================
// The editor's controls, found the way a user finds them: by their type and text.
struct EditorControls
{
    juce::TextButton* play = nullptr;
    juce::TextButton* stop = nullptr;
    juce::TextButton* waveform = nullptr;
    std::array<juce::TextButton*, 9> answers {};
    juce::Slider* gainSlider = nullptr;
    juce::Label* gainLabel = nullptr;
    juce::Label* streak = nullptr;
    Gui::About* about = nullptr;

    // Must be called on an editor in its first state, when the texts are known.
    static EditorControls find (juce::Component& editor)
    {
        static const juce::StringArray answerTexts { "60", "120", "250", "500", "1000", "2000", "4000", "8000", "12000" };
        EditorControls c;

        for (auto* child : editor.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
            {
                const auto text = b->getButtonText();
                if (text == "Play") c.play = b;
                else if (text == "Stop") c.stop = b;
                else if (text.startsWith ("Waveform: ")) c.waveform = b;
                else if (answerTexts.contains (text)) c.answers[(size_t) answerTexts.indexOf (text)] = b;
            }
            else if (auto* l = dynamic_cast<juce::Label*> (child))
            {
                if (l->getText() == "Output") c.gainLabel = l;
                else if (l->getText().startsWith ("Streak: ")) c.streak = l;
            }
            else if (auto* s = dynamic_cast<juce::Slider*> (child))
                c.gainSlider = s;
            else if (auto* a = dynamic_cast<Gui::About*> (child))
                c.about = a;
        }

        return c;
    }

    bool complete() const
    {
        return play && stop && waveform && gainSlider && gainLabel && streak && about
            && std::all_of (answers.begin(), answers.end(), [] (auto* b) { return b != nullptr; });
    }
};

//==============================================================================
// An editor made through the processor's createEditor, put on the desktop and
// driven with mouse events sent through its window, so that every press goes
// through JUCE's hit-testing and the buttons' own click handling.
class DesktopEditor
{
public:
    explicit DesktopEditor (HarkmereAudioProcessor& processor)
        : editor (processor.createEditorIfNeeded())
    {
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        editor->addToDesktop (0);
        peer = editor->getPeer();
        controls = EditorControls::find (*editor);
    }

    ~DesktopEditor()
    {
        // Never leave the shared mouse source held down for the next test.
        if (buttonsHeld)
            release (lastPosition);

        // As a host's plug-in client does before it deletes the editor.
        editor->processor.editorBeingDeleted (editor.get());
    }

    juce::AudioProcessorEditor& get() { return *editor; }
    const EditorControls& ui() const { return controls; }
    bool onDesktop() const { return peer != nullptr; }

    juce::Point<int> centreOf (juce::Component& c) const
    {
        return editor->getLocalArea (&c, c.getLocalBounds()).getCentre();
    }

    void move (juce::Point<int> p) { send (p, {}); }

    void press (juce::Point<int> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        move (p);
        pressTime = juce::Time::currentTimeMillis();
        send (p, button, pressTime);
        held = button;
        buttonsHeld = true;
    }

    void dragTo (juce::Point<int> p) { send (p, held); }

    void release (juce::Point<int> p)
    {
        send (p, {});
        buttonsHeld = false;
    }

    // A release stamped heldMs after its press, whatever the wall clock says:
    // JUCE takes a press held over 300 ms for a drag, and a loaded machine can
    // stretch the message pumping between the two well past that.
    void releaseAfter (juce::Point<int> p, int heldMs)
    {
        send (p, {}, pressTime + heldMs);
        buttonsHeld = false;
    }

    void click (juce::Point<int> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, button);
        release (p);
    }

    void click (juce::Component& c) { click (centreOf (c)); }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods, juce::int64 time = juce::Time::currentTimeMillis())
    {
        lastPosition = p;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComponentPeer* peer = nullptr;
    EditorControls controls;
    juce::ModifierKeys held;
    juce::int64 pressTime = 0;
    juce::Point<int> lastPosition;
    bool buttonsHeld = false;
};

//==============================================================================
// A prepared processor plus one editor window over it.
class EditorFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the GUI tests need an X display: run them under xvfb-run -a";
        processor.prepareToPlay (sampleRate, blockSize);
        openEditor();
    }

    void openEditor()
    {
        window = std::make_unique<DesktopEditor> (processor);
        ASSERT_TRUE (window->onDesktop());
        ASSERT_TRUE (ui().complete());
    }

    void closeEditor() { window.reset(); }

    const EditorControls& ui() const { return window->ui(); }
    void click (juce::Component& c) { window->click (c); }

    // One stereo block whose input holds a marker, so any trace of it shows.
    const juce::AudioBuffer<float>& runBlock()
    {
        buffer.setSize (2, blockSize, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, blockSize);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static bool isSilent (const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (b.getSample (ch, i) != 0.0f)
                    return false;
        return true;
    }

    // Largest difference on either channel from a sine at f that starts at
    // phase 0, at the default level of -12 dB.
    static double distanceFromSine (const juce::AudioBuffer<float>& b, double f)
    {
        const double level = std::pow (10.0, -12.0 * 0.05);
        double worst = 0.0;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (b.getSample (ch, i) - level * std::sin (juce::MathConstants<double>::twoPi * f * i / sampleRate)));

        return worst;
    }

    static float peak (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, b.getNumSamples()); }

    HarkmereAudioProcessor processor;
    std::unique_ptr<DesktopEditor> window;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Editors come and go while the processor lives on, and a host holds many
// instances at once. Run under AddressSanitizer, these catch an editor part
// that outlives its window (a timer, a listener, the slider's attachment) or
// a window left on the desktop; the checks catch state that does not carry
// over or leaks from one instance into another.
#include "EditorHarness.h"

#include <array>
#include <memory>

namespace
{
// As JUCE's VST3 client closes a view: the processor is told, then the editor goes.
void close (HarkmereAudioProcessor& processor, std::unique_ptr<DesktopEditor>& window)
{
    processor.editorBeingDeleted (&window->get());
    window.reset();
}

void setGainDb (HarkmereAudioProcessor& p, float db)
{
    auto* gain = p.parameters.getParameter ("gain");
    gain->setValueNotifyingHost (gain->convertTo0to1 (db));
}

float gainDb (HarkmereAudioProcessor& p)
{
    return p.parameters.getRawParameterValue ("gain")->load();
}

void runBlock (HarkmereAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
}
} // namespace

class EditorLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the GUI tests need an X display: run them under xvfb-run -a";
    }
};

TEST_F (EditorLifetime, AHundredEditorsComeAndGoOverOneProcessor)
{
    HarkmereAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    setGainDb (processor, 0.0f);
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto window = std::make_unique<DesktopEditor> (processor);
        ASSERT_TRUE (window->onDesktop());
        ASSERT_TRUE (window->ui().complete());

        // Set while no editor was open: the new slider shows it.
        const float expectedDb = -0.5f * (float) (cycle % 48);
        EXPECT_NEAR (window->ui().gainSlider->getValue(), expectedDb, 1.0e-4);

        const bool wasPlaying = processor.isPlaying.load();
        const int waveform = processor.waveformType.load();

        // Each editor does a little: start the tone or switch the waveform,
        // sometimes opens the About panel (whose timer runs for its whole life).
        if (cycle % 2 == 0)
            window->click (*window->ui().play);
        else
            window->click (*window->ui().waveform);

        if (cycle % 5 == 0)
            window->click ({ 15, 15 });

        runBlock (processor);
        pumpFor (cycle % 10 == 0 ? 100 : 2);

        close (processor, window);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "a window stayed behind";

        // What the editor changed stays with the processor.
        EXPECT_EQ (processor.isPlaying.load(), cycle % 2 == 0 ? true : wasPlaying);
        EXPECT_EQ (processor.waveformType.load(), cycle % 2 == 0 ? waveform : 1 - waveform);

        // Host automation and message delivery with no editor: nothing of the
        // old one may still be listening.
        setGainDb (processor, -0.5f * (float) ((cycle + 1) % 48));
        runBlock (processor);
        pumpFor (2);
    }
}

TEST_F (EditorLifetime, EightInstancesWithTheirEditorsOpenAtOnceStayApart)
{
    constexpr int instances = 8;
    std::array<std::unique_ptr<HarkmereAudioProcessor>, instances> processors;
    std::array<std::unique_ptr<DesktopEditor>, instances> windows;

    for (int k = 0; k < instances; ++k)
    {
        processors[(size_t) k] = std::make_unique<HarkmereAudioProcessor>();
        processors[(size_t) k]->prepareToPlay (48000.0, 256);
        windows[(size_t) k] = std::make_unique<DesktopEditor> (*processors[(size_t) k]);
        ASSERT_TRUE (windows[(size_t) k]->ui().complete());
    }

    // One editor's Play and one editor's slider reach their own processor only.
    // The windows overlap; a user brings each to the front before using it.
    windows[3]->get().toFront (false);
    windows[3]->click (*windows[3]->ui().play);
    windows[5]->get().toFront (false);

    const auto& slider = *windows[5]->ui().gainSlider;
    const auto centre = windows[5]->centreOf (*windows[5]->ui().gainSlider);
    windows[5]->press (centre);
    windows[5]->dragTo (centre.translated (0, -slider.getHeight() / 4));
    windows[5]->release (centre);
    pumpFor (20);

    for (int k = 0; k < instances; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (processors[(size_t) k]->isPlaying.load(), k == 3);

        if (k == 5)
            EXPECT_GT (gainDb (*processors[(size_t) k]), -12.0f) << "the drag raised this instance's gain";
        else
            EXPECT_EQ (gainDb (*processors[(size_t) k]), -12.0f);
    }

    for (int k = 0; k < instances; ++k)
    {
        runBlock (*processors[(size_t) k]);
        close (*processors[(size_t) k], windows[(size_t) k]);
    }

    pumpFor (20);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

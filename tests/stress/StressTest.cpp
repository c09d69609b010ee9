// A host's two threads at once for several seconds, built for ThreadSanitizer.
// The audio thread calls processBlock in a tight loop under the callback lock,
// with blocks of changing size and, between blocks, "gain" automation applied
// as JUCE's VST3 client applies it (setValueNotifyingHost on that thread); every
// sample must be finite and within ±1. The message thread clicks the editor's
// real buttons through its window, drags the slider, moves "gain" as an edit
// controller would, saves and restores states (corrupt ones too) and reopens
// the editor; the quiz state must stay valid. Between phases the audio thread
// stops, as for a deactivation, and the layout switches between stereo and mono.
//
// Usage: harkmere_stress [seconds]   (default 8). Exit code 0 when all held.
#include "gui/EditorHarness.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
struct Failures
{
    std::atomic<int> count { 0 };

    void report (const char* what, double value = 0.0)
    {
        if (count.fetch_add (1) < 10)
            std::fprintf (stderr, "stress: %s (%g)\n", what, value);
    }
};

Failures failures;

bool quizStateIsValid (const HarkmereAudioProcessor& p)
{
    const auto& table = HarkmereAudioProcessor::availableFrequencies;
    const double f = p.currentFrequency.load();
    const int w = p.waveformType.load();
    return std::find (table.begin(), table.end(), f) != table.end() && (w == 0 || w == 1);
}

class AudioThread
{
public:
    AudioThread (HarkmereAudioProcessor& p, int channelsIn, int maxBlockIn, juce::int64 seed)
        : processor (p), channels (channelsIn), maxBlock (maxBlockIn), random (seed),
          gain (*p.parameters.getParameter ("gain")), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<long> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (channels, maxBlock);
        juce::MidiBuffer midi;

        while (running)
        {
            // Mostly full blocks, some short, some empty, as hosts do around loops and automation.
            const int pick = random.nextInt (8);
            const int n = pick == 0 ? 0 : pick < 4 ? 1 + random.nextInt (maxBlock) : maxBlock;
            buffer.setSize (channels, n, false, false, true);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            if (random.nextInt (4) == 0)
            {
                const float value = random.nextFloat();

                if (! juce::approximatelyEqual (gain.getValue(), value))
                    gain.setValueNotifyingHost (value);
            }

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    if (const float x = buffer.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                        failures.report ("output sample not finite or beyond ±1", x);

            blocks.fetch_add (1, std::memory_order_relaxed);
        }
    }

    HarkmereAudioProcessor& processor;
    const int channels, maxBlock;
    juce::Random random;
    juce::AudioProcessorParameter& gain;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The message thread's side: one user or host action at a time.
class MessageThreadDriver
{
public:
    explicit MessageThreadDriver (HarkmereAudioProcessor& p) : processor (p)
    {
        juce::MemoryOutputStream out (corrupt, false);
        out.writeInt (0x21324356);
        out.writeInt (64);
        out << "<HarkmereParameters><PARAM id=\"gain\" value=\"nan\"/></Harkm";
    }

    void openEditor() { window = std::make_unique<DesktopEditor> (processor); }

    void closeEditor()
    {
        // As JUCE's VST3 client does before it deletes the editor.
        if (window != nullptr)
            processor.editorBeingDeleted (&window->get());

        window.reset();
    }

    void act()
    {
        ++actions;
        const auto& ui = window->ui();

        switch (random.nextInt (16))
        {
            case 0: case 1: window->click (*ui.play); break;
            case 2: window->click (*ui.stop); break;
            case 3: window->click (*ui.waveform); break;
            case 4: case 5: case 6: window->click (*ui.answers[(size_t) random.nextInt (9)]); break;
            case 7:
            {
                const auto centre = window->centreOf (*ui.gainSlider);
                window->press (centre);
                window->dragTo (centre.translated (0, random.nextInt ({ -80, 80 })));
                window->release (centre);
                break;
            }
            case 8:
            {
                // An edit controller's setParamNormalized, on the message thread.
                auto* gain = processor.parameters.getParameter ("gain");
                gain->beginChangeGesture();
                gain->setValueNotifyingHost (random.nextFloat());
                gain->endChangeGesture();
                break;
            }
            case 9: case 10: processor.getStateInformation (saved); break;
            case 11:
                if (! saved.isEmpty())
                    processor.setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            case 12: processor.setStateInformation (corrupt.getData(), (int) corrupt.getSize()); break;
            case 13: window->click ({ 15, 15 }); break; // the logo: opens the About panel, a later click closes it
            case 14:
                if (random.nextInt (8) == 0)
                {
                    closeEditor();
                    openEditor();
                }
                break;
            default: break;
        }

        // Now and then deliver what the actions and the audio thread posted:
        // repaints, timers, the slider attachment's updates from automation.
        if (actions % 8 == 0)
            for (int i = 0; i < 64 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i) {}

        if (! quizStateIsValid (processor))
            failures.report ("quiz state invalid", processor.currentFrequency.load());
    }

    long actions = 0;

private:
    HarkmereAudioProcessor& processor;
    std::unique_ptr<DesktopEditor> window;
    juce::Random random { 20240611 };
    juce::MemoryBlock saved, corrupt;
};

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 8.0;

    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "stress: needs an X display (run it under xvfb-run -a)\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    long blocks = 0, actions = 0;

    {
        HarkmereAudioProcessor processor;
        MessageThreadDriver driver (processor);

        struct Phase { juce::AudioChannelSet layout; double sampleRate; int maxBlock; };
        const Phase phases[] {
            { juce::AudioChannelSet::stereo(), 44100.0, 512 },
            { juce::AudioChannelSet::mono(), 48000.0, 64 },
            { juce::AudioChannelSet::stereo(), 96000.0, 1024 },
            { juce::AudioChannelSet::mono(), 22050.0, 2048 },
        };

        driver.openEditor();

        for (size_t k = 0; k < std::size (phases); ++k)
        {
            const auto& phase = phases[k];

            if (! processor.setBusesLayout (layoutOf (phase.layout)))
                failures.report ("layout refused", phase.layout.size());

            processor.prepareToPlay (phase.sampleRate, phase.maxBlock);

            {
                AudioThread audio (processor, phase.layout.size(), phase.maxBlock, (juce::int64) k + 1);
                const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds / (double) std::size (phases);

                while (juce::Time::getMillisecondCounterHiRes() < end)
                    driver.act();

                blocks += audio.blocks.load();
            }

            processor.releaseResources();
        }

        driver.closeEditor();
        actions = driver.actions;

        if (! quizStateIsValid (processor))
            failures.report ("quiz state invalid at the end", processor.currentFrequency.load());

        if (blocks == 0 || actions == 0)
            failures.report ("nothing ran", (double) blocks);
    }

    std::printf ("stress: %ld blocks, %ld message-thread actions, %d failure(s)\n", blocks, actions, failures.count.load());
    return failures.count.load() == 0 ? 0 : 1;
}

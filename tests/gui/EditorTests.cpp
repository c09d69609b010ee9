#include "EditorHarness.h"

namespace
{
enum class QuizState { ready, playing, stopped, answered };

const char* name (QuizState s)
{
    switch (s)
    {
        case QuizState::ready: return "Ready";
        case QuizState::playing: return "Playing";
        case QuizState::stopped: return "Stopped";
        case QuizState::answered: return "Answered";
    }
    return "?";
}

juce::Colour colourOf (const juce::TextButton& b)
{
    // Falls back to the look and feel's colour if the button has none of its own, so this cannot
    // tell whether a colour was set.
    return b.findColour (juce::TextButton::buttonColourId);
}
} // namespace

class QuizEditor : public EditorFixture
{
protected:
    // Expects an editor still in its ready state. Answered is reached straight from playing, and
    // whether the first answer is right does not matter here.
    void reach (QuizState s)
    {
        if (s == QuizState::ready)
            return;

        click (*ui().play);

        if (s == QuizState::stopped)
            click (*ui().stop);
        else if (s == QuizState::answered)
            click (*ui().answers[0]);
    }

    // The enablement that makes up each state; Ready leaves the playing flag alone.
    void expectState (QuizState s) const
    {
        SCOPED_TRACE (name (s));
        // Stop leaves the question open, so the answers stay enabled in both states.
        const bool answersEnabled = s == QuizState::playing || s == QuizState::stopped;

        EXPECT_EQ (ui().play->isEnabled(), s != QuizState::playing);
        EXPECT_EQ (ui().stop->isEnabled(), s == QuizState::playing);
        for (auto* b : ui().answers)
            EXPECT_EQ (b->isEnabled(), answersEnabled) << b->getButtonText();
        if (s != QuizState::ready)
        {
            EXPECT_EQ (processor.isPlaying.load(), s == QuizState::playing);
        }
    }

    // Puts a hidden frequency in place that no draw can produce, so that a new
    // draw shows even when it repeats the frequency that was meant.
    void hide (double frequency) { processor.currentFrequency.store (frequency); }

    // Play sets the neutral colours on every answer button itself; the style's
    // defaults look the same, so the check also asks that they are set.
    void expectAnswersReset() const
    {
        for (auto* b : ui().answers)
        {
            EXPECT_TRUE (b->isColourSpecified (juce::TextButton::buttonColourId)) << b->getButtonText();
            EXPECT_TRUE (b->isColourSpecified (juce::TextButton::textColourOffId)) << b->getButtonText();
            EXPECT_EQ (colourOf (*b), neutralButtonColour) << b->getButtonText();
            EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colours::white) << b->getButtonText();
        }
    }

    bool hiddenIsATableEntry() const
    {
        const auto& t = HarkmereAudioProcessor::availableFrequencies;
        // Exact comparison is wanted: 1000.05 left in place by hide() is not 1000 and yields
        // false.
        return std::find (t.begin(), t.end(), processor.currentFrequency.load()) != t.end();
    }
};

//==============================================================================
TEST_F (QuizEditor, OpensReadyAt600x500WhateverTheProcessorHolds)
{
    struct Case { bool playing; int waveform; float gainDb; };

    for (const auto c : { Case { false, 0, -12.0f }, Case { true, 1, -6.5f } })
    {
        // The processor is changed while no editor is attached, so that the new one meets these
        // values on opening.
        closeEditor();
        processor.isPlaying.store (c.playing);
        processor.waveformType.store (c.waveform);
        auto* gain = processor.parameters.getParameter ("gain");
        // Parameters take host values from 0 to 1, so the decibels are converted first and may
        // come back with a small rounding error, hence the tolerance below.
        gain->setValueNotifyingHost (gain->convertTo0to1 (c.gainDb));
        openEditor();

        SCOPED_TRACE (c.playing ? "opened while playing the synthesized tone" : "opened on a fresh processor");
        EXPECT_EQ (window->get().getWidth(), 600);
        EXPECT_EQ (window->get().getHeight(), 500);
        EXPECT_FALSE (window->get().isResizable());
        expectState (QuizState::ready);
        EXPECT_EQ (ui().waveform->getButtonText(), "Waveform: Sine");
        EXPECT_EQ (ui().streak->getText(), "Streak: 0");
        EXPECT_FALSE (ui().about->isVisible());
        EXPECT_EQ (window->get().getIndexOfChildComponent (ui().about), 0) << "the hidden panel lies beneath every control";

        // The editor reads none of the quiz state, so it changes none of it either.
        EXPECT_EQ (processor.isPlaying.load(), c.playing);
        EXPECT_EQ (processor.waveformType.load(), c.waveform);

        EXPECT_NEAR (ui().gainSlider->getValue(), c.gainDb, 1e-4);
        EXPECT_EQ (ui().gainSlider->getTextFromValue (ui().gainSlider->getValue()), juce::String (c.gainDb, 1) + " dB");
    }
}

TEST_F (QuizEditor, ShowsItsTextsExactly)
{
    juce::StringArray buttonTexts;
    for (auto* child : window->get().getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttonTexts.add (b->getButtonText());

    // Children come in z-order, so this pins the order of the buttons as well as their texts.
    EXPECT_EQ (buttonTexts.joinIntoString ("|"), "Play|Stop|Waveform: Sine|60|120|250|500|1000|2000|4000|8000|12000");
    EXPECT_EQ (ui().gainLabel->getText(), "Output");
    EXPECT_EQ (ui().gainSlider->getTextValueSuffix(), " dB");
    EXPECT_EQ (ui().gainSlider->getSliderStyle(), juce::Slider::LinearVertical);
}

TEST_F (QuizEditor, LaysOutEveryChildAt600x500)
{
    struct Expected { juce::Component* child; const char* what; juce::Rectangle<int> bounds; };
    const auto& c = ui();

    // The bottom row fills the 550 pixels between margins of 25: 176 + 10 + 177 + 10 + 177.
    std::vector<Expected> table {
        { c.about, "About panel", { 0, 0, 600, 500 } },
        { c.streak, "streak label", { 25, 50, 550, 25 } },
        { c.play, "Play", { 25, 435, 176, 40 } },
        { c.stop, "Stop", { 211, 435, 177, 40 } },
        { c.waveform, "Waveform", { 398, 435, 177, 40 } },
        { c.gainSlider, "slider", { 490, 85, 80, 335 } },
        { c.gainLabel, "slider label", { 490, 65, 80, 20 } },
    };

    // Three columns and three rows with gaps of 10: k = 5 is column 2, row 1, at (317, 198).
    for (int k = 0; k < 9; ++k)
        table.push_back ({ c.answers[(size_t) k], "answer", { 25 + (k % 3) * 146, 80 + (k / 3) * 118, 136, 108 } });

    for (const auto& e : table)
        EXPECT_EQ (e.child->getBounds(), e.bounds) << e.what << " " << e.child->getName();
}

TEST_F (QuizEditor, DisabledButtonsIgnoreClicksBeforePlay)
{
    // Within 0.1 Hz of answer 4, so if the click below were judged it would raise the streak to 1
    // and draw a new frequency.
    hide (1000.05);
    click (*ui().stop);
    click (*ui().answers[4]);

    expectState (QuizState::ready);
    EXPECT_FALSE (processor.isPlaying.load());
    EXPECT_EQ (processor.currentFrequency.load(), 1000.05) << "no answer was judged";
    EXPECT_EQ (ui().streak->getText(), "Streak: 0");
    // Asks the button itself, without the fallback that findColour has.
    EXPECT_FALSE (ui().answers[4]->isColourSpecified (juce::TextButton::buttonColourId));
}

TEST_F (QuizEditor, PlayStartsTheHiddenToneAndEnablesTheAnswers)
{
    const double hidden = processor.currentFrequency.load();
    click (*ui().play);

    expectState (QuizState::playing);
    EXPECT_TRUE (processor.restartRequested.load());
    expectAnswersReset();

    EXPECT_LT (distanceFromSine (runBlock(), hidden), 1e-5) << "the tone is the hidden frequency, from phase 0, on both channels";
    EXPECT_EQ (processor.currentFrequency.load(), hidden) << "Play draws no new frequency";
}

TEST_F (QuizEditor, AnswersAreJudgedColouredAndFollowedByANewQuestion)
{
    struct Case { const char* what; double hidden; size_t pressed; int right; const char* streak; };

    const Case cases[] {
        { "right, within 0.1 Hz", 1000.05, 4, 4, "Streak: 1" },
        { "wrong", 250.05, 0, 2, "Streak: 0" },
        { "wrong, neighbour of the right one", 12000.05, 7, 8, "Streak: 0" },
        { "wrong, the right one the lowest", 60.05, 8, 0, "Streak: 0" },
        { "nothing matches", 777.0, 3, -1, "Streak: 0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        closeEditor();
        openEditor();

        click (*ui().play);
        hide (c.hidden);
        click (*ui().answers[c.pressed]);

        for (size_t i = 0; i < 9; ++i)
        {
            const auto expected = (int) i == c.right ? juce::Colours::green
                                : i == c.pressed     ? juce::Colours::red
                                                     : neutralButtonColour;
            EXPECT_EQ (colourOf (*ui().answers[i]), expected) << ui().answers[i]->getButtonText();
        }

        EXPECT_EQ (ui().streak->getText(), c.streak);
        expectState (QuizState::answered);
        EXPECT_TRUE (hiddenIsATableEntry()) << "a new frequency is drawn, got " << processor.currentFrequency.load();
        EXPECT_TRUE (isSilent (runBlock())) << "the tone stops with the answer";

        // The next Play clears the green and red.
        click (*ui().play);
        expectAnswersReset();
    }
}

TEST_F (QuizEditor, StreakCountsRightAnswersInARow)
{
    struct Step { double hidden; size_t pressed; const char* streak; };

    // Two right answers, two wrong ones that hold the count at 0, then one that starts again from
    // 1. The editor stays open, as a new one would lose the count.
    const Step steps[] {
        { 60.05, 0, "Streak: 1" },
        { 8000.05, 7, "Streak: 2" },
        { 500.05, 6, "Streak: 0" },
        { 500.05, 6, "Streak: 0" },
        { 120.05, 1, "Streak: 1" },
    };

    for (const auto& s : steps)
    {
        click (*ui().play);

        // Play clears the last result and enables the nine again.
        for (auto* b : ui().answers)
        {
            EXPECT_EQ (colourOf (*b), neutralButtonColour);
            EXPECT_TRUE (b->isEnabled());
        }

        // Needed in each step because every answer replaces the hidden frequency.
        hide (s.hidden);
        click (*ui().answers[s.pressed]);
        EXPECT_EQ (ui().streak->getText(), s.streak);
    }
}

TEST_F (QuizEditor, StopSilencesButKeepsTheQuestionOpen)
{
    click (*ui().play);
    hide (2000.05);
    click (*ui().stop);

    expectState (QuizState::stopped);
    for (auto* b : ui().answers)
        EXPECT_EQ (colourOf (*b), neutralButtonColour);
    EXPECT_EQ (processor.currentFrequency.load(), 2000.05);
    EXPECT_TRUE (isSilent (runBlock()));

    // Answer 5 is 2000 Hz, 0.05 from the hidden value, and is judged although the tone is stopped.
    click (*ui().answers[5]);
    EXPECT_EQ (colourOf (*ui().answers[5]), juce::Colours::green);
    EXPECT_EQ (ui().streak->getText(), "Streak: 1");
    expectState (QuizState::answered);
}

TEST_F (QuizEditor, PlayAfterStopReplaysTheSameFrequencyFromPhaseZero)
{
    const double hidden = processor.currentFrequency.load();
    click (*ui().play);
    runBlock();
    // Without a moved phase the comparison below would pass even if nothing restarted the tone.
    ASSERT_NE (processor.getCurrentPhase(), 0.0);

    // No block in between: only the restart request can bring the phase back to 0.
    click (*ui().stop);
    click (*ui().play);

    EXPECT_EQ (processor.currentFrequency.load(), hidden);
    EXPECT_LT (distanceFromSine (runBlock(), hidden), 1e-5);
}

TEST_F (QuizEditor, WaveformButtonTogglesInEveryState)
{
    for (const auto s : { QuizState::ready, QuizState::playing, QuizState::stopped, QuizState::answered })
    {
        SCOPED_TRACE (name (s));
        closeEditor();
        // The processor outlives the editor and keeps what the previous state left in it.
        processor.isPlaying.store (false);
        processor.waveformType.store (0);
        openEditor();
        reach (s);

        click (*ui().waveform);
        EXPECT_EQ (processor.waveformType.load(), 1);
        EXPECT_EQ (ui().waveform->getButtonText(), "Waveform: Synthesized");
        expectState (s);

        if (s == QuizState::playing)
        {
            // The synthesized tone peaks at about 0.35 of the sine's level.
            const auto level = (float) std::pow (10.0, -12.0 * 0.05);
            // At -12 dB the level is 0.251, so the peak must lie between 0.063 and 0.100.
            const auto synthesizedPeak = peak (runBlock());
            EXPECT_GT (synthesizedPeak, 0.25f * level);
            EXPECT_LT (synthesizedPeak, 0.4f * level);
        }

        click (*ui().waveform);
        EXPECT_EQ (processor.waveformType.load(), 0);
        EXPECT_EQ (ui().waveform->getButtonText(), "Waveform: Sine");
        expectState (s);

        if (s == QuizState::playing)
        {
            EXPECT_GT (peak (runBlock()), 0.9f * (float) std::pow (10.0, -12.0 * 0.05));
        }
    }
}

TEST_F (QuizEditor, OpenedOnTheSynthesizedToneTheFirstPressSelectsTheSine)
{
    closeEditor();
    processor.waveformType.store (1);
    openEditor();
    ASSERT_EQ (ui().waveform->getButtonText(), "Waveform: Sine");

    // The press flips the processor from 1 to 0 while the button, which already says Sine, looks
    // unchanged.
    click (*ui().waveform);
    EXPECT_EQ (processor.waveformType.load(), 0);
    EXPECT_EQ (ui().waveform->getButtonText(), "Waveform: Sine");

    click (*ui().waveform);
    EXPECT_EQ (processor.waveformType.load(), 1);
    EXPECT_EQ (ui().waveform->getButtonText(), "Waveform: Synthesized");
}

TEST_F (QuizEditor, ClosedWhilePlayingTheToneGoesOnAndTheNextEditorStartsReady)
{
    const double hidden = processor.currentFrequency.load();
    click (*ui().play);
    runBlock();

    closeEditor();
    EXPECT_TRUE (processor.isPlaying.load());
    EXPECT_GT (peak (runBlock()), 0.2f) << "closing the window does not stop the tone";
    // Guards the last check: the phase has to be away from 0 for a restart to show.
    ASSERT_NE (processor.getCurrentPhase(), 0.0);

    openEditor();
    expectState (QuizState::ready);
    EXPECT_TRUE (processor.isPlaying.load());

    click (*ui().play);
    expectState (QuizState::playing);
    EXPECT_LT (distanceFromSine (runBlock(), hidden), 1e-5) << "Play starts the tone again from phase 0";
}

#pragma once

#include <juce_core/juce_core.h>

// For the whole GUI test run a recording `xdg-open` comes first on PATH, which
// is what JUCE's URL::launchInDefaultBrowser runs on Linux, so no real browser
// ever opens. It appends every URL it is given to a log.
namespace BrowserStandIn
{
void clear();

// The URLs opened so far, waiting up to timeoutMs for at least `atLeast` of
// them (the opener runs in a child process) and then a little longer, so that
// an opening too many shows up as well.
juce::StringArray waitForOpenings (int atLeast, int timeoutMs = 10000);
} // namespace BrowserStandIn

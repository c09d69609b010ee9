#pragma once

#include <cstdio>
#include <cstdlib>

namespace juce::detail
{
// JUCE's own message pump on Linux (its modal loops are off, as in a plug-in).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// A broken invariant aborts, which libFuzzer reports with the input that did it.
[[noreturn]] inline void fail (const char* what, float got = 0.0f, float expected = 0.0f)
{
    std::fprintf (stderr, "invariant broken: %s (got %.9g, expected %.9g)\n", what, (double) got, (double) expected);
    std::abort();
}

inline void check (bool condition, const char* what, float got = 0.0f, float expected = 0.0f)
{
    if (! condition)
        fail (what, got, expected);
}

#pragma once

// The test tone's sample loops, shared by every channel of a block.
namespace ToneRendering
{
constexpr double fullTurn = 6.283185307179586;

// Writes the sine of n phases from p0 on, each increment apart; the caller keeps the phase.
void renderSine (float* out, int n, double p0, double increment) noexcept;

// Turns the sines in out into the synthesized tone; a non-finite sample becomes 0.
void synthesizeFromSine (float* out, int n) noexcept;
} // namespace ToneRendering

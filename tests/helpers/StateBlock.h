#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// A saved-state block as the framework writes it: the magic number, L, the
// text and a zero byte. L, the magic number and the zero byte can be forged.
inline juce::MemoryBlock makeStateBlock (const std::string& text, std::optional<juce::uint32> length = {},
                                         juce::uint32 magic = 0x21324356, bool terminated = true)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) length.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());

    if (terminated)
        out.writeByte (0);

    out.flush();
    return block;
}

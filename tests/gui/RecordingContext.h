#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>
#include <vector>

// A graphics context that draws nothing and records what it is asked to draw,
// with the colour (current opacity and any transparency layers applied) each
// shape is drawn in.
class RecordingContext final : public juce::LowLevelGraphicsContext
{
public:
    enum class Kind { fillAll, fillRect, fillPath, strokePath, fillRoundedRect, drawRoundedRect, drawImage, glyphs, other };

    struct Op
    {
        Kind kind;
        juce::Colour colour;
        juce::Rectangle<float> area; // shape bounds; for glyphs, none
        float cornerSize = 0.0f;
        float thickness = 0.0f;

        // Floats are compared exactly, with no tolerance, and an op whose area holds NaN is
        // unequal even to itself.
        bool operator== (const Op& o) const
        {
            return kind == o.kind && colour == o.colour && area == o.area && cornerSize == o.cornerSize
                && thickness == o.thickness;
        }
    };

    std::vector<Op> ops;

    // Every setOpacity call, with how many ops had been recorded before it.
    struct OpacityChange
    {
        size_t opsBefore;
        float opacity;

        bool operator== (const OpacityChange& o) const { return opsBefore == o.opsBefore && opacity == o.opacity; }

        friend void PrintTo (const OpacityChange& c, std::ostream* os) { *os << c.opacity << " after " << c.opsBefore << " ops"; }
    };

    std::vector<OpacityChange> opacityChanges;

    // Ops of one kind only, in order.
    std::vector<Op> of (Kind k) const
    {
        std::vector<Op> result;
        for (const auto& op : ops)
            if (op.kind == k)
                result.push_back (op);
        return result;
    }

    bool isVectorDevice() const override { return false; }
    // As JUCE's renderers do: the new origin is in the current user space, so
    // it goes before the transform there already, not after it.
    void setOrigin (juce::Point<int> o) override { state.transform = juce::AffineTransform::translation (o).followedBy (state.transform); }
    void addTransform (const juce::AffineTransform& t) override { state.transform = t.followedBy (state.transform); }
    float getPhysicalPixelScaleFactor() const override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -10000, -10000, 20000, 20000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { stack.push_back (state); }
    void restoreState() override
    {
        if (! stack.empty())
        {
            state = stack.back();
            stack.pop_back();
        }
    }
    // A layer is a saved state whose drawing all shows at the layer's opacity.
    void beginTransparencyLayer (float o) override
    {
        saveState();
        state.layerOpacity *= o;
    }
    void endTransparencyLayer() override { restoreState(); }
    void setFill (const juce::FillType& f) override { state.fill = f; }
    void setOpacity (float o) override
    {
        opacityChanges.push_back ({ ops.size(), o });
        state.fill.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillAll() override { add (Kind::fillAll, {}); }
    void fillRect (const juce::Rectangle<int>& r, bool) override { add (Kind::fillRect, r.toFloat()); }
    void fillRect (const juce::Rectangle<float>& r) override { add (Kind::fillRect, r); }
    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // A list of three rectangles yields three fillRect ops in list order, just like three
        // separate calls.
        for (const auto& r : list)
            add (Kind::fillRect, r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { add (Kind::fillPath, p.getBoundsTransformed (t)); }
    void strokePath (const juce::Path& p, const juce::PathStrokeType& s, const juce::AffineTransform& t) override
    {
        // The area is that of the path itself, not widened by the stroke.
        add (Kind::strokePath, p.getBoundsTransformed (t), 0.0f, s.getStrokeThickness());
    }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        add (Kind::drawImage, image.getBounds().toFloat().transformedBy (t));
    }
    void drawLine (const juce::Line<float>&) override { add (Kind::other, {}); }
    void setFont (const juce::Font& f) override { state.font = f; }
    const juce::Font& getFont() override { return state.font; }
    void drawGlyphs (juce::Span<const uint16_t>, juce::Span<const juce::Point<float>>, const juce::AffineTransform&) override
    {
        add (Kind::glyphs, {});
    }
    void fillRoundedRectangle (const juce::Rectangle<float>& r, float corner) override { add (Kind::fillRoundedRect, r, corner); }
    void drawRoundedRectangle (const juce::Rectangle<float>& r, float corner, float thickness) override
    {
        add (Kind::drawRoundedRect, r, corner, thickness);
    }
    uint64_t getFrameId() const override { return 0; }

private:
    struct State
    {
        juce::FillType fill;
        juce::AffineTransform transform;
        juce::Font font { juce::FontOptions {} };
        float layerOpacity = 1.0f;
    };

    void add (Kind k, juce::Rectangle<float> area, float corner = 0.0f, float thickness = 0.0f)
    {
        auto colour = state.fill.colour;
        if (state.layerOpacity < 1.0f)
            colour = colour.withMultipliedAlpha (state.layerOpacity);

        ops.push_back ({ k, colour, area.transformedBy (state.transform), corner, thickness });
    }

    State state;
    std::vector<State> stack;
};

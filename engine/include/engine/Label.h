// A line (or lines) of text drawn with a TrueType or OpenType font. The
// content size follows the text; the picture is rendered again whenever the
// text or its look changes.
#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

enum class TextHAlignment { Left, Center, Right };
// Without fixed dimensions the text block is exactly as tall as its lines,
// so the vertical alignment does not move it.
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    // `fontFile` is an asset name or an absolute path; `size` in design
    // units. A font that cannot be opened logs one error line and gives an
    // empty label.
    static Ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float size);
    Label(const std::string& text, const std::string& fontFile, float size);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setTextColor(Color4B color);
    Color4B getTextColor() const { return textColor_; }
    // An outline `width` units wide around every glyph; 0 turns it off.
    void enableOutline(Color4B color, int width);

    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlign_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlign_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // The rendered text, premultiplied; nullptr while there is nothing to show.
    Texture* getTexture() const { return picture_.get(); }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    struct Font;
    void render();

    std::unique_ptr<Font> font_;
    std::string text_;
    Color4B textColor_{255, 255, 255, 255};
    Color4B outlineColor_{0, 0, 0, 255};
    int outlineWidth_ = 0;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Ptr<Texture> picture_;
};

}  // namespace eng

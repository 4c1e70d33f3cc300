/*
 * Renders a string into one cached texture and draws that texture stretched to the label's content
 * size. A setter that changes the text or its look stores the new value and calls render(), which
 * rebuilds the picture at once, so draw() has no text work to do. render() first drops the picture
 * and zeroes the content size; its early returns leave the label in that empty state, which draw()
 * skips. The font is opened in the constructor alone, so a label whose font failed to open stays
 * empty whatever text it is given later.
 */
#include "engine/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Canvas.h"
#include "engine/FileUtils.h"
#include "engine/Trace.h"

namespace eng {

// Owns the open font: the destructor closes `handle`, so a copy would close it twice. `handle`
// stays null when the file is missing or cannot be opened.
struct Label::Font {
    TTF_Font* handle = nullptr;
    std::string name;
    ~Font() {
        if (handle) TTF_CloseFont(handle);
    }
};

namespace {

bool fontsReady() {
    // Runs once: a failed start is logged a single time and not tried again.
    static bool ready = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        trace::error(std::string("cannot start the font library: ") + TTF_GetError());
        return false;
    }();
    return ready;
}

std::vector<std::string> splitLines(const std::string& text) {
    // Starting with one line makes n newlines give n + 1 lines: "a\n" yields "a" and an empty
    // line, which still takes up height in render().
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

// One line in one colour, premultiplied; nullptr for an empty line or text
// the font cannot render.
Ptr<Texture> renderLine(TTF_Font* font, const std::string& line, Color4B color, const std::string& fontName) {
    if (line.empty()) return nullptr;
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
    if (!raw) {
        trace::errorOnce("text render: " + fontName, "cannot render text with " + fontName + ": " + TTF_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    SDL_LockSurface(rgba);
    auto t = Texture::fromStraightRGBA(rgba->w, rgba->h, static_cast<const uint8_t*>(rgba->pixels), rgba->pitch);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return t;
}

// Draws `t` with its top-left corner at (x, y) pixels from the canvas's top-left.
void placeAt(Canvas& canvas, const Texture& t, int x, int y) {
    // `y` counts down from the top, the offset up to the texture's bottom edge: canvas 100 high,
    // texture 20, y 10 gives 70.
    Affine at{1, 0, 0, 1, float(x), float(canvas.height() - y - t.height())};
    canvas.drawTexture(t, {0, 0, float(t.width()), float(t.height())}, at, {255, 255, 255}, 1, BlendOp::Over);
}

}  // namespace

Ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float size) {
    return make<Label>(text, fontFile, size);
}

Label::Label(const std::string& text, const std::string& fontFile, float size)
    : font_(std::make_unique<Font>()), text_(text) {
    setAnchorPoint({0.5f, 0.5f});
    font_->name = fontFile;
    std::string path = FileUtils::get().fullPathForFilename(fontFile);  // a missing file is reported there
    if (!path.empty() && fontsReady()) {
        // Rounded to a whole size of at least 1: 23.5 opens at 24, 0.3 at 1.
        font_->handle = TTF_OpenFont(path.c_str(), std::max(1, int(std::lround(size))));
        if (!font_->handle) trace::errorOnce("font: " + path, "cannot open font " + fontFile + ": " + TTF_GetError());
    }
    render();
}

// Defined here because deleting `font_` needs the complete Font type.
Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::setTextColor(Color4B color) {
    textColor_ = color;
    render();
}

void Label::enableOutline(Color4B color, int width) {
    outlineColor_ = color;
    // A negative width counts as 0, which turns the outline off.
    outlineWidth_ = std::max(width, 0);
    render();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    hAlign_ = h;
    vAlign_ = v;
    render();
}

void Label::render() {
    picture_ = nullptr;
    setContentSize({0, 0});
    TTF_Font* font = font_->handle;
    if (!font || text_.empty()) return;

    struct Line {
        Ptr<Texture> fill, outline;
        int width = 0;
    };
    int border = outlineWidth_;
    std::vector<Line> lines;
    int widest = 0;
    for (const std::string& text : splitLines(text_)) {
        Line line;
        if (border > 0) {
            TTF_SetFontOutline(font, border);
            line.outline = renderLine(font, text, outlineColor_, font_->name);
            // The outline is a setting of the font itself; it must be back at 0 before the fill
            // and the height measurements below.
            TTF_SetFontOutline(font, 0);
        }
        line.fill = renderLine(font, text, textColor_, font_->name);
        if (line.fill) line.width = line.fill->width() + 2 * border;
        if (line.outline) line.width = std::max(line.width, line.outline->width());
        widest = std::max(widest, line.width);
        lines.push_back(line);
    }
    // Text made only of newlines ends here, before a canvas of zero width is made.
    if (widest == 0) return;

    int skip = TTF_FontLineSkip(font);
    // The last line adds its full height, not a skip: 3 lines, skip 30, font height 28, border 2
    // give 60 + 28 + 4 = 92.
    int height = int(lines.size() - 1) * skip + TTF_FontHeight(font) + 2 * border;
    Canvas canvas(widest, height, 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int x = hAlign_ == TextHAlignment::Left     ? 0
                : hAlign_ == TextHAlignment::Center ? (widest - line.width) / 2
                                                    : widest - line.width;
        int y = int(i) * skip;
        // Outline first, so that the fill covers its middle; the fill moves in by the border to
        // sit centred.
        if (line.outline) placeAt(canvas, *line.outline, x, y);
        if (line.fill) placeAt(canvas, *line.fill, x + border, y + border);
    }
    picture_ = &canvas.asTexture();
    setContentSize({float(widest), float(height)});
}

void Label::draw(Canvas& canvas, const DrawState& state) {
    Size content = getContentSize();
    if (!picture_ || content.width <= 0 || content.height <= 0) return;
    const Texture& t = *picture_;
    // A content size changed after render() scales the picture: 200 texels across 100 units give
    // 0.5.
    Affine texelsToContent{content.width / t.width(), 0, 0, content.height / t.height(), 0, 0};
    canvas.drawTexture(t, {0, 0, float(t.width()), float(t.height())}, state.transform * texelsToContent, getColor(),
                       state.parentOpacity * getOpacity() / 255.0f, BlendOp::Over);
}

}  // namespace eng

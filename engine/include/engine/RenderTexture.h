// An off-screen picture that node trees are drawn into, shown in the scene
// as a sprite centred on its position and saved as PNG. One texel per
// design unit; texel (x, y), y up, shows at the parent's point (x, y) when
// the texture sits at (width/2, height/2). Contents stay premultiplied.
#pragma once

#include <memory>
#include <string>

#include "engine/Canvas.h"
#include "engine/Node.h"

namespace eng {

// A render texture's save that goes on while frames run: the PNG is encoded
// and written on a thread of its own, and finish() waits for it and reports
// it as a save at once would (the `file` line, or an error line). The log
// thus says when the game looked, never when the thread happened to end, and
// a run logs the same on a fast machine and a slow one. Destroying it
// finishes it too, so the file is written whatever the game does meanwhile.
class PendingSave {
public:
    PendingSave();
    PendingSave(PendingSave&& other) noexcept;
    // Finishes the save this held before taking the other's.
    PendingSave& operator=(PendingSave&& other) noexcept;
    ~PendingSave();

    // A save started and not yet finished.
    bool pending() const;
    // Waits for the file, reports it the first time, and says whether it was
    // written; false when no save was started.
    bool finish();

private:
    friend class RenderTexture;
    struct Job;
    std::unique_ptr<Job> job_;
};

class RenderTexture : public Node {
public:
    // width x height design units, transparent.
    static Ptr<RenderTexture> create(int width, int height);
    RenderTexture(int width, int height);

    // Colours are 0..1, straight alpha.
    void clear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a);
    // Drawing is immediate, so begin and end only frame a batch of visits;
    // after end() the contents are final.
    void begin();
    void end();
    // Draws `node` and its visible subtree with the node's own local
    // transform only: its ancestors' transforms and opacities do not apply,
    // and it may have no parent at all.
    void visit(Node* node);

    // A bare name goes into the writable folder; an absolute path is used as
    // it is. PNG with straight alpha, top row first, written before this
    // returns and replacing the old file. False (with an error line) when it
    // cannot be written.
    bool saveToFile(const std::string& nameOrPath);
    // The same save, written while the following frames run and reported by
    // the returned save's finish(). Nothing may draw into this texture until
    // then; it is kept alive meanwhile. A name that is no file of the
    // writable folder gets its error line at once. Saves run one at a time:
    // any later save first finishes, and reports, the one still pending.
    PendingSave saveToFileLater(const std::string& nameOrPath);

    Canvas& canvas() { return canvas_; }
    Texture* getTexture() { return &canvas_.asTexture(); }

    void draw(Canvas& canvas, const DrawState& state) override;

private:
    Canvas canvas_;
};

}  // namespace eng

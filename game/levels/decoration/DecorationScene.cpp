/*
 * Splits one DecorationLevel table into the frame and the setup that the VariantScene constructor
 * takes. The strip's panel picture, its x and its window are the same for all levels; the other
 * strip values come from the table.
 */
#include "levels/decoration/DecorationScene.h"

namespace {

LevelFrame frameOf(const DecorationLevel& level) {
    return LevelFrame{.className = level.className,
                      .analyticsName = level.analyticsName,
                      .backgroundImage = level.backgroundImage,
                      .backgroundZ = level.backgroundZ,
                      .starSparkleZ = level.starZ,
                      .bubbleSparkle = false};
}

VariantSceneSetup setupOf(const DecorationLevel& level) {
    VariantSceneSetup s;
    s.itemImage = level.itemImage;
    s.art = level.art;
    s.categories = level.categories;
    s.zGivenOrder = level.zGivenOrder;
    s.pictureAtTap = level.pictureAtTap;
    s.magicParticle = level.magicParticle;
    s.strip.panelImage = "CardDeco_BottomPanel.png";
    s.strip.panelAt = {DecorationScene::kPanelX, level.panelY};
    s.strip.panelZ = level.panelZ;
    s.strip.viewAt = DecorationScene::kWindowAt;
    s.strip.viewWidth = DecorationScene::kWindowWidth;
    s.strip.contentWidth = level.contentWidth;
    s.strip.thumbImage = level.thumbImage;
    // Counted from the rows, so the strip and the categories cannot disagree.
    s.strip.thumbs = int(level.categories.size());
    s.strip.firstX = level.firstX;
    s.strip.stepX = level.stepX;
    return s;
}

}  // namespace

// Levels pass a temporary table, so whatever the scene keeps must be copied out of it during this
// call.
DecorationScene::DecorationScene(const DecorationLevel& level) : VariantScene(frameOf(level), setupOf(level)) {}

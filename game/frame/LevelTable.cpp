/*
 * Turns a level number into a running scene by looking up a factory function in one table.
 * startLevel finds the row, calls its factory and passes the finished scene to the director.
 * ScopedLevelRow writes into that same table for as long as it lives, so startLevel then builds
 * the substitute scene.
 */
#include "frame/LevelTable.h"

#include <algorithm>
#include <iterator>

#include "engine/Director.h"
#include "levels/ceremony/BoyHaldiView.h"
#include "levels/ceremony/GirlHaldiView.h"
#include "levels/ceremony/HandMahendiView.h"
#include "levels/ceremony/LegMahendiView.h"
#include "levels/decoration/CarDecorationView.h"
#include "levels/decoration/CardDecorationView.h"
#include "levels/decoration/DolliDecorationView.h"
#include "levels/decoration/MandapDecorationView.h"
#include "levels/decoration/PhotoShootView.h"
#include "levels/decoration/WeddingView.h"
#include "levels/dressup/BoyDressupView.h"
#include "levels/dressup/GirlDressupView.h"
#include "levels/dressup/JwelleryDecorationView.h"
#include "levels/dressup/MakeUpView.h"
#include "levels/dressup/GajaraDecoView.h"
#include "levels/spa/BoyBackSpaView.h"
#include "levels/spa/BoySpaView.h"
#include "levels/spa/GirlBackSpaView.h"
#include "levels/spa/HandManicureView.h"
#include "levels/spa/LegPedicureView.h"
#include "levels/spa/SpaView.h"

namespace {

// Each level joins the game by filling in its row.
LevelRow levelRows[] = {
    {1, &SpaView::createScene},  // SpaView
    {2, &HandManicureView::createScene},  // HandManicureView
    {3, &LegPedicureView::createScene},  // LegPedicureView
    {4, &GirlBackSpaView::createScene},  // GirlBackSpaView
    {5, &BoyBackSpaView::createScene},  // BoyBackSpaView
    {6, &BoySpaView::createScene},  // BoySpaView
    {7, &GirlHaldiView::createScene},  // GirlHaldiView
    {8, &BoyHaldiView::createScene},  // BoyHaldiView
    {9, &HandMahendiView::createScene},  // HandMahendiView
    {10, &LegMahendiView::createScene},  // LegMahendiView
    {11, &MakeUpView::createScene},  // MakeUpView
    {12, &JwelleryDecorationView::createScene},  // JwelleryDecorationView
    {13, &GajaraDecoView::createScene},  // GajaraDecoView
    {14, &GirlDressupView::createScene},  // GirlDressupView
    {15, &BoyDressupView::createScene},  // BoyDressupView
    {16, &CardDecorationView::createScene},  // CardDecorationView
    {17, &DolliDecorationView::createScene},  // DolliDecorationView
    {18, &MandapDecorationView::createScene},  // MandapDecorationView
    {19, &CarDecorationView::createScene},  // CarDecorationView
    {20, &WeddingView::createScene},  // WeddingView
    {21, &PhotoShootView::createScene},  // PhotoShootView
};

LevelRow* rowOf(int level) {
    if (level < kFirstLevel || level > kLastLevel) return nullptr;
    // Matches the level field, not the position, so rows may stand in any order; with two rows for
    // one level the first would win. The pointer leads into the table itself, so writes through it
    // last.
    auto it = std::find_if(std::begin(levelRows), std::end(levelRows),
                           [level](const LevelRow& row) { return row.level == level; });
    return it == std::end(levelRows) ? nullptr : &*it;
}

}  // namespace

bool startLevel(int level) {
    LevelRow* row = rowOf(level);
    if (!row || !row->createScene) return false;
    // The new scene is built in full while the old one is still running, so a failure here leaves
    // nothing to undo.
    eng::Ptr<eng::Scene> scene = row->createScene();
    if (!scene) return false;
    eng::Director::get().replaceScene(scene.get());
    return true;
}

// An out-of-range level leaves row_ null, and then neither constructor nor destructor touches the
// table. A null createScene makes startLevel return false for that level.
ScopedLevelRow::ScopedLevelRow(int level, LevelSceneFactory createScene) : row_(rowOf(level)) {
    if (!row_) return;
    saved_ = row_->createScene;
    row_->createScene = createScene;
}

// Overrides of one level must end in reverse order, as nested scopes do: the inner one puts back
// the outer one's factory, then the outer one puts back the original.
ScopedLevelRow::~ScopedLevelRow() {
    if (row_) row_->createScene = saved_;
}

// Level 15: the groom's dress-up. Five categories of ten items (outfit,
// turban, footwear, turban jewel, eyewear) chosen in the side panel and worn
// by the standing groom. He is bare at every visit, with item 1 of the
// footwear on; taking the footwear off puts item 1 back. His choices go to
// BoyDPMainTain, from which the mandap, the wedding and the photo shoot
// dress him; this level never reads it.
#pragma once

#include "engine/Node.h"
#include "levels/dressup/BuildGroom.h"
#include "levels/dressup/ItemSelectionScene.h"

class BoyDressupView : public ItemSelectionScene {
public:
    BoyDressupView();
    static eng::Ptr<eng::Scene> createScene();

    const GroomFigure& groom() const { return groom_; }

protected:
    void buildFigure() override;
    void showItem(int c, int v) override;
    int removalDefault(int c) const override;

private:
    GroomFigure groom_;
};

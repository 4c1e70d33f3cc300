/*
 * Builds the tool specs the ceremony levels start from and hangs running particles on two held
 * pictures. Specs are returned by value, so a level adjusts its own copy. The shower and the towel
 * come with their counting rule, while the cotton gets its rule from figureRub(), which lays
 * rubbing over a spec it is handed.
 */
#include "levels/ceremony/CeremonyTools.h"

#include "engine/ParticleSystem.h"

namespace ceremony {

namespace {

constexpr eng::Vec2 kSprayAt{42, 1750};  // the shower head, in the held picture's own units
constexpr float kDripBelow = 50;         // the drip hangs this far under the cotton's centre

void hangRunning(eng::Sprite* held, const char* file, eng::Vec2 at) {
    auto particle = eng::ParticleSystem::create(file);
    particle->setPosition(at);
    // At z -1 the particle draws behind the picture, and as its child it moves with it.
    held->addChild(particle, -1);
    particle->resetSystem();
}

}  // namespace

ToolSpec shower(int dropsShown) {
    ToolSpec t;
    t.panelImage = "sv_panel_tool_Shower.png";
    t.moveImage = "sv_move_tool_Shower.png";
    t.slot = kShowerSlot;
    // One offset for pick and move, so the picture does not jump at the first move: a finger at
    // (300, 900) has it at (350, 200).
    t.pickOffset = t.moveOffset = kShowerHold;
    t.probeOffset = {-130, 100};
    t.probeScale = kShowerProbeScale;
    t.loopSound = "Shower.mp3";
    t.count = ToolCount::ShowDrops;
    t.threshold = dropsShown;
    t.moveZ = kShowerZ;
    return t;
}

ToolSpec towel(int drops) {
    ToolSpec t;
    t.panelImage = "sv_panel_tool_6.png";
    t.moveImage = "sv_move_tool_6.png";
    t.slot = kTowelSlot;
    t.moveOffset = t.probeOffset = {0, 50};
    t.probeScale = kTowelProbeScale;
    t.rubSound = "towel.mp3";
    t.rubGap = kRubGap;
    t.count = ToolCount::WipeDrops;
    t.threshold = drops;
    t.iconStaysHidden = true;
    t.letGoStopsEffects = true;
    t.advance = ToolAdvance::NextStage;
    t.stageDelay = 1.0f;
    return t;
}

// HennaScene copies just the pictures, the slot and the icon part out of this spec, so another
// field set here reaches the haldi levels but not the henna ones.
ToolSpec cotton(eng::Vec2 slot) {
    ToolSpec t;
    t.panelImage = "HandMahendi_PnlCotton.png";
    t.moveImage = "HandMahendi_Move_Cotton.png";
    t.slot = slot;
    t.iconStaysAtPick = true;
    t.iconPart = IconPart{"HandMahendi_PnlCotton_1.png", {0, 0}};
    return t;
}

ToolSpec figureRub(ToolSpec t, const char* rubSound, int pointsMet) {
    t.rubSound = rubSound;
    t.rubGap = kRubGap;
    t.count = ToolCount::CheckPoints;
    t.threshold = pointsMet;
    t.iconStaysAtPick = true;
    t.returnsToIcon = true;
    t.when = AdvanceWhen::AfterReturn;
    return t;
}

void hangShowerSpray(eng::Sprite* heldShower) { hangRunning(heldShower, "spa_shower.plist", kSprayAt); }

void hangCottonDrip(eng::Sprite* heldCotton) {
    eng::Size size = heldCotton->getContentSize();
    // A 120 by 200 picture has its centre at (60, 100), so its drip hangs at (60, 50).
    hangRunning(heldCotton, "WaterDropPart.plist", {size.width / 2, size.height / 2 - kDripBelow});
}

}  // namespace ceremony

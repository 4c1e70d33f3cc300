#include "levels/decoration/BuildCouple.h"

#include "frame/Globals.h"

namespace {

// One row per calling scene, in CoupleScene's order. The photo's pose has
// the groom's eyes one unit lower, and its figures are added at z 0 among
// the studio's own z-0 art.
const CouplePlacement kPlacements[] = {
    {.groomAt = {170, 505}, .brideAt = {464, 504}, .z = 5, .scale = 0.5f, .groomEyeY = 919},   // mandap
    {.groomAt = {170, 505}, .brideAt = {464, 504}, .z = 5, .scale = 0.5f, .groomEyeY = 919},   // wedding
    {.groomAt = {327, 597}, .brideAt = {216, 563}, .z = 0, .scale = 0.85f, .groomEyeY = 918},  // photo
};

}  // namespace

const CouplePlacement& couplePlacement(CoupleScene scene) { return kPlacements[int(scene)]; }

Couple BuildCouple(eng::Node* gameLayer, const CouplePlacement& placement) {
    Couple couple;
    couple.groom = BuildGroom(gameLayer,
                              GroomPlacement{.position = placement.groomAt, .z = placement.z,
                                             .scale = placement.scale, .eyeY = placement.groomEyeY},
                              BoyDPMainTain);
    couple.bride = BuildBride(gameLayer, placement.brideAt, placement.z, placement.scale, kCoupleBride);
    return couple;
}

// Drawing of each node kind. The renderer fills these in; until then nodes
// draw nothing.
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"

namespace eng {

void Sprite::draw(Canvas&, const DrawState&) {}
void ProgressTimer::draw(Canvas&, const DrawState&) {}
void LayerColor::draw(Canvas&, const DrawState&) {}

}  // namespace eng

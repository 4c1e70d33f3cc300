#include "frame/LodingScreen_PortraitTarnwick.h"

eng::Ptr<eng::Scene> LodingScreen_PortraitTarnwick::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::make<LodingScreen_PortraitTarnwick>();
    layer->setName("LodingScreen_PortraitTarnwick");
    scene->addChild(layer);
    return scene;
}

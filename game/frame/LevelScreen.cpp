#include "frame/LevelScreen.h"

eng::Ptr<eng::Scene> LevelScreen::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::make<LevelScreen>();
    layer->setName("LevelScreen");
    scene->addChild(layer);
    return scene;
}

#include "frame/MainScreen.h"

eng::Ptr<eng::Scene> MainScreen::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::make<MainScreen>();
    layer->setName("MainScreen");
    scene->addChild(layer);
    return scene;
}

#include "frame/AppDelegate.h"

#include "engine/Director.h"
#include "engine/Node.h"

void AppDelegate::initGLContextAttrs() {
    eng::Application::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0});
}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = eng::Director::get();
    director.setAnimationInterval(1.0 / 60.0);
    // The screens come later; an empty scene holds the place of the first one.
    auto scene = eng::Scene::create();
    scene->setName("EmptyScene");
    director.runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { eng::Director::get().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { eng::Director::get().startAnimation(); }

// The app's delegate: the engine calls it for the GL context attributes, at
// launch, and when the app leaves and regains the foreground.
#pragma once

namespace eng {

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamples = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    static void setGLContextAttrs(const GLContextAttrs& a) { attrs() = a; }
    static GLContextAttrs& glContextAttrs() { return attrs(); }

private:
    static GLContextAttrs& attrs() {
        static GLContextAttrs a;
        return a;
    }
};

}  // namespace eng

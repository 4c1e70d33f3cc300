// wedding: the game on the desktop, or headless for tests.
#include <cstdio>
#include <string>
#include <vector>

#include "Host.h"
#include "Options.h"

// Exit status 2 means bad options or a host that did not start; after that the status is whatever
// run() returns. Help is answered before a Host exists, so it needs nothing started.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    HostOptions options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(stderr, "wedding: %s\n%s", error.c_str(), usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    Host host;
    if (!host.start(options, error)) {
        std::fprintf(stderr, "wedding: %s\n", error.c_str());
        return 2;
    }
    return host.run();
}

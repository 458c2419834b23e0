// The program's entry: the one application object the program defines runs it.
#include <cstdio>

#include "platform/Process.h"
#include "platform/WinApp.h"

int main(int argc, char** argv) {
    SetProcessSignals();
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        std::fprintf(stderr, "%s: this program defines no application object.\n",
                     argc > 0 ? argv[0] : "Korvander");
        return 1;
    }
    return app->Run(argc, argv);
}

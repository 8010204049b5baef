// kelvo: the desktop program. `kelvo [KEYWORD | ITEM-LINK]` opens the window with that search.
#include <cstdlib>

#include "app/TestApp.h"
#include "net/NetInit.h"

int main(int argc, char** argv) {
    kelvo::InitNetwork();  // before any thread exists
    kelvo::app::CTestApp app(argc, argv);
    if (!app.InitInstance()) return EXIT_FAILURE;
    return app.exec();
}

// ulvet-dlms entry point. The main window is not built yet: the program only
// tells so and exits.
#include <cstdio>

#include "Version.h"

int main() {
    std::printf("ulvet-dlms %s: the main window is not built yet; the core libraries and tests are.\n",
                ULVET_VERSION_STRING);
    return 0;
}

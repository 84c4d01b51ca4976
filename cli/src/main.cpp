#include "cli.h"
#include "io.h"

int main(int argc, char** argv) {
    // Nothing can be reported without them, and nothing may be opened before them.
    if (!orvane::ensure_standard_descriptors()) return 1;
    return orvane::cli_main(argc, argv);
}

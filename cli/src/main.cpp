/*
 * Passes the process arguments to cli_main and exits with its result.
 */
#include "cli.h"

int main(int argc, char** argv) { return orvane::cli_main(argc, argv); }

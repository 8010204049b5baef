// kelvo-cli: Kelvo's core without a window (the commands are in Cli.cpp).
#include "Commands.h"

int main(int argc, char** argv) { return kelvo::cli::Main(argc, argv); }

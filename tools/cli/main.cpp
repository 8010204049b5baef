// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli: Kelvo's core without a window (the commands are in Cli.cpp).
#include "Commands.h"
#include "base/Files.h"

int main(int argc, char** argv) {
    kelvo::base::FailWritesPastFileSizeLimit();
    return kelvo::cli::Main(argc, argv);
}

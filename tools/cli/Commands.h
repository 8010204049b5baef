// The commands of kelvo-cli. Each takes the arguments after its name and returns the exit status.
#pragma once

namespace kelvo::cli {

// match --pattern P [--options N] [--replace T] < text
int RunMatch(int argc, char** argv);

}  // namespace kelvo::cli

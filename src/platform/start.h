// The entry point's one call into the emulated PC.
#pragma once

namespace platform {

// Called by main before anything else: takes the emulated PC's options out of argv, answers
// --help and --version (status 0) and wrong options (one line on standard error, status 2),
// chooses the front-end from the table, opens the outputs, hands the signals to the host and
// rebuilds the command tail.
void start(int argc, char** argv);

}  // namespace platform

// Test support: the program's switch parser run in this process, on the machine a test started,
// with what it wrote on standard error and the status it ended the program with, if it did.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing.h"
#include "startup/startup.h"

namespace test_support {

struct SwitchOutcome {
    std::optional<int> exit_status;  // empty when parse_switches returned
    std::string error_output;
};

inline SwitchOutcome run_switch_parser() {
    SwitchOutcome outcome;
    testing::internal::CaptureStderr();
    try {
        parse_switches();
    } catch (const platform::ProgramExit& exit) {
        outcome.exit_status = exit.status;
    }
    outcome.error_output = testing::internal::GetCapturedStderr();
    return outcome;
}

}  // namespace test_support

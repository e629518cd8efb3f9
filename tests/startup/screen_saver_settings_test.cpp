// The settings description that xscreensaver's dialog reads (packaging/wirescape.xml): every
// command line the dialog can build from it must run. The lines are built here as the dialog
// builds them (the command's own argument, then each control's argument in the file's order, a
// control at its default adding nothing), then parsed in this process by the options parser and
// the switch parser, as the program would parse them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/scene_model.h"
#include "platform/options.h"
#include "platform/testing.h"
#include "support/program_state.h"
#include "support/switch_run.h"

namespace {

// One position of a control: the number it stands for (a slider's value, an option's place in
// its list, 0 or 1 for a check box) and the argument the dialog writes for it ("" for none).
struct Setting {
    int number;
    std::string argument;
};

struct Control {
    std::string id;
    std::vector<Setting> settings;  // every position, lowest first
    size_t default_index = 0;
};

std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(tag, match, std::regex("\\s" + name + "=\"([^\"]*)\""))) {
        return "";
    }
    return match[1];
}

std::string substitute(std::string argument, int number) {
    argument.replace(argument.find('%'), 1, std::to_string(number));
    return argument;
}

struct Description {
    std::string command_argument;
    std::vector<Control> controls;
};

// Reads the tags the dialog turns into controls. The file is the project's own, written with
// one tag per element and double-quoted attributes, which is all this needs to read.
Description read_description() {
    std::ifstream file(WIRESCAPE_SOURCE_DIR "/packaging/wirescape.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    Description description;
    const std::regex tag_pattern("<(command|number|boolean|select|option|/select)\\b[^>]*>");
    Control* open_select = nullptr;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag_pattern);
         it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[0];
        const std::string kind = (*it)[1];
        if (kind == "command") {
            description.command_argument = attribute(tag, "arg");
        } else if (kind == "number") {
            Control control{attribute(tag, "id"), {}};
            const int low = std::stoi(attribute(tag, "low"));
            const int high = std::stoi(attribute(tag, "high"));
            const int fallback = std::stoi(attribute(tag, "default"));
            for (int number = low; number <= high; ++number) {
                if (number == fallback) {
                    control.default_index = control.settings.size();
                }
                control.settings.push_back(
                    {number, number == fallback ? "" : substitute(attribute(tag, "arg"), number)});
            }
            description.controls.push_back(control);
        } else if (kind == "boolean") {
            // Off by default unless being on writes nothing.
            const std::string set = attribute(tag, "arg-set");
            description.controls.push_back(
                {attribute(tag, "id"), {{0, attribute(tag, "arg-unset")}, {1, set}}, set.empty()});
        } else if (kind == "select") {
            description.controls.push_back({attribute(tag, "id"), {}});
            open_select = &description.controls.back();
        } else if (kind == "option" && open_select != nullptr) {
            // The first option that writes nothing is the default.
            const std::string set = attribute(tag, "arg-set");
            const int place = static_cast<int>(open_select->settings.size());
            const Setting& current_default =
                open_select->settings.empty() ? Setting{0, ""}
                                              : open_select->settings[open_select->default_index];
            if (set.empty() && !current_default.argument.empty()) {
                open_select->default_index = static_cast<size_t>(place);
            }
            open_select->settings.push_back({place, set});
        } else if (kind == "/select") {
            open_select = nullptr;
        }
    }
    return description;
}

// What a command line did: the exit status if it ended the program, the settings if it did not.
struct LineRun {
    platform::ParseOutcome outcome = platform::ParseOutcome::error;
    std::string option_message;
    std::optional<int> exit_status;
    std::string error_output;
    platform::Options options;
    int16_t ticks = 0, width = 0, depth = 0, adjust = 0;
};

LineRun run_line(const std::string& line) {
    std::vector<std::string> words{"wirescape"};
    std::istringstream split(line);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    LineRun run;
    run.outcome = platform::parse_options(static_cast<int>(argv.size()), argv.data(), run.options,
                                          run.option_message);
    if (run.outcome != platform::ParseOutcome::run) {
        return run;
    }
    test_support::reset_program_state();
    platform::start_in_process(run.options,
                               platform::build_command_tail(run.options.program_arguments));
    const test_support::SwitchOutcome outcome = test_support::run_switch_parser();
    run.exit_status = outcome.exit_status;
    run.error_output = outcome.error_output;
    run.ticks = tick_limit;
    run.width = width_setting;
    run.depth = depth_setting;
    run.adjust = adjust_mode;
    return run;
}

// The settings a line must give, one number for each control (by the control's id).
void expect_settings(const LineRun& run, const std::vector<Control>& controls,
                     const std::vector<size_t>& chosen, const std::string& line) {
    ASSERT_EQ(run.outcome, platform::ParseOutcome::run) << line << ": " << run.option_message;
    ASSERT_FALSE(run.exit_status.has_value()) << line << ": " << run.error_output;
    EXPECT_EQ(run.adjust, 0) << line;
    for (size_t i = 0; i < controls.size(); ++i) {
        const Setting& setting = controls[i].settings[chosen[i]];
        const bool at_default = chosen[i] == controls[i].default_index;
        const std::string& id = controls[i].id;
        if (id == "scene") {
            // The switch parser's own conversion, from a tail of this switch alone.
            const int16_t expected = at_default ? 546 : run_line(setting.argument).ticks;
            EXPECT_EQ(run.ticks, expected) << line;
        } else if (id == "width") {
            EXPECT_EQ(run.width, at_default ? 0 : setting.number) << line;
        } else if (id == "depth") {
            EXPECT_EQ(run.depth, setting.number) << line;
        } else if (id == "adapter") {
            constexpr platform::AdapterKind by_place[] = {
                platform::AdapterKind::vga, platform::AdapterKind::ega, platform::AdapterKind::cga};
            EXPECT_EQ(run.options.adapter, by_place[setting.number]) << line;
        } else if (id == "fps") {
            EXPECT_EQ(run.options.fps, setting.number) << line;
        } else if (id == "showfps") {
            EXPECT_EQ(run.options.show_frame_rate, setting.number == 1) << line;
        } else {
            ADD_FAILURE() << "a control this test does not know: " << id;
        }
    }
}

class ScreenSaverSettings : public ::testing::Test {
  protected:
    // The daemon runs the line through /bin/sh, so it must hold no character the shell would
    // take for its own; the dialog quotes none of its values.
    std::string build_line(const std::vector<size_t>& chosen) const {
        std::string line = "wirescape " + description_.command_argument;
        for (size_t i = 0; i < controls().size(); ++i) {
            const std::string& argument = controls()[i].settings[chosen[i]].argument;
            if (!argument.empty()) {
                line += " " + argument;
            }
        }
        EXPECT_TRUE(std::regex_match(line, std::regex("[A-Za-z0-9 /=.-]*"))) << line;
        return line.substr(line.find(' ') + 1);
    }

    std::vector<size_t> defaults() const {
        std::vector<size_t> chosen;
        for (const Control& control : controls()) {
            chosen.push_back(control.default_index);
        }
        return chosen;
    }

    // The daemon runs the line as it is; the dialog's preview names its own small window.
    void expect_runs(const std::vector<size_t>& chosen) const {
        const std::string line = build_line(chosen);
        for (const std::string& run_as : {line, line + " --window-id 0x1a00003"}) {
            expect_settings(run_line(run_as), controls(), chosen, run_as);
        }
    }

    const std::vector<Control>& controls() const { return description_.controls; }

    Description description_ = read_description();
};

TEST_F(ScreenSaverSettings, DescribesTheSwitchesAndTheDisplaysOptions) {
    EXPECT_EQ(description_.command_argument, "--root");
    std::vector<std::string> ids;
    for (const Control& control : controls()) {
        ids.push_back(control.id);
        EXPECT_GE(control.settings.size(), 2u) << control.id;
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{"scene", "width", "depth", "adapter", "fps", "showfps"}));
}

TEST_F(ScreenSaverSettings, EveryControlOverItsWholeRangeRuns) {
    for (size_t i = 0; i < controls().size(); ++i) {
        for (size_t position = 0; position < controls()[i].settings.size(); ++position) {
            std::vector<size_t> chosen = defaults();
            chosen[i] = position;
            expect_runs(chosen);
        }
    }
}

TEST_F(ScreenSaverSettings, EveryPairOfControlsAtTheirExtremesRuns) {
    for (size_t first = 0; first < controls().size(); ++first) {
        for (size_t second = first + 1; second < controls().size(); ++second) {
            for (size_t first_end : {size_t{0}, controls()[first].settings.size() - 1}) {
                for (size_t second_end : {size_t{0}, controls()[second].settings.size() - 1}) {
                    std::vector<size_t> chosen = defaults();
                    chosen[first] = first_end;
                    chosen[second] = second_end;
                    expect_runs(chosen);
                }
            }
        }
    }
}

// The harness itself tells a line that fails: a one-dash word that is no daemon's form stays in
// the command tail, where it has always been an error.
TEST_F(ScreenSaverSettings, ALineTheProgramRefusesIsSeen) {
    const LineRun run = run_line("--root -h");
    EXPECT_EQ(run.exit_status, std::optional<int>(1));
    EXPECT_EQ(run.error_output, " -h\n ^ A '/' was expected");
}

}  // namespace

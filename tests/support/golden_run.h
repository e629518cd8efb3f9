// Test support: golden runs, headless runs of the real binary recorded from the program as it
// behaved when they were made. A golden file keeps a run's command and standard input and what
// came out of it, small enough to review: the exit status and both output streams exactly; the
// trace as its 64-bit FNV-1a, its line and byte counts and its first lines verbatim, so that a
// difference can be read; the snapshot as the FNV-1a of its decoded RGB pixels and its size, so
// that another PNG encoding of the same picture is no difference.
//
// tests/golden/NAME.golden holds one item a line:
//
//   # what the run pins                 comment lines, any number, before everything else
//   argument --trace={trace}            a program argument, one a line, in order; {trace} and
//                                       {snapshot} stand for the files the run writes
//   stdin "\x1b[Cx"                     standard input, quoted with C escapes (\xHH: two digits)
//   status 0                            the exit status
//   stdout "\a\n"                       standard output, quoted
//   stderr ""                           standard error, quoted
//   snapshot width=640 height=480 rgb-fnv1a64=0123456789abcdef    or "snapshot none"
//   trace lines=1234 bytes=56789 fnv1a64=0123456789abcdef          or "trace none"
//   trace-head 60                       then that many of the trace's first lines, verbatim
//
// A file with only its comments, arguments and standard input is a run not recorded yet.
#pragma once

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/png_file.h"
#include "support/run_program.h"

namespace test_support {

// 64-bit FNV-1a: fixed, a few lines long and quick over a trace of megabytes, and a change of any
// byte changes it.
inline uint64_t fnv1a_64(std::string_view bytes) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3u;
    }
    return hash;
}

inline std::string hex_digest(uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

// The one-letter C escapes, each with the byte it stands for.
inline constexpr std::pair<char, char> letter_escapes[] = {
    {'\\', '\\'}, {'"', '"'}, {'a', '\a'}, {'t', '\t'}, {'n', '\n'}, {'r', '\r'},
};

// Bytes in double quotes with C escapes, as the trace quotes strings. A hex escape always has two
// digits, so the text after it is never taken into it.
inline std::string quote(std::string_view bytes) {
    std::string quoted = "\"";
    for (char byte : bytes) {
        auto escape = std::find_if(std::begin(letter_escapes), std::end(letter_escapes),
                                   [byte](const auto& pair) { return pair.second == byte; });
        const auto code = static_cast<unsigned char>(byte);
        if (escape != std::end(letter_escapes)) {
            quoted += {'\\', escape->first};
        } else if (code < 0x20 || code >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", code);
            quoted += hex;
        } else {
            quoted += byte;
        }
    }
    return quoted + "\"";
}

// The bytes that quote() gave text for. False when text is not in that form.
inline bool unquote(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    text = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            return false;
        }
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        const char letter = text[i];
        auto escape = std::find_if(std::begin(letter_escapes), std::end(letter_escapes),
                                   [letter](const auto& pair) { return pair.first == letter; });
        unsigned value = 0;
        const char* digits = text.data() + i + 1;
        if (escape != std::end(letter_escapes)) {
            bytes += escape->second;
        } else if (letter == 'x' && i + 2 < text.size() &&
                   std::from_chars(digits, digits + 2, value, 16).ptr == digits + 2) {
            bytes += static_cast<char>(value);
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// A trace as a golden file keeps it.
struct TraceSummary {
    static constexpr size_t head_line_count = 60;

    bool present = false;  // false when the run wrote no trace
    uint64_t digest = 0;   // FNV-1a of the whole file
    size_t lines = 0;      // a last line without its newline counts too
    size_t bytes = 0;
    std::vector<std::string> head;  // the first head_line_count lines, or all when fewer

    std::string describe() const {
        if (!present) {
            return "none";
        }
        return "lines=" + std::to_string(lines) + " bytes=" + std::to_string(bytes) +
               " fnv1a64=" + hex_digest(digest);
    }
};

// Called after a run with the path its --trace named.
inline TraceSummary summarise_trace_file(const std::string& path) {
    TraceSummary summary;
    if (!std::ifstream(path)) {
        return summary;
    }
    const std::string text = read_file(path);
    summary.present = true;
    summary.digest = fnv1a_64(text);
    summary.bytes = text.size();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (summary.head.size() < TraceSummary::head_line_count) {
            summary.head.push_back(text.substr(start, end - start));
        }
        ++summary.lines;
        start = end + 1;
    }
    return summary;
}

// A snapshot as a golden file keeps it: its pixels, not its PNG bytes.
struct SnapshotSummary {
    bool present = false;  // false when the run wrote no snapshot
    unsigned width = 0, height = 0;
    uint64_t digest = 0;  // FNV-1a of the RGB bytes, row after row

    std::string describe() const {
        if (!present) {
            return "none";
        }
        return "width=" + std::to_string(width) + " height=" + std::to_string(height) +
               " rgb-fnv1a64=" + hex_digest(digest);
    }
};

// Called after a run with the path its --snapshot named. A missing file is a run that wrote no
// snapshot; false, with the reason in error, when a file is there but is no readable PNG.
inline bool summarise_snapshot_file(const std::string& path, SnapshotSummary& summary,
                                    std::string& error) {
    summary = SnapshotSummary{};
    if (!std::ifstream(path)) {
        return true;
    }
    RgbImage image;
    if (!read_png_rgb(path, image, error)) {
        return false;
    }
    summary.present = true;
    summary.width = image.width;
    summary.height = image.height;
    summary.digest = fnv1a_64(
        std::string_view(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size()));
    return true;
}

// What came out of one run.
struct GoldenOutcome {
    int status = -1;
    std::string output;  // standard output
    std::string error;   // standard error
    SnapshotSummary snapshot;
    TraceSummary trace;
};

// One golden file.
struct GoldenFile {
    std::vector<std::string> comments;     // whole lines, each beginning with '#'
    std::vector<std::string> arguments;    // with {trace} and {snapshot} in them
    std::string input;                     // standard input
    std::optional<GoldenOutcome> outcome;  // absent until the run is recorded
};

// The arguments with {trace} and {snapshot} replaced by the paths of this run's files.
inline std::vector<std::string> with_run_files(std::vector<std::string> arguments,
                                               const std::string& trace_path,
                                               const std::string& snapshot_path) {
    auto replace = [](std::string& argument, std::string_view name, const std::string& path) {
        for (size_t at = argument.find(name); at != std::string::npos;
             at = argument.find(name, at + path.size())) {
            argument.replace(at, name.size(), path);
        }
    };
    for (std::string& argument : arguments) {
        replace(argument, "{trace}", trace_path);
        replace(argument, "{snapshot}", snapshot_path);
    }
    return arguments;
}

namespace golden_detail {

// The value of the field "name=value" in fields[index].
inline bool field(const std::vector<std::string_view>& fields, size_t index, std::string_view name,
                  std::string_view& value) {
    if (index >= fields.size() || !fields[index].starts_with(name) ||
        fields[index].substr(name.size(), 1) != "=") {
        return false;
    }
    value = fields[index].substr(name.size() + 1);
    return true;
}

// The whole of text as a number in the base given.
template <typename Number>
bool number(std::string_view text, Number& value, int base = 10) {
    return !text.empty() &&
           std::from_chars(text.data(), text.data() + text.size(), value, base).ptr ==
               text.data() + text.size();
}

inline std::vector<std::string_view> blank_separated(std::string_view text) {
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find(' ', start), text.size());
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// A summary as describe() gives it: "none", or three fields named as given, two counts and a
// digest of sixteen hex digits.
template <typename First, typename Second>
bool parse_summary(std::string_view text, const std::string_view (&names)[3], bool& present,
                   First& first, Second& second, uint64_t& digest) {
    present = text != "none";
    if (!present) {
        return true;
    }
    std::vector<std::string_view> fields = blank_separated(text);
    std::string_view values[3];
    for (size_t index = 0; index < 3; ++index) {
        if (!field(fields, index, names[index], values[index])) {
            return false;
        }
    }
    return fields.size() == 3 && number(values[0], first) && number(values[1], second) &&
           values[2].size() == 16 && number(values[2], digest, 16);
}

}  // namespace golden_detail

// Called by the golden test with a golden file's text. False, with the line and the reason in
// error, when the text is not in the form above.
inline bool parse_golden(const std::string& text, GoldenFile& run, std::string& error) {
    using namespace golden_detail;
    run = GoldenFile{};
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    size_t index = 0;
    auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(index + 1) + ": " + reason;
        return false;
    };
    while (index < lines.size() && lines[index].starts_with('#')) {
        run.comments.push_back(lines[index++]);
    }
    // The outcome's items, each wanted once; all of them make a recorded run.
    constexpr std::string_view outcome_items[] = {"status",   "stdout", "stderr",
                                                  "snapshot", "trace",  "trace-head"};
    std::vector<bool> seen(std::size(outcome_items), false);
    GoldenOutcome outcome;
    bool input_seen = false;
    for (; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        const size_t blank = std::min(line.find(' '), line.size());
        const std::string_view key = line.substr(0, blank);
        const std::string_view value = line.substr(std::min(blank + 1, line.size()));
        if (key == "argument") {
            run.arguments.emplace_back(value);
            continue;
        }
        if (key == "stdin") {
            if (input_seen || !unquote(value, run.input)) {
                return fail("want one stdin, quoted");
            }
            input_seen = true;
            continue;
        }
        size_t item = 0;
        while (item < std::size(outcome_items) && outcome_items[item] != key) {
            ++item;
        }
        if (item == std::size(outcome_items)) {
            return fail("unknown item '" + std::string(key) + "'");
        }
        if (seen[item]) {
            return fail("'" + std::string(key) + "' given twice");
        }
        seen[item] = true;
        bool valid = true;
        size_t head_lines = 0;
        if (key == "status") {
            valid = number(value, outcome.status);
        } else if (key == "stdout") {
            valid = unquote(value, outcome.output);
        } else if (key == "stderr") {
            valid = unquote(value, outcome.error);
        } else if (key == "snapshot") {
            SnapshotSummary& snapshot = outcome.snapshot;
            valid = parse_summary(value, {"width", "height", "rgb-fnv1a64"}, snapshot.present,
                                  snapshot.width, snapshot.height, snapshot.digest);
        } else if (key == "trace") {
            TraceSummary& trace = outcome.trace;
            valid = parse_summary(value, {"lines", "bytes", "fnv1a64"}, trace.present, trace.lines,
                                  trace.bytes, trace.digest);
        } else if (number(value, head_lines) && index + head_lines + 1 == lines.size()) {
            // The head is the rest of the file.
            outcome.trace.head.assign(lines.begin() + static_cast<long>(index) + 1, lines.end());
            break;
        } else {
            return fail("trace-head must give the number of lines that end the file");
        }
        if (!valid) {
            return fail("cannot read the value of '" + std::string(key) + "'");
        }
    }
    size_t seen_count = static_cast<size_t>(std::count(seen.begin(), seen.end(), true));
    if (seen_count == seen.size()) {
        run.outcome = outcome;
    } else if (seen_count != 0) {
        error =
            "a recorded outcome needs all of status, stdout, stderr, snapshot, trace and "
            "trace-head";
        return false;
    }
    return true;
}

// The text of a golden file, in the form parse_golden reads.
inline std::string format_golden(const GoldenFile& run) {
    std::string text;
    for (const std::string& comment : run.comments) {
        text += comment + "\n";
    }
    for (const std::string& argument : run.arguments) {
        text += "argument " + argument + "\n";
    }
    text += "stdin " + quote(run.input) + "\n";
    if (run.outcome) {
        const GoldenOutcome& outcome = *run.outcome;
        text += "status " + std::to_string(outcome.status) + "\n";
        text += "stdout " + quote(outcome.output) + "\n";
        text += "stderr " + quote(outcome.error) + "\n";
        text += "snapshot " + outcome.snapshot.describe() + "\n";
        text += "trace " + outcome.trace.describe() + "\n";
        text += "trace-head " + std::to_string(outcome.trace.head.size()) + "\n";
        for (const std::string& line : outcome.trace.head) {
            text += line + "\n";
        }
    }
    return text;
}

// Where an observed trace head first parts from the recorded one, for a failure message.
inline std::string head_difference(const std::vector<std::string>& recorded,
                                   const std::vector<std::string>& observed) {
    size_t line = 0;
    while (line < recorded.size() && line < observed.size() && recorded[line] == observed[line]) {
        ++line;
    }
    if (line == recorded.size() && line == observed.size()) {
        return "the first " + std::to_string(line) +
               " lines agree, so the difference is further on";
    }
    auto shown = [line](const std::vector<std::string>& head) {
        return line < head.size() ? quote(head[line]) : std::string("(no line)");
    };
    return "line " + std::to_string(line + 1) + " differs:\n  recorded: " + shown(recorded) +
           "\n  observed: " + shown(observed);
}

}  // namespace test_support

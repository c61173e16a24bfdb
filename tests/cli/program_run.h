#pragma once

// Runs the real corvane-convert program and collects its exit status, standard output and standard
// error, for tests that check what a script sees.
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/table_builder.h"

namespace corvane::testing {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;

    // Standard error line by line, the summary's time written as "T".
    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(std::regex_replace(err, std::regex(" in [0-9]+\\.[0-9]+ s"), " in T s"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A shell command's exit status and standard output.
inline RunResult runShell(const std::string& command) {
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `locale`: the LC_ALL the program runs under; the plain C locale unless a test says otherwise, so the
// system's code page and formats are the same on every machine.
inline RunResult run(const std::vector<std::string>& args, const TempDir& dir, const std::string& locale = "C") {
    std::string command = "LC_ALL=" + shellQuoted(locale) + " " + shellQuoted(CORVANE_CONVERT_EXE);
    for (const auto& a : args) command += " " + shellQuoted(a);
    const auto errFile = dir / "stderr.txt";
    command += " 2>" + shellQuoted(errFile.string());
    RunResult r = runShell(command);
    r.err = readFile(errFile);
    std::filesystem::remove(errFile);
    return r;
}

}  // namespace corvane::testing

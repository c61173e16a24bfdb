// The manual page, written for people, and the bash completion, as a user meets them.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

// The long options --help lists, in its order.
std::vector<std::string> longOptions(const std::string& help) {
    // Only lines that start with two spaces and a dash count. From each, the leading words that
    // start with '-' are taken, so "  -o, --out DIR" yields "--out" and stops at DIR, and
    // "--quote, --no-quote" yields both.
    std::vector<std::string> options;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            if (word.back() == ',') word.pop_back();
            if (word.rfind("--", 0) == 0) options.push_back(word);
        }
    }
    return options;
}

TEST(ManualPage, DescribesEveryOptionOfTheHelp) {
    TempDir dir;
    // The page is looked for beside the built executable.
    const auto page = std::filesystem::path(CORVANE_CONVERT_EXE).parent_path() / "corvane-convert.1";
    ASSERT_TRUE(std::filesystem::exists(page)) << "the build copies it from resources/";
    const std::string manual = readFile(page);
    const auto options = longOptions(run({"--help"}, dir).out);
    // A floor of 18 makes the test fail, instead of passing with nothing checked, when the help
    // parse finds few options.
    EXPECT_GE(options.size(), 18u);
    for (std::string option : options) {
        std::string roff;  // "--trim" is "\-\-trim" in roff
        for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find(roff), std::string::npos) << option;
    }
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH \"THE CSV IT WRITES\"",
                                ".SH \"VALUE FORMATS\"", ".SH ENVIRONMENT", ".SH FILES", ".SH \"EXIT STATUS\"",
                                ".SH EXAMPLES"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    // man reads it without a warning.
    const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + shellQuoted(page.string()) +
                                " 2>&1 >/dev/null";
    // The check runs only where man is installed. The order "2>&1 >/dev/null" sends man's warnings
    // into the pipe and throws away the rendered page.
    if (std::system("command -v man >/dev/null 2>&1") == 0) {
        FILE* pipe = popen(command.c_str(), "r");
        std::string warnings;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) warnings.append(buffer, n);
        pclose(pipe);
        EXPECT_EQ(warnings, "");
    }
}

// What bash offers for the last of `words`, the words typed so far on a corvane-convert command line.
std::vector<std::string> completions(const std::vector<std::string>& words, const TempDir& dir) {
    // Runs bash in the test folder, so file names come back relative. The script is sourced,
    // COMP_WORDS is filled with the executable path and the words, and COMP_CWORD points at the
    // last word. The function gets the current and previous word, and the offers are sorted so the
    // comparison does not depend on their order.
    std::string command = "cd " + shellQuoted(dir.path().string()) + " && bash -c " +
                          shellQuoted("source " CORVANE_SOURCE_DIR "/resources/corvane-convert.bash-completion; "
                                      "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                      "_corvane_convert \"$1\" \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\"; "
                                      "printf '%s\\n' \"${COMPREPLY[@]}\" | sort") +
                          " _ " + shellQuoted(CORVANE_CONVERT_EXE);
    // Each word is quoted, so an empty word still reaches bash as an empty argument.
    for (const auto& w : words) command += " " + shellQuoted(w);
    std::vector<std::string> offered;
    FILE* pipe = popen(command.c_str(), "r");
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // Empty lines are dropped, so when nothing is offered the result is an empty vector rather
        // than one blank entry.
        if (!text.empty()) offered.push_back(text);
    }
    pclose(pipe);
    return offered;
}

// The folder holds tables in both letter cases, a .Tab file and a .txt file. Without --ext only
// .dbf files in any case and folders are offered; "--ext tab" brings in legacy.Tab.
TEST(BashCompletion, OffersOptionsValuesAndTables) {
    TempDir dir;
    std::filesystem::create_directories(dir / "old" / "older");
    std::ofstream(dir / "legacy.Tab") << "";
    std::ofstream(dir / "orders.dbf") << "";
    std::ofstream(dir / "ITEMS.DBF") << "";
    std::ofstream(dir / "notes.txt") << "";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;
    } cases[] = {
        {{"--tr"}, {"--trim"}},
        {{"--s"}, {"--salvage", "--source-encoding", "--sql", "--strict"}},
        {{"-d", "s"}, {"semicolon"}},
        {{"--for", "s"}, {"sqlite"}},
        {{"-e", ""}, {"system", "utf-8", "utf-8-bom", "windows"}},
        {{"--locale", "de_"}, {"de_AT", "de_BE", "de_CH", "de_DE", "de_IT", "de_LI", "de_LU"}},
        {{"-s", "cp86"}, {"cp861", "cp865", "cp866"}},
        {{"-o", ""}, {"-", "old"}},
        {{"-o", "old/"}, {"old/older"}},  // folders are descended into
        {{"--quote", "n"}, {"needed", "none"}},
        {{"--line-ending", ""}, {"crlf", "lf"}},
        {{"--ext", "tab", ""}, {"legacy.Tab", "old"}},
        {{"--fields", ""}, {}},
        {{""}, {"ITEMS.DBF", "old", "orders.dbf"}},
    };
    for (const Case& c : cases) EXPECT_EQ(completions(c.words, dir), c.offered) << c.words.front();
}

}  // namespace
}  // namespace corvane::testing

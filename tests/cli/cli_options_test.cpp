#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/delimiter_text.h"

namespace corvane::cli {
namespace {

// The command line keeps the delimiter and quoting where the window keeps them, in the conversion
// options: the text the engine writes comes from there alone.
TEST(CliOptions, TheDelimiterAndQuotingLiveInTheConversionOptions) {
    using conversion::DelimiterChoice;
    struct Case {
        std::vector<const char*> args;
        DelimiterChoice choice;
        std::string other;
        std::string written;
        bool quotes;
    } cases[] = {
        {{}, DelimiterChoice::Comma, "", ",", true},
        {{"-d", "comma-space"}, DelimiterChoice::CommaSpace, "", ", ", true},
        {{"-d", "semicolon", "--no-quote"}, DelimiterChoice::Semicolon, "", ";", false},
        {{"-d", "tab"}, DelimiterChoice::Tab, "", "\t", true},
        {{"--delimiter", "||", "--no-quote"}, DelimiterChoice::OtherText, "||", "||", false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"corvane-convert"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("t.dbf");
        const ParseOutcome outcome = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(outcome.run) << outcome.output;
        const conversion::ConversionOptions& o = outcome.options.conversion;
        EXPECT_EQ(o.delimiterChoice, c.choice);
        EXPECT_EQ(o.otherDelimiter, c.other);
        EXPECT_EQ(conversion::DelimiterText(o.delimiterChoice, o.otherDelimiter), c.written);
        EXPECT_EQ(o.encloseInQuotes, c.quotes);
    }
}

}  // namespace
}  // namespace corvane::cli

// A table's own bytes (field names, a Visual FoxPro backlink, its file name) never reach the terminal
// as control characters: they are written out as \xNN, and --json escapes them as JSON does.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/program_run.h"

namespace corvane::testing {
namespace {

const std::string kTitle = "\x1B]0;title\x07";  // sets the terminal's title
const std::string kHide = "\x1B[8mX";           // hides what follows
// 252 bytes of escape sequences and bytes no code page decodes, room for the container's name.
const std::string kBacklink = "\x1B]0;owned\x07\x1B[8m" + std::string(230, '\xFF') + "\xC2\x9B" "2J.dbc";

// Every byte a terminal could act on: control characters other than the line end, and the C1 controls.
std::string controlBytes(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && i + 1 < text.size() &&
                                                      static_cast<unsigned char>(text[i + 1]) < 0xA0))
            found += "[" + std::to_string(c) + " at " + std::to_string(i) + "]";
    }
    return found;
}

// The JSON strings of `document` at `key`, decoded by Python's json module, each on a line as Python's
// repr of its UTF-8 bytes: compared with the bytes they came from.
std::string decodedJson(const std::string& document, const std::string& key, const TempDir& dir) {
    const auto file = dir / "document.json";
    std::ofstream(file, std::ios::binary) << document;
    const std::string command = "python3 -c 'import json, sys\n"
                                "def walk(v):\n"
                                "    if isinstance(v, dict):\n"
                                "        for k, x in v.items():\n"
                                "            if k == sys.argv[2]: print(repr(x.encode()) if isinstance(x, str) else x)\n"
                                "            walk(x)\n"
                                "    elif isinstance(v, list):\n"
                                "        for x in v: walk(x)\n"
                                "for line in open(sys.argv[1], encoding=\"utf-8\"): walk(json.loads(line))' " +
                                shellQuoted(file.string()) + " " + shellQuoted(key);
    const RunResult r = runShell(command);
    return r.exitCode == 0 ? r.out : "python3 failed: " + r.out;
}

// Python's repr of bytes, for comparison with decodedJson.
std::string pythonBytes(const std::string& bytes) {
    std::string r = "b'";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        if (c == '\\' || c == '\'') r += std::string("\\") + ch;
        else if (c == '\t') r += "\\t";
        else if (c == '\n') r += "\\n";
        else if (c == '\r') r += "\\r";
        else r += c >= 0x20 && c < 0x7F ? std::string(1, ch) : hex;
    }
    return r + "'\n";
}

class HostileText : public ::testing::Test {
protected:
    HostileText() {
        // Field names with escape sequences; a date that is no real day warns naming its field, and a
        // memo pointer past the memo file fails naming it.
        TableBuilder names(0x83);
        names.languageDriver(0x03).field(kTitle, 'C', 4).field(kHide, 'D', 8).field("NOTE", 'M', 10);
        names.record({"a", "20241345", "       999"});
        names.write(dir / "names.dbf");
        TableBuilder dates(0x03);
        dates.languageDriver(0x03).field(kTitle, 'C', 4).field(kHide, 'D', 8);
        dates.record({"a", "20241345"});
        dates.write(dir / "dates.dbf");
        // A Visual FoxPro table bound to a container that is not there.
        TableBuilder linked(0x30);
        linked.languageDriver(0x03).backlink(kBacklink).field("ID", 'I', 4);
        linked.record({le32(1)});
        linked.write(dir / "linked.dbf");
        // A file name of its own with an escape sequence, as an unpacked archive may hold.
        TableBuilder plain(0x03);
        plain.field("CITY", 'C', 4).record({"Oslo"});
        plain.write(dir / ("t" + kTitle + ".dbf"));
    }
    std::string p(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
};

TEST_F(HostileText, ErrorsWarningsAndVerboseLinesWriteControlCharactersOut) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // parts of standard error, as written out
    };
    const Case cases[] = {
        {{p("names.dbf"), p("dates.dbf"), "-v"},
         {"names.dbf: field \\x1B[8mX", "dates.dbf: field \\x1B[8mX", "converted: " + p("dates.dbf")}},
        {{p("linked.dbf")}, {"Cannot open file \\x1B]0;owned\\x07\\x1B[8m\\xFF\\xFF", "\\xFF\\u009B2J.dbc: the table"}},
        {{p("t" + kTitle + ".dbf"), "-v"}, {"converted: " + dir.path().string() + "/t\\x1B]0;title\\x07.dbf -> "}},
        {{p("dates.dbf"), "--fields", "NONE"}, {"\\x1B]0;title\\x07, \\x1B[8mX"}},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args, dir);
        EXPECT_EQ(controlBytes(r.err), "") << r.err;
        for (const auto& part : c.shown) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    }
}

TEST_F(HostileText, InfoTextWritesControlCharactersOutAndJsonKeepsThem) {
    const RunResult text = run({p("names.dbf"), p("linked.dbf"), p("t" + kTitle + ".dbf"), "--info"}, dir);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(controlBytes(text.out + text.err), "") << text.out << text.err;
    for (const std::string part : {"    \\x1B]0;title\\x07  C ", "    \\x1B[8mX          D ",
                                   "  database       \\x1B]0;owned\\x07\\x1B[8m\\xFF", "\\u009B2J.dbc (missing",
                                   "/t\\x1B]0;title\\x07.dbf\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    const RunResult json = run({p("names.dbf"), p("linked.dbf"), "--info", "--json"}, dir);
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(controlBytes(json.out + json.err), "") << json.out << json.err;
    EXPECT_NE(json.out.find("\"name\":\"\\u001B]0;title\\u0007\""), std::string::npos) << json.out;
    // The characters come back as the table holds them; bytes that are no text become U+FFFD.
    EXPECT_EQ(decodedJson(json.out, "name", dir), pythonBytes(kTitle) + pythonBytes(kHide) + pythonBytes("NOTE") +
                                                      pythonBytes("ID"));
    std::string link = kBacklink;
    for (std::size_t at; (at = link.find('\xFF')) != std::string::npos;) link.replace(at, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(decodedJson(json.out, "database", dir), "None\n" + pythonBytes(link));
}

}  // namespace
}  // namespace corvane::testing

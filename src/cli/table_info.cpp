/*
 * Describes tables as aligned text or as one JSON object per table. describeTables opens each
 * table with read options that allow a missing container and only describe, then hands the reader
 * to one of the two builders. Both builders count deleted records by reading every record, then
 * take the layout, warnings and fields. Values from a table or its path go through shownText in
 * text or are escaped in JSON.
 */
#include "cli/table_info.h"

#include <algorithm>
#include <cstdio>

#include "cli/messages.h"
#include "cli/run_report.h"
#include "codepage/code_page_ids.h"
#include "util/shown_text.h"
#include "util/utf8_path.h"
#include "util/utf8.h"

namespace corvane::cli {

namespace {

std::string hexByte(std::uint8_t b) {
    char text[8];
    // Always four characters, for example 0x30.
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// A JSON string: quotes, backslashes and control characters escaped (DEL and the C1 controls too,
// which JSON allows raw but a terminal may obey); bytes that are not UTF-8 (a path or a container
// name as stored) become U+FFFD so the document stays valid.
void appendJsonString(std::string_view text, std::string& out) {
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A length of 0 marks a byte that starts no valid UTF-8 sequence. It is replaced and
        // stepped over alone, so the next byte gets a fresh check.
        const std::size_t length = util::utf8SequenceLength(text, i);
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (length == 0) {
            out.append("\\uFFFD");
        } else if (c < 0x20 || c == 0x7F || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c1 ? static_cast<unsigned char>(text[i + 1]) : c);
            out.append(escaped);
        } else {
            out.append(text.substr(i, length));
        }
        i += length == 0 ? 1 : length;
    }
    out.push_back('"');
}

// Characters, not bytes, for lining up columns.
std::size_t displayWidth(std::string_view utf8) {
    // Counts the bytes that start a character: "Zürich" is 7 bytes but width 6.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !util::isUtf8Continuation(static_cast<unsigned char>(c)); }));
}

std::string padded(std::string_view text, std::size_t width) {
    std::string out(text);
    // Text already at or past width comes back unpadded and is never cut.
    out.append(width > displayWidth(text) ? width - displayWidth(text) : 0, ' ');
    return out;
}

std::string memoText(const dbf::TableLayout& layout) {
    if (layout.memoFile.empty()) return "none";
    if (layout.memoNotRegular) return layout.memoFile + " (not a regular file)";
    return layout.memoMissing ? layout.memoFile + " (missing)" : layout.memoFile;
}

std::string containerText(const dbf::TableLayout& layout) {
    if (layout.container.empty()) return "none";
    if (layout.containerMissing) return layout.container + " (missing; short field names kept)";
    return layout.container + (layout.longNamesFromContainer ? " (long field names from it)" : " (short field names kept)");
}

// The records marked deleted: every record is walked, as the conversion would.
std::uint64_t deletedRecords(dbf::TableReader& table) {
    std::uint64_t live = 0;
    while (table.next()) ++live;
    // The reader's position after the last record, less the records next() returned: 10 positions
    // and 8 returned give 2. The reader is left past its end.
    return table.recordPosition() - live;
}

std::string isoDate(const dbf::CalendarDate& date) {
    // A year of 0 means no date, which the callers show as "none" or null.
    if (date.year == 0) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

}  // namespace

std::string versionName(std::uint8_t version) {
    switch (version) {
    case 0x02: return "dBASE II";
    case 0x03: return "dBASE III or later, FoxBASE, FoxPro, without memo";
    case 0x04: return "dBASE 7";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro with autoincrement";
    case 0x32: return "Visual FoxPro with varchar or varbinary";
    case 0x43: return "dBASE IV SQL system table";
    case 0x63: return "dBASE IV SQL table";
    case 0x7B: return "dBASE IV with memo";
    case 0x83: return "dBASE III with memo";
    case 0x8B: return "dBASE IV with memo";
    case 0x8C: return "dBASE 7 with memo";
    case 0xCB: return "dBASE IV SQL table with memo";
    case 0xF5: return "FoxPro 2 with memo";
    case 0xFB: return "FoxBASE with memo";
    // Any byte not listed is "unknown"; the text form shows the hexadecimal byte beside it anyway.
    default: return "unknown";
    }
}

std::string describeTableAsText(const std::string& path, dbf::TableReader& table) {
    const std::uint64_t deleted = deletedRecords(table);
    const dbf::TableLayout layout = table.layout();
    const std::string lastUpdate = isoDate(layout.lastUpdate);
    // Every value may hold a table's own bytes: written out, so none acts on the terminal.
    std::string out = util::shownText(path) + "\n";
    auto line = [&](std::string_view label, const std::string& value) {
        // Labels are padded to 15 characters so the values line up.
        out.append("  ").append(padded(label, 15)).append(util::shownText(value)).append("\n");
    };
    line("version", hexByte(table.version()) + " " + versionName(table.version()));
    line("code page", codepage::codePageDisplayName(table.codePage()) + " (" + table.codePageSource() + ")");
    line("records", std::to_string(layout.headerRecords) + " in the header, " + std::to_string(layout.fileRecords) +
                        " in the file, " + std::to_string(deleted) + " deleted");
    line("last update", lastUpdate.empty() ? "none" : lastUpdate);
    line("header length", std::to_string(layout.headerLength) + " bytes");
    line("record length", std::to_string(layout.recordLength) + " bytes");
    line("memo file", memoText(layout));
    line("database", containerText(layout));
    for (const auto& warning : table.warnings()) line("warning", warning);

    const auto& fields = table.fields();
    std::vector<std::string> names;
    // Starts at 4, the width of the "name" heading, and grows to the widest name as shown,
    // measured after shownText.
    std::size_t nameWidth = 4;
    for (const auto& f : fields) {
        names.push_back(util::shownText(f.name));
        nameWidth = std::max(nameWidth, displayWidth(names.back()));
    }
    line("fields", std::to_string(fields.size()));
    out.append("    ").append(padded("name", nameWidth)).append("  type  length  decimals  flags\n");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dbf::Field& f = fields[i];
        char numbers[64];
        // Type is left-aligned in 4, length right-aligned in 6 and decimals in 8, the widths of
        // the headings type, length and decimals.
        std::snprintf(numbers, sizeof numbers, "  %-4c  %6u  %8u", f.type, static_cast<unsigned>(f.length),
                      static_cast<unsigned>(f.decimals));
        std::string flags;
        // A negative bit index means the field has no such bit; a field with both shows "nullable
        // varlength".
        if (f.nullBit >= 0) flags = "nullable";
        if (f.varLengthBit >= 0) flags += flags.empty() ? "varlength" : " varlength";
        out.append("    ").append(padded(names[i], nameWidth)).append(numbers);
        if (!flags.empty()) out.append("  ").append(flags);
        out.append("\n");
    }
    return out;
}

std::string describeTableAsJson(const std::string& path, dbf::TableReader& table) {
    const std::uint64_t deleted = deletedRecords(table);
    const dbf::TableLayout layout = table.layout();
    // The path opens the object, so every later key is written with a leading comma.
    std::string out = "{\"path\":";
    appendJsonString(path, out);
    auto number = [&](std::string_view key, std::uint64_t value) {
        out.append(",\"").append(key).append("\":").append(std::to_string(value));
    };
    auto text = [&](std::string_view key, std::string_view value) {
        out.append(",\"").append(key).append("\":");
        appendJsonString(value, out);
    };
    auto textOrNull = [&](std::string_view key, std::string_view value) {
        if (value.empty()) {
            out.append(",\"").append(key).append("\":null");
        } else {
            text(key, value);
        }
    };
    auto flag = [&](std::string_view key, bool value) {
        out.append(",\"").append(key).append("\":").append(value ? "true" : "false");
    };
    number("version", table.version());
    text("versionName", versionName(table.version()));
    text("codePage", codepage::codePageDisplayName(table.codePage()));
    text("codePageSource", table.codePageSource());
    number("headerRecords", layout.headerRecords);
    number("fileRecords", layout.fileRecords);
    number("deletedRecords", deleted);
    textOrNull("lastUpdate", isoDate(layout.lastUpdate));
    number("headerLength", layout.headerLength);
    number("recordLength", layout.recordLength);
    textOrNull("memoFile", layout.memoFile);
    flag("memoMissing", layout.memoMissing);
    textOrNull("database", layout.container);
    flag("databaseMissing", layout.containerMissing);
    flag("longNamesFromDatabase", layout.longNamesFromContainer);
    out.append(",\"warnings\":[");
    for (const auto& warning : table.warnings()) {
        // The first element directly follows '['; every later one gets a comma.
        if (out.back() != '[') out.push_back(',');
        appendJsonString(warning, out);
    }
    out.append("],\"fields\":[");
    for (const auto& f : table.fields()) {
        if (out.back() != '[') out.push_back(',');
        out.append("{\"name\":");
        appendJsonString(f.name, out);
        text("type", std::string_view(&f.type, 1));
        number("length", f.length);
        number("decimals", f.decimals);
        flag("nullable", f.nullBit >= 0);
        flag("varLength", f.varLengthBit >= 0);
        out.push_back('}');
    }
    // Each object ends with a line break, giving one JSON document per line with no enclosing
    // array.
    out.append("]}\n");
    return out;
}

int describeTables(const CollectedInputs& inputs, dbf::ReadOptions readOptions, bool json, bool strict,
                   std::ostream& out, std::ostream& err) {
    // Describe what is there even when a container or memo file is not.
    readOptions.allowMissingContainer = true;
    readOptions.describeOnly = true;
    for (const auto& problem : inputs.problems) err << errorLine(problem);
    bool failed = !inputs.problems.empty(), warned = false, described = false;
    for (const std::string& path : inputs.tables) {
        try {
            const auto table = dbf::TableReader::open(util::pathFromUtf8(path), readOptions);
            // Text descriptions are parted by a blank line; JSON objects already end in their own
            // line break.
            if (described && !json) out << "\n";
            out << (json ? describeTableAsJson(path, *table) : describeTableAsText(path, *table));
            described = true;
            warned = warned || !table->warnings().empty();
        } catch (const std::exception& e) {
            // The message names the table once: a leading file name is stripped before the path is
            // put in front.
            err << errorLine(path + ": " + withoutTableName(e.what(), path));
            failed = true;
        }
    }
    // Flushes before checking the stream, so a failed write shows up here and fails the run.
    out.flush();
    if (!out) {
        err << errorLine("the description could not be written to standard output");
        failed = true;
    }
    // 1 when an input was missing, a table would not open or the output failed, or when strict and
    // any table warned; else 0.
    return failed || (strict && warned) ? 1 : 0;
}

}  // namespace corvane::cli

/*
 * Writes the SQL that goes with converted CSV: a .sql file beside each CSV, or, for a single table
 * on standard output, the whole load in one transaction. Both ways reopen the table to build a
 * SqlSchema and pass it to the text builders. runSqlToStandardOutput runs the ordinary batch with
 * per-table reporting off and wraps its output. For PostgreSQL the CSV streams through COPY; for
 * SQLite the table converts into a temporary folder, and its CSV is turned back into INSERT
 * statements. writeSqliteInserts parses the CSV byte by byte, so long text never sits whole in
 * memory.
 */
#include "cli/sql_output.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>

#include "cli/messages.h"
#include "conversion/output_file.h"
#include "conversion/path_text.h"
#include "util/shown_text.h"
#include "util/utf8_path.h"

namespace corvane::cli {

namespace {

using conversion::Database;
using conversion::SqlType;

std::string tableNameOf(const std::string& tablePath) {
    return conversion::RemoveExtension(conversion::GetFileName(tablePath));
}

SqlSchema schemaOfTable(const std::string& tablePath, const dbf::ReadOptions& readOptions,
                        const std::vector<std::string>& fieldNames, Database database) {
    // A new reader is opened on the table; the schema comes from its fields as ChosenColumns picks
    // them, not from the CSV.
    const auto table = dbf::TableReader::open(util::pathFromUtf8(tablePath), readOptions);
    return sqlSchemaOf(*table, conversion::ChosenColumns(table->fields(), fieldNames), tableNameOf(tablePath), database);
}

void writeAll(std::FILE* out, std::string_view bytes) {
    // A short write becomes an exception, so the output stops rather than being silently cut;
    // empty bytes write nothing.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        throw std::runtime_error("standard output cannot be written");
}

// A folder of its own under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device seed;
        std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const auto base = std::filesystem::temp_directory_path();
        // Tries up to 100 random names. create_directory returns false when the name already
        // exists, and the loop moves on; the hundredth failure throws.
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = base / ("corvane-sql-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) {
                // Limits the folder to its owner; a failure here is ignored through ec, and the
                // folder is still used.
                std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made in " + base.string());
    }
    ~TemporaryFolder() {
        std::error_code ec;
        // Removes the folder with everything converted into it. Errors are dropped through ec,
        // because a throwing destructor would end the program.
        std::filesystem::remove_all(path_, ec);
    }
    // Not copyable: a copy would remove the same folder a second time when destroyed.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A value of a column that is not text, as a SQL literal; NULL when it is no value of the column.
std::string sqliteLiteral(SqlType type, const std::string& value) {
    // True when every byte of value is in allowed; an empty value passes too, so the numeric case
    // checks emptiness first.
    const auto only = [&](std::string_view allowed) { return value.find_first_not_of(allowed) == std::string::npos; };
    switch (type) {
    case SqlType::Integer:
    case SqlType::BigInt:
    case SqlType::Numeric:
    case SqlType::Double:
        // "12.50" goes out unquoted as 12.50, while "1E5" holds a letter and becomes NULL.
        return !value.empty() && only("0123456789+-.") ? value : "NULL";
    // Only the exact texts count: "True" is 1, "False" is 0, and anything else, "" or "T", is
    // NULL.
    case SqlType::Boolean: return value == "True" ? "1" : value == "False" ? "0" : "NULL";
    default: return quotedLiteral(value);
    }
}

// The longest value of a column that is not streamed that take() collects whole.
constexpr std::size_t kLongestShortValue = 4096;  // numbers, logical values: far shorter than this

}  // namespace

void writeSqlBeside(const std::string& tablePath, const BatchSettings& settings, conversion::ConversionResult& result) {
    // Only a converted table written to a file gets a .sql file; failed tables and standard output
    // are left as they are.
    if (result.status != conversion::ConversionStatus::Converted ||
        result.outputPath == conversion::kStandardOutputPath)
        return;
    try {
        const SqlSchema schema = schemaOfTable(tablePath, conversion::TableReadOptions(settings.text),
                                               settings.options.fieldNames, settings.options.database);
        const std::string text =
            sqlFileText(schema, settings.options.database, conversion::GetFileName(result.outputPath));
        std::string sqlPath = result.outputPath;
        // Swaps the last four bytes, so "out/orders.csv" becomes "out/orders.sql"; the output path
        // must end in a four-byte extension.
        sqlPath.replace(sqlPath.size() - 4, 4, ".sql");  // beside NAME.csv
        conversion::OutputFile file(sqlPath, tablePath);
        file.buffer().append(text);
        file.commit();
        // The schema's warnings, such as renamed repeated columns, are added only once the file is
        // written.
        result.warnings.insert(result.warnings.end(), schema.warnings.begin(), schema.warnings.end());
    } catch (const std::exception& e) {
        // Any failure, from reopening the table to a control character in a name that sqlFileText
        // rejects, turns the converted result into a failed one.
        result.status = conversion::ConversionStatus::Failed;
        result.reason = "the SQL file beside " + result.outputPath + " could not be written: " + e.what();
    }
}

void writeSqliteInserts(std::FILE* csv, const SqlSchema& schema, std::FILE* out) {
    const std::string insert = "INSERT INTO " + quotedIdentifier(schema.table) + " VALUES(";
    std::string buffer;  // what goes out, written whenever it grows large
    const auto flushIfFull = [&] {
        // Writes out once the buffer reaches 1 MiB (1 << 20 bytes), so memory stays bounded
        // whatever the size of the table.
        if (buffer.size() >= (1u << 20)) {
            writeAll(out, buffer);
            buffer.clear();
        }
    };
    // The first record is the CSV header: its fields are parsed but produce no output, and the
    // first endRecord clears this flag.
    bool header = true;
    std::size_t column = 0;
    // Quoted is inside "...". QuoteInQuoted follows a quote in there, which is either the first of
    // a doubled quote or the closing one. Unquoted is inside a bare field.
    enum class State { FieldStart, Quoted, QuoteInQuoted, Unquoted } state = State::FieldStart;
    bool streamed = false;  // the value goes out as it is read, inside a literal's quotes
    std::string value;      // or is collected first
    bool inRecord = false;
    const auto typeOf = [&](std::size_t k) {
        // Fields past the schema's columns are taken as text, so they are quoted rather than
        // dropped.
        return k < schema.columns.size() ? schema.columns[k].type : SqlType::Text;
    };
    const auto startRecord = [&] {
        if (!header) buffer += insert;
        inRecord = true;
    };
    const auto endField = [&](bool quoted) {
        if (!header) {
            if (column != 0) buffer += ", ";
            // A bare empty field is NULL; a quoted one goes on to sqliteLiteral as a value.
            if (!quoted && value.empty()) {
                buffer += "NULL";
            } else {
                buffer += sqliteLiteral(typeOf(column), value);
            }
        }
        value.clear();
        streamed = false;
        ++column;
    };
    const auto endRecord = [&] {
        if (!header) buffer += ");\n";
        header = false;
        column = 0;
        inRecord = false;
        flushIfFull();
    };
    const auto beginValue = [&] {
        const SqlType type = typeOf(column);
        // Texts, dates and bytes (the writer's own hexadecimal) go out as they come: a long memo never
        // waits whole in memory, nor is it cut.
        streamed = !header && (type == SqlType::Text || type == SqlType::Date || type == SqlType::Timestamp ||
                               type == SqlType::Bytes);
        if (streamed) {
            if (column != 0) buffer += ", ";
            buffer += type == SqlType::Bytes ? "X'" : "'";
        }
    };
    // A streamed value's separator went out with its opening quote.
    const auto endStreamedField = [&] {
        // For a text field "it's", beginValue opens the literal, take doubles the apostrophe and
        // this closes it: 'it''s'.
        if (!header) buffer += '\'';
        value.clear();
        streamed = false;
        ++column;
    };
    const auto take = [&](char c) {
        if (header) return;
        if (streamed) {
            if (c == '\'') buffer += '\'';
            buffer += c;
            flushIfFull();
        } else if (value.size() < kLongestShortValue) {
            value += c;
        } else {
            value = "-";  // no number is that long: NULL
        }
    };
    const auto finishField = [&](bool quoted) {
        if (streamed) {
            endStreamedField();
        } else {
            endField(quoted);
        }
    };

    char chunk[1 << 16];
    // Reads 64 KiB at a time. The parser's state lives outside the loop, so a field or a quote
    // pair split across two reads carries on.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, csv)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            switch (state) {
            case State::FieldStart:
                // Carriage returns outside quotes are dropped, so CR LF and LF line ends read
                // alike.
                if (c == '\r') break;
                if (!inRecord) {
                    if (c == '\n') break;  // no line is empty but a stray one
                    startRecord();
                }
                if (c == '"') {
                    beginValue();
                    state = State::Quoted;
                } else if (c == ',') {
                    endField(false);
                } else if (c == '\n') {
                    endField(false);
                    endRecord();
                } else {
                    take(c);
                    state = State::Unquoted;
                }
                break;
            case State::Quoted:
                if (c == '"') {
                    state = State::QuoteInQuoted;
                } else {
                    take(c);
                }
                break;
            case State::QuoteInQuoted:
                // A doubled quote inside quotes is one quote. Any other byte after a closing
                // quote, except CR, joins the field.
                if (c == '"') {
                    take('"');
                    state = State::Quoted;
                } else if (c == ',') {
                    finishField(true);
                    state = State::FieldStart;
                } else if (c == '\n') {
                    finishField(true);
                    endRecord();
                    state = State::FieldStart;
                } else if (c != '\r') {
                    take(c);
                }
                break;
            case State::Unquoted:
                if (c == ',') {
                    // An unquoted field holds at least one byte, so passing true does not change
                    // its literal; the NULL for empty bare fields comes from FieldStart.
                    endField(true);
                    state = State::FieldStart;
                } else if (c == '\n') {
                    endField(true);
                    endRecord();
                    state = State::FieldStart;
                } else if (c != '\r') {
                    take(c);
                }
                break;
            }
        }
    }
    // Completes a last record without a final line break. A file that ends on a line break leaves
    // FieldStart with no record open and adds nothing.
    if (state != State::FieldStart || inRecord) {
        finishField(state != State::FieldStart);
        endRecord();
    }
    writeAll(out, buffer);
}

std::vector<conversion::ConversionResult> runSqlToStandardOutput(const std::vector<std::string>& tables,
                                                                 const BatchSettings& settings, BatchProgress& progress,
                                                                 const std::function<bool()>& cancelled,
                                                                 std::FILE* out) {
    const Database database = settings.options.database;
    // A table is done once its SQL is written too: the caller reports it then, with the schema's warnings.
    BatchSettings quiet = settings;
    quiet.tableDone = nullptr;
    // The table as read: a copy of standard input where it came from there.
    const std::string& source = !settings.readFrom.empty() && !settings.readFrom[0].empty() ? settings.readFrom[0]
                                                                                             : tables[0];
    std::optional<SqlSchema> schema;
    try {
        // A schema is built only for exactly one table, so results[0] below is the only result;
        // any other count, or an unreadable table, runs the plain batch.
        if (tables.size() == 1)
            schema = schemaOfTable(source, conversion::TableReadOptions(settings.text), settings.options.fieldNames,
                                   database);
    } catch (const std::exception&) {
        // The conversion fails on the same table and says why.
    }
    if (!schema) return runBatch(tables, quiet, progress, cancelled);

    std::vector<conversion::ConversionResult> results;
    if (database == Database::PostgreSql) {
        // CREATE TABLE and COPY are flushed before the batch writes the CSV lines to the same
        // stream, so they arrive first.
        writeAll(out, "BEGIN;\n" + copyFromStandardInput(*schema));
        std::fflush(out);
        results = runBatch(tables, quiet, progress, cancelled);
        const bool converted = results[0].status == conversion::ConversionStatus::Converted;
        // The end mark ends its line as the CSV lines do, or the server refuses it. After a failure the
        // lines may stop half-way: a line break ends them, and the rows go.
        writeAll(out, converted ? "\\.\r\nCOMMIT;\n" : "\r\n\\.\r\nROLLBACK;\n");
        std::fflush(out);
        // Attached after the batch, so the caller's later report shows the schema's warnings with
        // the table.
        results[0].warnings.insert(results[0].warnings.end(), schema->warnings.begin(), schema->warnings.end());
    } else {
        // Its destructor removes the converted CSV when this branch ends, after the INSERTs are
        // written.
        const TemporaryFolder folder;
        BatchSettings toFolder = quiet;
        toFolder.options.saveLocation = conversion::SaveLocation::ToFolder;
        toFolder.options.outputFolder = util::pathToUtf8(folder.path());
        // The batch writes a .sql file there too, and takes over the schema's warnings with it.
        results = runBatch(tables, toFolder, progress, cancelled);
        conversion::ConversionResult& result = results[0];
        if (result.status == conversion::ConversionStatus::Converted) {
            std::FILE* csv = std::fopen(result.outputPath.c_str(), "rb");
            try {
                if (csv == nullptr) throw std::runtime_error("the converted lines cannot be read back");
                writeAll(out, "BEGIN;\n" + createTableStatement(*schema, database));
                writeSqliteInserts(csv, *schema, out);
                writeAll(out, "COMMIT;\n");
                std::fflush(out);
            } catch (const std::exception& e) {
                result.status = conversion::ConversionStatus::Failed;
                result.reason = e.what();
            }
            // Closed after the try, on the success path and the failure path alike.
            if (csv != nullptr) std::fclose(csv);
        }
        // Set whatever the outcome, so the report names standard output rather than a file in the
        // folder that is about to be removed.
        result.outputPath = std::string(conversion::kStandardOutputPath);
    }
    return results;
}

int describeTablesAsSql(const CollectedInputs& inputs, const dbf::ReadOptions& readOptions, Database database,
                        const std::vector<std::string>& fieldNames, bool quiet, bool toTerminal, std::ostream& out,
                        std::ostream& err) {
    // Input problems fail the run before any table is read.
    int status = inputs.problems.empty() ? 0 : 1;
    for (const std::string& problem : inputs.problems) err << errorLine(problem);
    for (std::size_t i = 0; i < inputs.tables.size(); ++i) {
        const std::string& path = inputs.tables[i];
        try {
            SqlSchema schema = schemaOfTable(path, readOptions, fieldNames, database);
            if (toTerminal) {
                // Read on a screen, not by a database: names show their control characters written out.
                schema.table = util::shownText(schema.table);
                for (std::string& name : schema.columnNames) name = util::shownText(name);
            }
            // A blank line goes before every statement after the first index, even when the first
            // table failed.
            if (i != 0) out << "\n";
            out << createTableStatement(schema, database);
            if (!quiet)
                for (const std::string& warning : schema.warnings) err << warningLine(path + ": " + warning);
        } catch (const dbf::TableError& e) {
            err << errorLine(e.what());  // it names the table
            status = 1;
        } catch (const std::exception& e) {
            // Other errors do not carry the path, so it is put in front.
            err << errorLine(path + ": " + e.what());
            status = 1;
        }
    }
    return status;
}

}  // namespace corvane::cli

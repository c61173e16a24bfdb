#include "shell/closing_message.h"

#include <map>
#include <string>

#include <QStringList>

#include "conversion/path_text.h"
#include "util/shown_text.h"

namespace corvane::shell {

namespace {

// A list longer than this many lines no longer reads well in a box.
constexpr qsizetype kLinesInTheBox = 15;
// How much of a long list the box still shows.
constexpr qsizetype kFirstLines = 8;
// A longer line is cut short in the box (a damaged table's backlink, a deep path); the whole line is
// under Show Details.
constexpr qsizetype kLongestLineInTheBox = 240;
// The box wraps lines at blanks only: a longer run without one gets zero-width break opportunities,
// so a long word or path wraps instead of widening the box past the screen.
constexpr qsizetype kLongestWord = 50;
constexpr QChar kBreakOpportunity(0x200B);
constexpr QChar kNoBreak(0x2060);

// A table's text (a reason, a warning, a path) with its control characters written out.
QString shown(const std::string& text) {
    return QString::fromStdString(util::shownText(text));
}

QString cutShort(const QString& line, bool& cut) {
    if (line.size() <= kLongestLineInTheBox) return line;
    cut = true;
    qsizetype end = kLongestLineInTheBox - 1;
    if (line[end].isLowSurrogate()) --end;
    return line.left(end) + QChar(0x2026);
}

QString breakable(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / kLongestWord);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        i = end;
        if (word.size() <= kLongestWord) {
            out += word;
            continue;
        }
        // Too long for a line: a path breaks after its separators, between names (the box's own line
        // breaking does not take a slash for a place to break), and a run without one every so often.
        qsizetype run = 0;
        for (qsizetype k = 0; k < word.size(); ++k) {
            const QChar c = word[k];
            if (run >= kLongestWord && !c.isLowSurrogate() && c != kBreakOpportunity) {
                out += kBreakOpportunity;
                run = 0;
            }
            out += c;
            run = c == kBreakOpportunity ? 0 : run + 1;
            if (k + 1 == word.size() || word[k + 1] == kBreakOpportunity) continue;
            if (c == QLatin1Char('/')) {
                out += kBreakOpportunity;
                run = 0;
            } else if (c == QLatin1Char('-')) {
                out += kNoBreak;  // the box would break after a hyphen, inside a name
            }
        }
    }
    return out;
}

// How a table is named: by its file name, or by its whole path where two tables of the run share a
// file name.
class TableNames {
public:
    explicit TableNames(const std::vector<std::pair<QString, conversion::ConversionResult>>& outcomes) {
        for (const auto& outcome : outcomes) ++uses_[bareName(outcome.first)];
    }
    QString operator()(const QString& source) const {
        const std::string bare = bareName(source);
        return shown(uses_.at(bare) > 1 ? source.toStdString() : bare);
    }
    // A reason starts with the bare name when the table's own name says where it failed.
    QString reason(const QString& source, const std::string& reason) const {
        const std::string prefix = bareName(source) + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0)
            return (*this)(source) + QLatin1String(": ") + shown(reason.substr(prefix.size()));
        return shown(reason);
    }

private:
    static std::string bareName(const QString& source) { return conversion::GetFileName(source.toStdString()); }
    std::map<std::string, int> uses_;
};

}  // namespace

ClosingMessage ClosingMessageFor(const std::vector<std::pair<QString, conversion::ConversionResult>>& outcomes) {
    const TableNames names(outcomes);
    int converted = 0;
    QStringList failures;
    QStringList collisions;
    QStringList warnings;
    int tablesWithWarnings = 0;
    std::map<std::string, QStringList> writers;
    for (const auto& [source, result] : outcomes) {
        if (result.status != conversion::ConversionStatus::Converted) {
            failures.append(names.reason(source, result.reason));
            continue;
        }
        ++converted;
        writers[result.outputPath].append(source);
        if (result.warnings.empty()) continue;
        ++tablesWithWarnings;
        const QString name = names(source) + QLatin1String(": ");
        for (const std::string& warning : result.warnings) warnings.append(name + shown(warning));
    }
    for (const auto& [output, sources] : writers) {
        if (sources.size() < 2) continue;
        QStringList shownSources;
        for (const QString& source : sources) shownSources.append(shown(source.toStdString()));
        collisions.append(shownSources.join(QStringLiteral(" and ")) + QStringLiteral(" were all written to ") +
                          shown(output) + QStringLiteral("; it holds the last one."));
    }
    if (failures.isEmpty() && collisions.isEmpty() && warnings.isEmpty()) return {QStringLiteral("Done."), {}};

    // Each kind of news under a heading of its own, an empty line before each.
    QStringList lines;
    const auto section = [&lines](const QString& heading, const QStringList& entries) {
        if (entries.isEmpty()) return;
        lines.append(QString());
        lines.append(heading);
        lines.append(entries);
    };
    section(QStringLiteral("Not converted:"), failures);
    section(QStringLiteral("Written to one file:"), collisions);
    section(QStringLiteral("Converted with warnings:"), warnings);
    const QString head = QStringLiteral("Done.\n\n") + QString::number(converted) + QStringLiteral(" of ") +
                         QString::number(outcomes.size()) + QStringLiteral(" files converted.");
    bool cut = false;
    QStringList boxLines;
    for (const QString& line : lines) boxLines.append(cutShort(line, cut));
    if (lines.size() <= kLinesInTheBox && !cut) return {head + QLatin1Char('\n') + breakable(lines.join(QLatin1Char('\n'))), {}};

    // Too long for a box: the counts, the first lines, and the whole list behind "Show Details".
    QString text = head;
    if (lines.size() > kLinesInTheBox) {
        if (tablesWithWarnings > 0) {
            text.chop(1);
            text += QStringLiteral(", ") + QString::number(tablesWithWarnings) + QStringLiteral(" of them with warnings.");
        }
        boxLines = boxLines.mid(0, kFirstLines);
        boxLines.append(QStringLiteral("..."));
    }
    text += QLatin1Char('\n') + breakable(boxLines.join(QLatin1Char('\n'))) +
            QStringLiteral("\nThe whole list is under Show Details.");
    return {text, lines.join(QLatin1Char('\n')).trimmed()};
}

void ShowClosingMessage(platform::Dialogs& dialogs, QWidget* owner, const ClosingMessage& message, const QString& title) {
    if (message.details.isEmpty())
        dialogs.message(owner, message.text, title);
    else
        dialogs.messageWithDetails(owner, message.text, message.details, title);
}

}  // namespace corvane::shell

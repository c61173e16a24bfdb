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
// The box wraps lines at blanks and after slashes only: a longer run without either gets a zero-width
// break opportunity, so a long word wraps instead of widening the box past the screen.
constexpr qsizetype kLongestWord = 50;
constexpr QChar kBreakOpportunity(0x200B);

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
    qsizetype run = 0;
    for (const QChar c : text) {
        const bool opportunity = c.isSpace() || c == QLatin1Char('/') || c == kBreakOpportunity;
        if (!opportunity && run >= kLongestWord && !c.isLowSurrogate()) {
            out += kBreakOpportunity;
            run = 0;
        }
        out += c;
        run = opportunity ? 0 : run + 1;
    }
    return out;
}

}  // namespace

ClosingMessage ClosingMessageFor(const std::vector<std::pair<QString, conversion::ConversionResult>>& outcomes) {
    int converted = 0;
    QStringList failures;
    QStringList warnings;
    int tablesWithWarnings = 0;
    std::map<std::string, QStringList> writers;
    for (const auto& [source, result] : outcomes) {
        if (result.status != conversion::ConversionStatus::Converted) {
            failures.append(shown(result.reason));
            continue;
        }
        ++converted;
        writers[result.outputPath].append(source);
        if (result.warnings.empty()) continue;
        ++tablesWithWarnings;
        const QString name = shown(conversion::GetFileName(source.toStdString())) + QLatin1String(": ");
        for (const std::string& warning : result.warnings) warnings.append(name + shown(warning));
    }
    for (const auto& [output, sources] : writers) {
        if (sources.size() < 2) continue;
        QStringList names;
        for (const QString& source : sources) names.append(shown(source.toStdString()));
        failures.append(names.join(QStringLiteral(" and ")) + QStringLiteral(" were all written to ") + shown(output) +
                        QStringLiteral("; it holds the last one."));
    }
    if (failures.isEmpty() && warnings.isEmpty()) return {QStringLiteral("Done."), {}};

    QStringList lines = failures;
    if (!warnings.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Converted with warnings:"));
        lines.append(warnings);
    }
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

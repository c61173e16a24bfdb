#include "shell/closing_message.h"

#include <map>
#include <string>

#include <QStringList>

#include "conversion/path_text.h"

namespace corvane::shell {

namespace {

// A list longer than this many lines no longer reads well in a box.
constexpr qsizetype kLinesInTheBox = 15;
// How much of a long list the box still shows.
constexpr qsizetype kFirstLines = 8;

}  // namespace

ClosingMessage ClosingMessageFor(const std::vector<std::pair<QString, conversion::ConversionResult>>& outcomes) {
    int converted = 0;
    QStringList failures;
    QStringList warnings;
    int tablesWithWarnings = 0;
    std::map<std::string, QStringList> writers;
    for (const auto& [source, result] : outcomes) {
        if (result.status != conversion::ConversionStatus::Converted) {
            failures.append(QString::fromStdString(result.reason));
            continue;
        }
        ++converted;
        writers[result.outputPath].append(source);
        if (result.warnings.empty()) continue;
        ++tablesWithWarnings;
        const QString name = QString::fromStdString(conversion::GetFileName(source.toStdString())) + QLatin1String(": ");
        for (const std::string& warning : result.warnings) warnings.append(name + QString::fromStdString(warning));
    }
    for (const auto& [output, sources] : writers) {
        if (sources.size() > 1)
            failures.append(sources.join(QStringLiteral(" and ")) + QStringLiteral(" were all written to ") +
                            QString::fromStdString(output) + QStringLiteral("; it holds the last one."));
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
    if (lines.size() <= kLinesInTheBox) return {head + QLatin1Char('\n') + lines.join(QLatin1Char('\n')), {}};

    // Too long for a box: the counts, the first lines, and the whole list behind "Show Details".
    QString text = head;
    if (tablesWithWarnings > 0) {
        text.chop(1);
        text += QStringLiteral(", ") + QString::number(tablesWithWarnings) + QStringLiteral(" of them with warnings.");
    }
    text += QLatin1Char('\n') + lines.mid(0, kFirstLines).join(QLatin1Char('\n')) +
            QStringLiteral("\n...\nThe whole list is under Show Details.");
    return {text, lines.join(QLatin1Char('\n')).trimmed()};
}

}  // namespace corvane::shell

#include "filelist/folder_walk.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSet>

#include "codepage/text_encoder.h"
#include "codepage/code_page_ids.h"
#include "platform/error_report.h"
#include "platform/event_pump.h"
#include "platform/file_system_helpers.h"
#include "util/folder_rules.h"
#include "util/utf8.h"

namespace corvane::filelist {

namespace {

// Windows' 260-character limits become the file system's own: a path must stay below PATH_MAX,
// a name at or below NAME_MAX, both counted in the bytes the file system stores.
constexpr qsizetype kPathLimit = 4096;
constexpr qsizetype kNameLimit = 256;

// Hidden + system + directory, with or without the reparse point: the platform's own folders
// (junctions such as "Application Data") that must not be walked. Equality, not a bit test.
constexpr int kBarredFolder = platform::attribute::kHidden | platform::attribute::kSystem |
                              platform::attribute::kDirectory;
constexpr int kBarredLink = kBarredFolder | platform::attribute::kReparsePoint;

QChar separator() { return QDir::separator(); }

qsizetype nativeLength(const QString& text) { return QFile::encodeName(text).size(); }

bool isBarred(const QString& folder, int attributes) {
    return !platform::IsDriveRoot(folder) && (attributes == kBarredFolder || attributes == kBarredLink);
}

// State of one walk over all its levels.
struct Walk {
    WalkContext& context;
    platform::Steps steps{context.dialogs, context.owner, platform::locations::kFolderWalk};
    util::EnteredFolders entered{};  // the folders listed so far
    QSet<QString> aliases{};         // list paths not entered because their folder already was

    // Lets the window's events through; false once the window is closing.
    bool yield(int step) {
        steps.run(step, [&] { context.yield(); });
        return !(context.closing && context.closing());
    }
};

// Lists the subfolders of every folder in `folders` into `level`, in list order. Folders whose listing
// is refused or gone leave `folders`. False when the walk ends early.
bool enterLevel(QStringList& folders, QStringList& level, Walk& walk) {
    WalkContext& context = walk.context;
    platform::Steps& steps = walk.steps;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        if (steps.test(108, [&] { return !platform::FolderExists(folder); })) continue;
        if (steps.test(110, [&] { return nativeLength(folder) >= kPathLimit; })) continue;

        std::optional<int> attributes;
        steps.run(112, [&] { attributes = context.attributes(folder); });
        if (!walk.yield(114)) return false;
        // A barred folder stays in the list; it is only not entered. Nor is a folder that this
        // walk has entered already under another path, which ends loops through links.
        if (steps.test(116, [&] {
                if (isBarred(folder, attributes ? *attributes : context.attributes(folder))) return true;
                const auto identity = platform::IdentityOf(folder);
                if (!identity || walk.entered.enter(*identity)) return false;
                walk.aliases.insert(folder);
                return true;
            })) {
            continue;
        }

        // A listing that fails keeps what it gathered so far and shows nothing; a folder that may
        // not be read or is gone leaves the list.
        try {
            platform::FolderListing listing(folder);
            QString name;
            bool isFolder = false;
            while (listing.next(name, isFolder)) {
                if (!isFolder) continue;
                if (!walk.yield(120)) return false;
                if (nativeLength(name) >= kNameLimit || HasInvalidChars(name, context.ansiCodePage) ||
                    name.contains(QLatin1Char('?')) || name == QLatin1String(".") || name == QLatin1String(".."))
                    continue;
                level.append(folder + name + separator());
            }
        } catch (const platform::FileSystemError& failure) {
            if (failure.code() == platform::error_code::kPermissionDenied ||
                failure.code() == platform::error_code::kPathNotFound) {
                const qsizetype first = folders.indexOf(folder);
                if (first >= 0) {
                    folders.removeAt(first);
                    if (first <= i) --i;
                }
            }
        } catch (...) {
        }
    }
    return true;
}

// Wildcard match with "*" and "?", letters compared case-folded.
bool wildcardMatches(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p] == name[n] ||
                    pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    return p == pattern.size();
}

// Windows lets "name.*" (and so "*.*") match a name without any dot.
bool fileNameMatches(QStringView name, QStringView pattern) {
    if (wildcardMatches(name, pattern)) return true;
    return pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
           wildcardMatches(name, pattern.chopped(2));
}

bool isInvalidCode(unsigned char code) { return code < 32 || (code >= 127 && code <= 159) || code == '?'; }

// The encoder of the last code page asked for, kept because the walk asks once per subfolder.
struct EncoderCache {
    int codePage = 0;
    std::unique_ptr<codepage::TextEncoder> encoder;
    std::string bytes;

    codepage::TextEncoder* get(int page) {
        if (page != codePage || !encoder) {
            codePage = page;
            try {
                encoder = codepage::TextEncoder::create(page);
            } catch (const std::exception&) {
                encoder.reset();
            }
        }
        return encoder.get();
    }
};

}  // namespace

void ProcessPendingEvents() {
    static platform::EventPump pump;
    pump.pump();
}

int SystemAnsiCodePage() { return codepage::systemCodePage(); }

bool GetSubDirectories2016(QStringList& folders, bool recurse, WalkContext& context) {
    // Level by level rather than one call per level, so a deep tree costs no deep stack; each folder
    // is listed once and tested once on its way into the result, so the cost grows with the tree.
    Walk walk{context};
    std::vector<QStringList> levels;
    QStringList* current = &folders;
    for (;;) {
        QStringList level;
        if (!enterLevel(*current, level, walk)) return false;
        if (level.isEmpty()) break;
        levels.push_back(std::move(level));
        if (!recurse) break;
        current = &levels.back();
    }

    platform::Steps& steps = walk.steps;
    for (const QStringList& level : levels) {
        for (const QString& found : level) {
            if (steps.test(154, [&] { return !platform::FolderExists(found); })) continue;
            if (!walk.yield(156)) return false;
            if (steps.test(158, [&] {
                    return !walk.aliases.contains(found) && !isBarred(found, context.attributes(found));
                })) {
                steps.run(160, [&] { folders.append(found); });
            }
        }
    }
    return true;
}

QStringList GetFilesInFolder(const QString& folder, const QString& pattern, QStringList* unreadable) {
    QString base = folder;
    if (!base.endsWith(separator())) base += separator();

    QStringList names;
    names.reserve(100);
    std::optional<platform::FolderListing> listing;
    try {
        listing.emplace(base);
    } catch (const platform::FileSystemError& failure) {
        if (failure.code() == platform::error_code::kPathNotFound) return names;
        throw;
    }
    QString name;
    bool isFolder = false;
    while (listing->next(name, isFolder)) {
        if (isFolder || !fileNameMatches(name, pattern)) continue;
        if (FileExistsEx(base + name))
            names.append(name);
        else if (unreadable && name.contains(QChar::ReplacementCharacter))  // bytes that made no character
            unreadable->append(QDir::toNativeSeparators(base + name));
    }
    names.squeeze();
    return names;
}

bool FileExistsEx(const QString& path) { return platform::IsRegularFile(path); }

QString UnreadableNamesMessage(const QStringList& unreadable) {
    return QStringLiteral("These names are not valid text on this system, so they were not added:\n") +
           unreadable.join(QLatin1Char('\n'));
}

bool HasInvalidChars(const QString& name, int ansiCodePage) {
    if (ansiCodePage == codepage::kUtf8CodePage) {
        // UTF-8 carries every character; only control codes and "?" are out, and the replacement
        // character that stands for bytes which are not UTF-8 (the name cannot be spelled back).
        return std::any_of(name.begin(), name.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return u < 32 || (u >= 127 && u <= 159) || u == u'?' || u == QChar::ReplacementCharacter;
        });
    }
    thread_local EncoderCache cache;
    codepage::TextEncoder* encoder = nullptr;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        if (unit < 0x80) {
            if (isInvalidCode(static_cast<unsigned char>(unit))) return true;
            continue;
        }
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(unit, name.at(++i).unicode());
        } else if (QChar::isSurrogate(unit)) {
            return true;
        }
        if (encoder == nullptr) encoder = cache.get(ansiCodePage);
        if (encoder == nullptr) return true;  // a page we cannot write holds nothing beyond ASCII
        char utf8[4];
        cache.bytes.clear();
        encoder->encode(std::string_view(utf8, util::encodeUtf8(c, utf8)), cache.bytes);
        // Two bytes make a negative 16-bit code, so a double-byte character is out like a control code.
        if (cache.bytes.size() != 1 || isInvalidCode(static_cast<unsigned char>(cache.bytes[0]))) return true;
    }
    return false;
}

}  // namespace corvane::filelist

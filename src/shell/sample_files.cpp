#include "shell/sample_files.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "codepage/text_decoder.h"
#include "filelist/file_list.h"
#include "platform/file_system_helpers.h"

namespace corvane::shell {

namespace {

constexpr int kSubstituteCode = '?';

// The characters of codes 0..255 of one ANSI code page and the way back. A code the page gives no
// character of its own (a hole, a lead byte of a double-byte page) gets a private-use character,
// so every code has exactly one character: scrambled text, which may hold any code, then comes
// back unchanged. A character outside the table has no single-byte code and enters as "?", so a
// path holding one does not round-trip. The sample tables carry our own ASCII names, so only an
// installation folder named outside the ANSI page loses its samples.
class CodeTable {
public:
    explicit CodeTable(int codePage) {
        std::unique_ptr<codepage::TextDecoder> decoder = codepage::TextDecoder::create(codePage);
        std::array<bool, 256> taken{};
        std::string utf8;
        for (int code = 1; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            utf8.clear();
            decoder->decode(std::string_view(&byte, 1), utf8);
            const QString decoded = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            if (decoded.size() != 1 || decoded[0].isSurrogate() || decoded[0] == QChar::ReplacementCharacter)
                continue;
            const char16_t c = decoded[0].unicode();
            if (std::any_of(characters_.begin(), characters_.end(), [c](char16_t used) { return used == c; }))
                continue;
            characters_[static_cast<std::size_t>(code)] = c;
            taken[static_cast<std::size_t>(code)] = true;
        }
        char16_t filler = 0xF700;
        for (int code = 1; code < 256; ++code) {
            if (taken[static_cast<std::size_t>(code)]) continue;
            while (std::find(characters_.begin(), characters_.end(), filler) != characters_.end()) ++filler;
            characters_[static_cast<std::size_t>(code)] = filler;
        }
        for (int code = 0; code < 256; ++code)
            byCharacter_[static_cast<std::size_t>(code)] = {characters_[static_cast<std::size_t>(code)],
                                                            static_cast<unsigned char>(code)};
        std::sort(byCharacter_.begin(), byCharacter_.end());
    }

    QChar character(int code) const { return QChar(characters_[static_cast<std::size_t>(code)]); }

    int code(QChar character) const {
        const std::pair<char16_t, unsigned char> probe{character.unicode(), 0};
        const auto it = std::lower_bound(byCharacter_.begin(), byCharacter_.end(), probe);
        if (it == byCharacter_.end() || it->first != probe.first) return kSubstituteCode;
        return it->second;
    }

private:
    std::array<char16_t, 256> characters_{};  // code 0 stays U+0000
    std::array<std::pair<char16_t, unsigned char>, 256> byCharacter_{};
};

const CodeTable& codeTable(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodeTable>> tables;
    std::lock_guard lock(mutex);
    auto [it, inserted] = tables.try_emplace(codePage);
    if (inserted) {
        try {
            it->second = std::make_unique<CodeTable>(codePage);
        } catch (...) {
            tables.erase(it);
            throw;
        }
    }
    return *it->second;
}

template <typename Combine>
QString walkWithKey(const QString& text, const QString& key, int ansiCodePage, const std::function<void()>& yield,
                    Combine combine) {
    if (key.isEmpty()) throw std::invalid_argument("The scrambling key is empty");
    const CodeTable& table = codeTable(ansiCodePage);
    QString result;
    result.reserve(text.size());
    qsizetype keyPosition = 0;
    for (const QChar c : text) {
        if (yield) yield();
        const int k = table.code(key[keyPosition]);
        keyPosition = keyPosition + 1 == key.size() ? 0 : keyPosition + 1;
        result.append(table.character(combine(table.code(c), k)));
    }
    return result;
}

const QString kSamples = QStringLiteral("Samples");

QString sampleFolder(const SampleContext& context) {
    return context.applicationFolder + QLatin1Char('/') + kSamples;
}

// An installed sample folder belongs to the system and takes no CSV beside its tables, so the user
// works on copies in their own data folder. A copy already there is kept as the user left it.
QString userSampleFolder(const QString& samples) {
    const QFileInfo folder(samples);
    if (!folder.isDir() || folder.isWritable()) return samples;
    const QString copies =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvane/Samples");
    if (!QDir().mkpath(copies)) throw std::runtime_error("The folder " + copies.toStdString() + " cannot be made");
    for (const QString& name : QDir(samples).entryList(QDir::Files | QDir::Hidden)) {
        const QString copy = copies + QLatin1Char('/') + name;
        if (!QFileInfo::exists(copy) && !QFile::copy(samples + QLatin1Char('/') + name, copy))
            throw std::runtime_error("The sample file " + name.toStdString() + " cannot be copied to " +
                                     copies.toStdString());
    }
    return copies;
}

}  // namespace

QString ScrambleText(const QString& text, const QString& key, int ansiCodePage, const std::function<void()>& yield) {
    return walkWithKey(text, key, ansiCodePage, yield, [](int c, int k) {
        const int s = c + k;
        return s >= 256 ? s - 255 : s;
    });
}

QString UnscrambleText(const QString& text, const QString& key, int ansiCodePage,
                       const std::function<void()>& yield) {
    return walkWithKey(text, key, ansiCodePage, yield, [](int c, int k) {
        const int s = c - k;
        return s <= 0 ? s + 255 : s;
    });
}

void RecordSampleFiles(SampleContext& context) {
    // Relative to the program's folder: the list follows the program that reads it, so an installed
    // program never offers the samples of the build that happened to start first.
    const QString prefix = kSamples + QLatin1Char('/');
    QString sampleList;
    for (const QString& name : context.listFiles(sampleFolder(context))) {
        sampleList += prefix;
        sampleList += name;
        sampleList += QLatin1Char('|');
    }
    if (!sampleList.isEmpty()) sampleList.chop(1);
    context.settings.WriteSetting(QStringLiteral("Snapshot"),
                                  ScrambleText(sampleList, kSampleListKey, context.ansiCodePage, context.yield));
}

void LoadSampleFiles(filelist::FileList& list, SampleContext& context) {
    // An absent "Snapshot" reads as the empty text, which holds no path.
    const QString snapshot = context.settings.ReadSetting(QStringLiteral("Snapshot"), QString());
    const QString sampleList = UnscrambleText(snapshot, kSampleListKey, context.ansiCodePage, context.yield);
    const QString recordedFolder = kSamples + QLatin1Char('/');
    const QString folder = userSampleFolder(sampleFolder(context));
    if (!sampleList.isEmpty()) {
        for (QString path : sampleList.split(QLatin1Char('|'))) {
            // Older versions recorded whole paths; one into this program's samples is taken as theirs.
            for (const QString& recorded : {recordedFolder, sampleFolder(context) + QLatin1Char('/')}) {
                if (path.startsWith(recorded)) {
                    path = folder + QLatin1Char('/') + path.mid(recorded.size());
                    break;
                }
            }
            if (platform::FileExists(path) && !list.ListContainsText(path)) list.Add(path);
        }
    }
    const bool open = context.dialogs.question(
        context.owner,
        QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                       "(so that you can view them before working with them)?"),
        context.applicationTitle);
    if (open) context.dialogs.openFolder(folder);
}

}  // namespace corvane::shell

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "corvane_version.h"
#include "codepage/code_page_ids.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "platform/file_system_helpers.h"

int main(int argc, char** argv) {
    // Answered before any window system is reached, so it works on a machine without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Corvane %s\n", corvane::kVersion);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: corvane [FILE or FOLDER]...\n"
                    "Opens Corvane's window: add dBASE, FoxPro and Visual FoxPro tables (.dbf) to its list and\n"
                    "convert them into CSV files, one per table. Files and folders named here go into the list\n"
                    "as if dropped on it. corvane-convert does the same from the command line\n"
                    "(corvane-convert --help).\n"
                    "\n"
                    "  -h, --help  show this text\n"
                    "  --version   show the version\n");
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(corvane::kVersion);
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));  // desktops match the window to corvane.desktop
    using namespace corvane;

    const std::string localeName = QLocale::system().name().toStdString();
    conversion::TextSettings text;
#if defined(_WIN32) || defined(__APPLE__)
    // The regional settings live outside the environment here: Qt reads them.
    text.locale = conversion::TextLocale::fromName(localeName);
    const std::string localeWarning = conversion::TextLocale::unknownLocaleWarning(localeName, localeName);
#else
    // As the command line: dates follow LC_TIME, numbers LC_NUMERIC (LC_ALL over both, LANG under).
    text.locale = conversion::TextLocale::fromSystem();
    const std::string localeWarning = conversion::TextLocale::unknownLocaleWarning(
        conversion::TextLocale::systemLocaleName(), conversion::TextLocale::systemNumericLocaleName());
#endif
    text.systemCodePage = codepage::systemCodePage();
    text.windowsCodePage = codepage::windowsCodePageForLocale(localeName);

    settings::SettingsStore store;
    platform::QtDialogs dialogs;
    shell::Form1 window({store, dialogs, platform::ApplicationDataFolder(), text});
    window.Form_Load();
    window.show();
    // Files and folders to open ("Open with Corvane"): what Qt left of the arguments after its own.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QByteArray(argv[i]));
    window.AddArguments(arguments);
    // A system locale ICU does not know: said once, when the window is up, and never again this run.
    if (!localeWarning.empty()) {
        QTimer::singleShot(0, &window, [&] {
            QString warning = QString::fromStdString(localeWarning) + QLatin1Char('.');
            warning[0] = warning[0].toUpper();
            dialogs.message(&window, warning, window.windowTitle(),
                            platform::MessageIcon::Warning);
        });
    }
    return app.exec();
}

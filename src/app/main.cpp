#include <QApplication>
#include <QLocale>

#include "dbf/code_page_ids.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "util/file_system_helpers.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using namespace corvane;

    const std::string localeName = QLocale::system().name().toStdString();
    conversion::TextSettings text;
    text.locale = conversion::TextLocale::fromName(localeName);
    text.ansiCodePage = dbf::ansiCodePageForLocale(localeName);

    settings::SettingsStore store;
    platform::QtDialogs dialogs;
    shell::Form1 window({store, dialogs, util::ApplicationFolder(), text});
    window.Form_Load();
    window.show();
    return app.exec();
}

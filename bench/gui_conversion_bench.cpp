// The conversion as the main window runs it against the same conversion with no window: one large
// table through the window's progress (per-record text, rate-limited event pump), then many small
// tables through the whole window's Start Converting, where the window's cost per table shows.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "conversion/create_csv.h"
#include "filelist/file_list.h"
#include "platform/dialogs.h"
#include "settings/options_panel.h"
#include "settings/settings_store.h"
#include "shell/main_window.h"
#include "shell/window_conversion_environment.h"

namespace {

using namespace corvane;

class PlainEnvironment final : public conversion::ConversionEnvironment {
public:
    explicit PlainEnvironment(conversion::ConversionOptions o) : options_(std::move(o)) {}
    conversion::ConversionOptions conversionOptions() override { return options_; }
    const conversion::TextSettings& textSettings() override { return text_; }
    void setProgressText(std::string_view) override {}
    void pumpEvents() override {}
    void showMessage(std::string_view) override {}

private:
    conversion::ConversionOptions options_;
    conversion::TextSettings text_;
};

// Answers nothing and shows nothing: the window's closing message must not wait for a person.
class SilentDialogs final : public platform::Dialogs {
public:
    void message(QWidget*, const QString& text, const QString&, platform::MessageIcon) override { last = text; }
    void messageWithDetails(QWidget*, const QString& text, const QString&, const QString&) override { last = text; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&) override { return {}; }
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
    QString last;
};

// A dBASE III table of six records: NAME C(10), QTY N(5).
void writeSmallTable(const std::filesystem::path& path, int seed) {
    std::string bytes(32, '\0');
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 1;
    bytes[3] = 1;
    const std::uint32_t records = 6;
    const std::uint16_t headerLength = 32 + 2 * 32 + 1, recordLength = 1 + 10 + 5;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(records >> (8 * i));
    bytes[8] = static_cast<char>(headerLength & 0xFF);
    bytes[9] = static_cast<char>(headerLength >> 8);
    bytes[10] = static_cast<char>(recordLength & 0xFF);
    bytes[11] = static_cast<char>(recordLength >> 8);
    for (const auto& [name, type, length] : {std::tuple{"NAME", 'C', 10}, std::tuple{"QTY", 'N', 5}}) {
        std::string field(32, '\0');
        field.replace(0, std::char_traits<char>::length(name), name);
        field[11] = type;
        field[16] = static_cast<char>(length);
        bytes += field;
    }
    bytes += '\r';
    for (std::uint32_t r = 0; r < records; ++r) {
        char record[17];
        const std::string name = "item" + std::to_string(seed) + "_" + std::to_string(r);
        std::snprintf(record, sizeof record, " %-10.10s%5d", name.c_str(), static_cast<int>(r * 7 + seed % 100));
        bytes.append(record, 16);
    }
    bytes += '\x1A';
    std::ofstream(path, std::ios::binary) << bytes;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

// Many six-record tables through the window's Start Converting against the same tables converted
// with no window: what the window costs per table.
void smallTables(const std::filesystem::path& folder, int count) {
    // A hundred tables a folder: the engine looks through a table's folder for its memo and code
    // page files, which in one folder of thousands would swamp what the window adds.
    const std::filesystem::path tables = folder / "small", out = folder / "small-out";
    std::filesystem::create_directories(out);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path subfolder = tables / std::to_string(i / 100);
        std::filesystem::create_directories(subfolder);
        paths.push_back((subfolder / std::string("t").append(std::to_string(i)).append(".dbf")).string());
        writeSmallTable(paths.back(), i);
    }

    conversion::ConversionOptions options;
    options.saveLocation = conversion::SaveLocation::ToFolder;
    options.outputFolder = out.string() + "/";
    PlainEnvironment plain(options);
    auto convertAll = [&] {
        for (const std::string& path : paths)
            conversion::CreateCSVFromDBF(path, ",", conversion::GetFileName(path), true, plain);
    };
    convertAll();  // warm-up: both runs below replace existing files
    // Processor time as well as wall time: on a busy machine the wall time says little.
    std::clock_t cpu = std::clock();
    const double plainSeconds = secondsOf(convertAll);
    const double plainCpu = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;

    settings::SettingsStore store(QString::fromStdString((folder / "settings.ini").string()));
    SilentDialogs dialogs;
    conversion::TextSettings text;
    shell::Form1 window({store, dialogs, QString::fromStdString(folder.string()), text});
    window.Form_Load();
    window.options().Option1->setChecked(true);
    window.options().Text3->setText(QString::fromStdString(out.string()) + "/");
    for (const std::string& path : paths) window.list().Add(QString::fromStdString(path));
    window.show();
    QCoreApplication::processEvents();
    cpu = std::clock();
    const double windowSeconds = secondsOf([&] { window.PushButton2_Click(); });
    const double windowCpu = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
    if (dialogs.last != QLatin1String("Done.")) {
        std::fprintf(stderr, "the window's run failed: %s\n", dialogs.last.toUtf8().constData());
        std::exit(1);
    }
    const std::string tablesText = std::to_string(count) + " six-record tables";
    std::printf("%-44s %10s %10s\n", "", "wall s", "cpu s");
    std::printf("%-44s %10.3f %10.3f\n%-44s %10.3f %10.3f\n%-44s %10.3f %10.3f\n", (tablesText + ", no window").c_str(),
                plainSeconds, plainCpu, (tablesText + ", the window").c_str(), windowSeconds, windowCpu,
                "  the window's own cost per table (ms)", (windowSeconds - plainSeconds) / count * 1000,
                (windowCpu - plainCpu) / count * 1000);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: gui_conversion_bench TABLE.dbf OUTPUT_FOLDER [RUNS]\n"
                     "       gui_conversion_bench --small-tables COUNT FOLDER\n");
        return 2;
    }
    if (std::string(argv[1]) == "--small-tables") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        smallTables(argv[3], std::atoi(argv[2]));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string table = argv[1];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    conversion::ConversionOptions options;
    options.saveLocation = conversion::SaveLocation::ToFolder;
    options.outputFolder = argv[2];

    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setTextVisible(true);
    bar.resize(520, 27);
    bar.show();
    shell::WindowConversionEnvironment window(
        bar, {[&] { return options; }, [](const QString&) {}, [] { return false; }}, conversion::TextSettings{});
    PlainEnvironment plain(options);

    const std::string name = conversion::GetFileName(table);
    auto convert = [&](conversion::ConversionEnvironment& environment) {
        const auto result = conversion::CreateCSVFromDBF(table, ",", name, true, environment);
        if (result.status != conversion::ConversionStatus::Converted) {
            std::fprintf(stderr, "conversion failed: %s\n", result.reason.c_str());
            std::exit(1);
        }
    };
    convert(plain);  // warm-up
    std::vector<double> plainTimes, windowTimes;
    for (int i = 0; i < runs; ++i) {
        plainTimes.push_back(secondsOf([&] { convert(plain); }));
        windowTimes.push_back(secondsOf([&] { convert(window); }));
    }
    const double p = median(plainTimes), w = median(windowTimes);
    std::printf("%-44s %10.3f\n%-44s %10.3f\n%-44s %10.2f\n", "conversion, no window", p,
                "conversion with the window's progress", w, "  ratio window / no window", w / p);
    return 0;
}

// The conversion as the main window runs it -- per-record progress text and the rate-limited event
// pump on a visible progress bar -- against the same conversion with no window, on one table.
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QProgressBar>

#include "conversion/create_csv.h"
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

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gui_conversion_bench TABLE.dbf OUTPUT_FOLDER [RUNS]\n");
        return 2;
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
        windowTimes.push_back(secondsOf([&] {
            window.startFile();
            convert(window);
        }));
    }
    const double p = median(plainTimes), w = median(windowTimes);
    std::printf("%-44s %10.3f\n%-44s %10.3f\n%-44s %10.2f\n", "conversion, no window", p,
                "conversion with the window's progress", w, "  ratio window / no window", w / p);
    return 0;
}

// A full rebuild of the timeline list of a long song (20,000 rows), the way
// the window does it: every row rewritten in place inside one update, and the
// one-reset path that hands over a ready vector of rows. Target: < 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>

#include <memory>
#include <vector>

#include "CustomClipListbox.h"
#include "LineArray.h"

namespace {

constexpr int kRows = 20000;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_timeline_model";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A shown list of kRows rows with two rows selected, as in a window.
std::unique_ptr<CustomClipListbox> MakeList() {
    App();
    auto list = std::make_unique<CustomClipListbox>();
    list->resize(243, 586);
    list->show();
    std::vector<TimelineRow> rows(kRows);
    list->SetRows(std::move(rows));
    list->SetSelected(10, true);
    list->SetSelected(11, true);
    QApplication::processEvents();
    return list;
}

QString BeatText(int i) {
    return QString::number(1 + 0.5 * (i % 8));
}

void BM_RebuildInPlace(benchmark::State& state) {
    auto list = MakeList();
    LineArray la(150);
    int64_t shift = 0;
    for (auto _ : state) {
        ++shift;  // a different rebuild each time
        list->BeginUpdate();
        for (int i = 0; i < kRows; ++i) {
            if (i >= list->ListCount())
                list->AddRow(QString(), QString());
            list->SetCell(i, 0, QString::number(i / 8 + 1));
            list->SetRowTag(i, 50LL * i + shift);
            list->SetCell(i, 1, BeatText(i));
            const bool has = i % 16 == 3;
            list->SetCell(i, 2, has ? QStringLiteral("x") : QString());
            list->SetCellTag(i, 2, has ? &la : nullptr);
        }
        list->EndUpdate();
        QApplication::processEvents();  // the layout and repaint that follow
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_RebuildInPlace)->Unit(benchmark::kMillisecond);

void BM_RebuildSetRows(benchmark::State& state) {
    auto list = MakeList();
    LineArray la(150);
    for (auto _ : state) {
        std::vector<TimelineRow> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            const bool has = i % 16 == 3;
            rows.push_back({50LL * i, QString::number(i / 8 + 1), BeatText(i), has ? &la : nullptr,
                            has ? QStringLiteral("x") : QString()});
        }
        list->SetRows(std::move(rows));
        QApplication::processEvents();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_RebuildSetRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

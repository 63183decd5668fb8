// How long the timeline and a target cell take to draw: one frame of the list
// is about 25 visible rows of 243 x 24, and every row with events draws its
// target map. Run: build/bin/bench_painting
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <vector>

#include "LineArray.h"
#include "TargetButton.h"
#include "TimelinePainting.h"

namespace {

// The image for a frame is kListWidth by kRows x kRowHeight, so 243 x 600 pixels.
constexpr int kRows = 25;
constexpr int kRowHeight = 24;
constexpr int kListWidth = 243;
// Each row's target map is drawn after translating by this offset, so DrawLinesInList draws from
// its own origin at x 0.
constexpr int kTargetsLeft = 110;  // after the "Measure" (60) and "Beat" (50) columns

// Rows with keys 0, 100, 200 and so on, each holding 4 to 6 lines; row 5, for example, gets 4 + 5
// % 3 = 6 lines.
std::vector<LineArray> SampleRows()
{
    std::vector<LineArray> rows;
    for (int r = 0; r < kRows; ++r) {
        LineArray la(r * 100);
        const int count = 4 + r % 3;
        for (int i = 0; i < count; ++i) {
            BeatLine line;
            line.Levels = (i % 2) ? "12" : "1234";
            line.Position = 1 + (r * 5 + i * 3) % 15;
            line.EventType = (i % 3 == 0) ? "Bash" : (i % 3 == 1 ? "Slice" : "Throw");
            line.Rotation = 45 * ((r + i) % 8);
            la.Append(line);
        }
        rows.push_back(la);
    }
    return rows;
}

void BM_TargetMapsOfVisibleRows(benchmark::State& state)
{
    const std::vector<LineArray> rows = SampleRows();
    QImage image(kListWidth, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // A fresh painter per iteration, ended before DoNotOptimize so that all drawing has reached
    // the image.
    for (auto _ : state) {
        QPainter g(&image);
        for (int r = 0; r < kRows; ++r) {
            // save and restore undo each row's translate; without them the offsets would add up
            // and later rows would land outside the image.
            g.save();
            g.translate(kTargetsLeft, r * kRowHeight);
            // Row 3 is drawn as selected, matching the selected row in BM_VisibleRowsFrame.
            DrawLinesInList(g, rows[r], r == 3, "1234");
            g.restore();
        }
        g.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TargetMapsOfVisibleRows)->Unit(benchmark::kMicrosecond);

// A whole frame as the list draws it: row backgrounds, the two text columns,
// the measure separators and the target maps.
void BM_VisibleRowsFrame(benchmark::State& state)
{
    const std::vector<LineArray> rows = SampleRows();
    // The image is never cleared: each row's fillRect covers the full width and its 24 pixels, so
    // together the 25 rows cover all 600 pixels.
    QImage image(kListWidth, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    const QStringList beats{"1", "1.5", "2", "3", "3.33", "4"};
    for (auto _ : state) {
        QPainter g(&image);
        // Holds the previous row's measure text; it is empty before row 0.
        QString previousMeasure;
        for (int r = 0; r < kRows; ++r) {
            const int top = r * kRowHeight;
            const bool selected = r == 3;
            g.fillRect(0, top, kListWidth, kRowHeight, selected ? QColor(0x30, 0x60, 0xC0) : QColor(Qt::white));
            // Six rows per measure: rows 0 to 5 show "1", rows 6 to 11 show "2", and the six beat
            // texts repeat with each measure.
            const QString measure = QString::number(1 + r / 6);
            const QString beat = beats[r % beats.size()];
            if (RowStartsMeasure(measure, previousMeasure, r)) {
                g.setPen(QColor(0xCC, 0xCC, 0xCC));
                g.drawLine(0, top, kListWidth, top);
            }
            previousMeasure = measure;
            g.setPen(Qt::black);
            g.drawText(QRect(2, top, 56, kRowHeight), Qt::AlignVCenter, measure);
            g.setPen(BeatTextIsSubdivision(beat) ? SubdivisionBeatColor() : QColor(Qt::black));
            g.drawText(QRect(62, top, 46, kRowHeight), Qt::AlignVCenter, beat);
            g.save();
            g.translate(kTargetsLeft, top);
            DrawLinesInList(g, rows[r], selected, "1234");
            g.restore();
        }
        g.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_VisibleRowsFrame)->Unit(benchmark::kMicrosecond);

void BM_TargetButtonPaint(benchmark::State& state)
{
    TargetButton cell(5);
    cell.resize(60, 60);
    // Arguments 0, 1 and 2 select Slice, Bash and Throw.
    cell.SetTargetType(state.range(0) == 0 ? "Slice" : state.range(0) == 1 ? "Bash" : "Throw");
    cell.SetRotation(135);
    cell.SetLevels("1234");
    QEnterEvent enter(QPointF(30, 30), QPointF(30, 30), QPointF(30, 30));
    QCoreApplication::sendEvent(&cell, &enter);  // hovered: hint picture and close box too
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The image is refilled before every render, and a null region renders the whole 60 x 60
        // widget.
        cell.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TargetButtonPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

// Drawing text and widgets needs an application object; without a display
// the offscreen platform serves.
int main(int argc, char** argv)
{
    // Initialize removes the benchmark flags from argc and argv; any argument still left after the
    // program name ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A platform that is already set is kept. This must happen before the QApplication is
    // constructed, because the platform is chosen when it is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

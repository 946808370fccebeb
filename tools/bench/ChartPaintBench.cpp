// Paints the live tab's worth of charts (eight sparklines of 60 samples and one throughput chart at
// their live sizes) into an image, again and again, and reports the median time per frame.
#include "Timing.h"
#include "ToolArguments.h"
#include "platform/Quiet.h"
#include "ui/Theme.h"
#include "ui/kit/LiveChart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Builds 60 samples: `base`, plus a sine with a period of `period` samples (6.283 being roughly
// 2π), plus a small fast ripple, clamped at zero. The dates go up by one per sample.
std::vector<Sample> wave(double base, double swing, double period)
{
    std::vector<Sample> out;
    for (int i = 0; i < 60; ++i)
        out.push_back({i, std::max(0.0, base + swing * std::sin(i / period * 6.283) + 0.05 * std::sin(i * 12.9898)),
                       Date{800000000.0 + i}});
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: kestrova-chart-bench [FRAMES]\n"
                        "  FRAMES  frames painted and timed (default 400, at least 10)\n";
    const auto operands = toolargs::parse(argc, argv, {}, usage, 1);
    const int frames = toolargs::numberOperand(operands, 0, 400, 10, usage);
    // The offscreen platform is chosen only when none is set, and before `QGuiApplication` reads
    // the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::installQuietMessageHandler();
    QGuiApplication app(argc, argv);

    // Cards of a 1200-wide window: two columns of about 540 points of chart width.
    const double width = 540;
    struct Chart {
        ui::LiveChart chart;
        ui::LiveChartLayout layout;
    };
    std::vector<Chart> charts;
    const double heights[8] = {64, 64, 64, 64, 36, 64, 40, 40};
    for (int i = 0; i < 8; ++i) {
        // Each sparkline gets its own base and period, so the eight charts differ.
        ui::Sparkline s{wave(0.4 + 0.05 * i, 0.3, 9 + i), ui::color(Palette::green), 1.0, 0, heights[i], 60, {}};
        charts.push_back({s.chart(), {}});
    }
    charts.push_back({ui::ThroughputChart{wave(1e6, 8e5, 13), wave(2e5, 1e5, 7), 60}.chart(), {}});
    double totalHeight = 0;
    for (auto& c : charts) {
        // Layouts are computed once, outside the timed loop, so each frame times painting alone.
        c.layout = ui::liveChartLayout(c.chart, width);
        // The 10-point gap here matches the `translate` in the paint loop.
        totalHeight += c.layout.totalHeight + 10;
    }
    // The format of an X11 window's backing store.
    QImage image(int(width), int(std::ceil(totalHeight)), QImage::Format_RGB32);

    std::vector<double> times, cpuTimes;
    times.reserve(size_t(frames));
    cpuTimes.reserve(size_t(frames));
    for (int f = 0; f < frames; ++f) {
        // The fill happens before the clocks start, so clearing the image is not timed.
        image.fill(QColor(28, 28, 28));
        const auto start = std::chrono::steady_clock::now();
        // Thread CPU time fits here because all the painting happens on this thread.
        const double cpuStart = bench::threadCpuMs();
        QPainter p(&image);
        for (const auto& c : charts) {
            ui::paintLiveChart(p, c.chart, c.layout);
            p.translate(0, c.layout.totalHeight + 10);
        }
        // `end` is inside the timed span, so finishing the painter counts toward the frame.
        p.end();
        cpuTimes.push_back(bench::threadCpuMs() - cpuStart);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("frames %d (8 sparklines + 1 throughput chart, %g wide): median %.3f ms per frame (p90 %.3f), "
                "thread CPU median %.3f ms\n",
                frames, width, bench::median(times), bench::percentile(times, 0.9), bench::median(cpuTimes));
    return 0;
}

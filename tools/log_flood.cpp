// vftp_log_flood: floods the main window's screen log and reports how well the GUI thread keeps up.
// Starts the real window over a real application in a temporary home (server on 127.0.0.1, port 0), adds
// RATE lines per second for SECONDS seconds to app.InfoMemo from a project Timer (so the lines arrive inside
// the program's loop turns, as server log lines do), and meanwhile records the gaps between the wake-ups of
// a 10 ms Qt timer. Afterwards it checks that the view holds every line, in order.
//   vftp_log_flood [RATE] [SECONDS]      defaults: 5000 lines/s, 5 s; QT_QPA_PLATFORM defaults to offscreen
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ftp_server_app.h"
#include "platform/event_loop.h"
#include "ui/ftp_server_form.h"

namespace {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int rate = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const long total = static_cast<long>(rate) * seconds;

    char pattern[] = "/tmp/vftp-flood-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string home = pattern;

    int status = 0;
    {
        QApplication application(argc, argv);
        application.setQuitOnLastWindowClosed(false);
        vftp::EventLoop loop;
        auto form = std::make_unique<vftp::TFtpServerForm>(loop);
        form->InformationBox = [](const std::string& text) { std::fprintf(stderr, "box: %s\n", text.c_str()); };
        form->LanguageQuestion = [](char& letter) {
            letter = 'E';
            return true;
        };
        vftp::TAppStartup startup;
        startup.HomeFolder = home;
        startup.PortOverride = "0";
        auto app = std::make_unique<vftp::TFtpServerApp>(loop, *form, startup);
        app->FtpServer1().Addr = "127.0.0.1";
        form->Attach(*app);
        form->Start();
        auto* view = form->findChild<QPlainTextEdit*>();
        if (view == nullptr) {
            std::fprintf(stderr, "log_flood: the window has no screen log view\n");
            return 2;
        }

        // Let the start-up settle (WMStartup, the first lines) before measuring.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500) application.processEvents(QEventLoop::AllEvents, 50);
        const int linesBefore = app->InfoMemo.Count();

        // The wake-up probe: a precise 10 ms timer; every gap between two timeouts is recorded.
        std::vector<double> gaps;
        QElapsedTimer probeClock;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            gaps.push_back(static_cast<double>(probeClock.nsecsElapsed()) / 1e6);
            probeClock.restart();
        });

        // The flood: every 10 ms the lines that are due by now, so a late turn catches up rather than
        // lowering the rate.
        long added = 0;
        QElapsedTimer floodClock;
        qint64 floodEndNs = 0;
        vftp::Timer flood(loop);
        auto addDue = [&] {
            long due = std::min(total, static_cast<long>(static_cast<double>(floodClock.nsecsElapsed()) / 1e9 * rate));
            for (; added < due; ++added)
                app->InfoMemo.Add("15:00:00 flood line " + std::to_string(added + 1) +
                                  " ........................................ 127.0.0.1 RETR bench-conc.bin");
            if (added >= total) {
                flood.Stop();
                floodEndNs = floodClock.nsecsElapsed();
            }
        };
        probeClock.start();
        probe.start(10);
        floodClock.start();
        flood.Start(10, addDue);

        // Run until the flood is over and the view shows the last line (bounded: the flood time plus 30 s).
        const std::string lastLine = "flood line " + std::to_string(total) + " ";
        qint64 shownNs = -1;
        while (floodClock.elapsed() < (seconds + 30) * 1000LL) {
            application.processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (added >= total && shownNs < 0) {
                QTextBlock last = view->document()->lastBlock();
                if (last.text().toStdString().find(lastLine) != std::string::npos) shownNs = floodClock.nsecsElapsed();
            }
            if (shownNs >= 0 && floodClock.nsecsElapsed() > shownNs + 300'000'000) break;  // a few probe ticks after
        }
        probe.stop();

        // Every line of the list in the view, in order (an empty view has one empty block).
        const auto& lines = app->InfoMemo.Lines();
        const QTextDocument* document = view->document();
        int shown = document->blockCount();
        if (shown == 1 && document->firstBlock().text().isEmpty()) shown = 0;
        long matching = 0;
        QTextBlock block = document->firstBlock();
        for (size_t i = 0; i < lines.size() && block.isValid(); ++i, block = block.next())
            if (block.text() == QString::fromStdString(lines[i])) ++matching;
        const long floodLines = app->InfoMemo.Count() - linesBefore;
        const bool complete = added == total && floodLines == total && shown == app->InfoMemo.Count() &&
                              matching == static_cast<long>(lines.size());

        double worst = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
        long over50 = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; });
        long over100 = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 100; });
        std::printf("platform                %s\n", QGuiApplication::platformName().toStdString().c_str());
        std::printf("window_visible          %s\n", form->isVisible() && view->isVisible() ? "yes" : "no");
        std::printf("lines_requested         %ld (%d/s for %d s)\n", total, rate, seconds);
        std::printf("lines_added             %ld in %.3f s (%.0f lines/s)\n", added, floodEndNs / 1e9,
                    floodEndNs > 0 ? added / (floodEndNs / 1e9) : 0.0);
        std::printf("lines_in_list           %ld (after %d start-up lines)\n", floodLines, linesBefore);
        std::printf("lines_in_view           %d, %ld equal to the list in order\n", shown, matching);
        std::printf("last_line_shown_after   %.3f s (%.1f ms after the last add)\n", shownNs / 1e9,
                    shownNs >= 0 ? (shownNs - floodEndNs) / 1e6 : -1.0);
        std::printf("probe_ticks             %zu (10 ms Qt timer)\n", gaps.size());
        std::printf("gap_ms                  median %.1f, p99 %.1f, max %.1f\n", Percentile(gaps, 0.5),
                    Percentile(gaps, 0.99), worst);
        std::printf("gaps_over_50ms          %ld\n", over50);
        std::printf("gaps_over_100ms         %ld\n", over100);
        std::printf("all_lines_arrived       %s\n", complete ? "yes" : "NO");
        status = complete ? 0 : 1;

        form->close();
        form->Detach();
        app.reset();
        form.reset();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return status;
}

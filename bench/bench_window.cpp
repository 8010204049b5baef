// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's window against yardsticks measured in the same run, against the bundled
// local marketplace, offscreen on a fixed 1600x1000 screen (the platform is set here when none is):
//  - a search typed into the window's address bar, from Enter until the new result view has
//    painted its rows, beside a whole `kelvo-cli search` process of the same keyword;
//  - the start of `kelvo` until the end of its first complete paint
//  (KELVO_EXIT_AFTER_FIRST_PAINT=1,
//    after the data-file check) beside the same of stock_window, a Qt program made of the stock
//    widgets of the frame;
//  - against a marketplace whose status and service hosts answer slowly, the longest single event
//    dispatch on the GUI thread from Enter until the rows are painted, beside that whole time: the
//    window must never wait for the network;
//  - the longest GUI-thread task while closing a result window whose 64 MiB search page is being
//    scraped, beside the same for closing a window whose search has finished: closing never
//    waits for a scrape;
//  - a 64 MiB download's time from its first to its last body byte, measured on its worker, while
//    the GUI thread sorts 100,000 rows back to back, beside the same download on an idle GUI
//    thread: a busy window never slows a transfer down;
//  - opening the price chart of an item with 3,650 days in the price history (reading the store
//    included) until the end of its first complete paint, beside opening an empty dialog of the
//    same size over the same frame until the end of its first paint.
// Ends with the ratios as its last lines:
//   window/cli=R  start/stock=R  gui-stall/search=R  close-stall/idle=R  sort-stall/download=R
//   chart-open/dialog=R
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

#include "Median.h"
#include "RatioReporter.h"
#include "ScraperWorkload.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/PriceChartDlg.h"
#include "app/TestApp.h"
#include "app/TestView.h"
#include "listview/GfxListView.h"
#include "net/DownloadController.h"
#include "net/NetInit.h"
#include "net/WorkerJoiner.h"
#include "support/ChildProcess.h"
#include "support/MarketProcess.h"
#include "support/OffscreenApplication.h"
#include "support/PriceDays.h"
#include "support/RawHttpServer.h"

namespace kelvo::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::ChildProcess;
using test_support::MarketProcess;
using test_support::RunProcess;

// The keyword the benchmark searches for: "连衣裙" (dress), a category of the local catalog.
constexpr const char* kKeyword = "\xe8\xbf\x9e\xe8\xa1\xa3\xe8\xa3\x99";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The benchmark's application object: times every event dispatch on the GUI thread, and notes
// when a paint of the watched viewport went out while its rows were there.
class TimedApplication final : public QApplication {
public:
    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        const bool rowsPaint = event->type() == QEvent::Paint && watched && receiver == watched &&
                               rowsShown && rowsShown();
        ++m_depth;
        const Clock::time_point start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, Clock::now() - start);
        --m_depth;
        paintedRows = paintedRows || rowsPaint;
        if (m_depth == 0 && afterDispatch) afterDispatch();
        return handled;
    }

    // Runs the event loop until `done()` holds after a dispatch, at most `timeout`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        if (done()) return true;
        QEventLoop loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        afterDispatch = [&] {
            if (done()) loop.quit();
        };
        loop.exec();
        afterDispatch = nullptr;
        return done();
    }

    Clock::duration longest{};
    QPointer<QWidget> watched;
    std::function<bool()> rowsShown;
    bool paintedRows = false;

private:
    std::function<void()> afterDispatch;
    int m_depth = 0;
};

struct SearchTiming {
    bool rows = false;
    Clock::duration whole{};    // Enter until the rows are painted
    Clock::duration longest{};  // the longest single dispatch in that time
};

// The main frame on one marketplace, as the desktop program shows it.
class Window {
public:
    Window(TimedApplication& app, const MarketProcess& market, const std::filesystem::path& dataDir)
        : m_app(app) {
        SearchSettings settings;
        settings.dataDirectory = dataDir;
        m_frame = std::make_unique<app::CMainFrame>(market.GetEndpoints(), std::move(settings));
        m_frame->NewResultWindow();
        m_frame->show();
        m_app.RunUntil([this] { return m_frame->windowHandle()->isExposed(); }, 30s);
    }

    // Closes the window of the last search (so that Enter opens a new one), types the keyword
    // into the address bar and presses Enter; runs the event loop until the new view has painted
    // its rows.
    SearchTiming Search() {
        if (m_last) m_frame->CloseResultWindow(m_last);
        m_last = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        m_frame->AddressBar()->setFocus(Qt::MouseFocusReason);
        m_frame->AddressBar()->SetText(QString::fromUtf8(kKeyword));
        // Enter goes to the frame's window, which hands it to the focus widget, as a key from
        // the window system does.
        QWindow* window = m_frame->windowHandle();
        SearchTiming timing;
        m_app.longest = {};
        m_app.paintedRows = false;
        const Clock::time_point start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
        app::CTestView* view = m_frame->ActiveView();
        m_last = m_frame->ActiveChild();
        m_app.watched = view->viewport();
        m_app.rowsShown = [view] { return view->GetItemCount() > 0; };
        m_app.RunUntil(
            [&] { return m_app.paintedRows || (!view->IsLoading() && view->GetItemCount() == 0); },
            120s);
        timing.whole = Clock::now() - start;
        timing.longest = m_app.longest;
        timing.rows = m_app.paintedRows;
        m_app.watched = nullptr;
        m_app.rowsShown = nullptr;
        return timing;
    }

    app::CMainFrame& Frame() { return *m_frame; }

private:
    TimedApplication& m_app;
    std::unique_ptr<app::CMainFrame> m_frame;
    app::CChildFrame* m_last = nullptr;
};

// A search page of as many copies of the benchmarks' 44-listing page as fit in 64 MiB, the
// largest page a download takes.
std::string LargestPage() {
    const std::string& one = BenchPage();
    const std::size_t copies = (64u << 20) / one.size();
    std::string page;
    page.reserve(copies * one.size());
    for (std::size_t i = 0; i < copies; ++i) page += one;
    return page;
}

// Closes `child` and runs its deferred deletion; the longest GUI-thread task of the two.
double LongestCloseTask(TimedApplication& app, app::CMainFrame& frame, app::CChildFrame* child) {
    app.longest = {};
    const Clock::time_point start = Clock::now();
    frame.CloseResultWindow(child);
    const Clock::duration call = Clock::now() - start;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return Seconds(std::max(call, app.longest));
}

// Lets the GUI thread handle its events until `done` holds (looked at every millisecond).
bool ServeUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const Clock::time_point until = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Closing a window during the scrape of a 64 MiB page beside closing one whose search has
// finished; each the median of `runs`. 0 when a run went wrong.
struct CloseStall {
    double busy = 0;
    double idle = 0;
};

CloseStall MeasureCloseStall(TimedApplication& app, const MarketProcess& market,
                             const std::filesystem::path& dataDir, int runs) {
    test_support::RawHttpServer pages(test_support::RawReply::Http(200, LargestPage()));
    auto joiner = std::make_shared<WorkerJoiner>();
    auto asked = std::make_shared<std::atomic<long>>(0);  // the scrape's questions: its progress
    SearchSettings settings;
    settings.dataDirectory = dataDir;
    settings.workerJoiner = joiner;
    settings.http.stopRequested = [asked] {
        ++*asked;
        return false;
    };
    Endpoints large = market.GetEndpoints();
    large.searchHost = pages.HostPort();
    large.statusHost = large.serviceHost = "";  // the scrape alone
    app::CMainFrame busyFrame(large, settings);
    app::CMainFrame idleFrame(market.GetEndpoints(), settings);
    for (app::CMainFrame* frame : {&busyFrame, &idleFrame}) {
        frame->show();
        frame->AddressBar()->SetText(QString::fromUtf8(kKeyword));
    }
    std::vector<double> busy, idle;
    for (int run = 0; run < runs; ++run) {
        // Past the cleaning (two questions per 64 KiB) and some thousands of listings into the
        // scrape, which has over 12,000 of them.
        *asked = 0;
        app::CChildFrame* scraping = busyFrame.NewResultWindow();
        if (!ServeUntil([&] { return *asked > 2048 + 3000; }, 60s) ||
            !scraping->View()->IsLoading()) {
            std::fputs("bench_window: the large page was not being scraped\n", stderr);
            return {};
        }
        busy.push_back(LongestCloseTask(app, busyFrame, scraping));
        if (!joiner->WaitIdle(60s)) return {};

        app::CChildFrame* done = idleFrame.NewResultWindow();
        if (!ServeUntil([&] { return !done->View()->IsLoading(); }, 60s) ||
            done->View()->GetItemCount() == 0) {
            std::fputs("bench_window: the search to close showed no rows\n", stderr);
            return {};
        }
        idle.push_back(LongestCloseTask(app, idleFrame, done));
    }
    return {Median(busy), Median(idle)};
}

// A UiChannel to the GUI thread, like the program's, that notes when its workers post: the
// worker's own clock for the benchmark.
class TimedChannel final : public UiChannel {
public:
    explicit TimedChannel(QObject* owner) : m_owner(owner) {}
    std::vector<Clock::time_point> Posts() {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

protected:
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(m_mutex);
            m_posts.push_back(Clock::now());
        }
        QMetaObject::invokeMethod(m_owner, std::move(task), Qt::QueuedConnection);
    }

private:
    QObject* m_owner;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_posts;
};

// One download, as a window would make it, with a progress handler (which is never waited for).
class TimedDownload final : public DownloadController {
public:
    explicit TimedDownload(std::shared_ptr<TimedChannel> channel)
        : DownloadController(channel), m_channel(std::move(channel)) {}
    ~TimedDownload() override { StopAllDownloads(); }

    bool OnDownloadCheckTime(const std::string&, const std::string&) override { return true; }
    void OnDownloadProgress(const std::string&, int, int) override { ++progress; }
    void OnDownloadFinished(const std::string&, const char*, int length) override {
        finishedLength = length;
    }
    void OnDownloadError(const std::string&, FetchFailure) override { failed = true; }

    // The worker's time from its first to its last body byte: its first and its last progress
    // post (the posts are CHECKTIME, STARTDOWNLOAD, one per piece, then the final delivery).
    double BodySeconds() {
        const std::vector<Clock::time_point> posts = m_channel->Posts();
        if (progress < 2 || posts.size() < static_cast<std::size_t>(progress) + 3) return 0;
        return Seconds(posts[static_cast<std::size_t>(progress) + 1] - posts[2]);
    }

    int progress = 0;
    int finishedLength = -1;
    bool failed = false;

protected:
    bool WantsProgress() const override { return true; }

private:
    std::shared_ptr<TimedChannel> m_channel;
};

// A 64 MiB download while the GUI thread sorts a 100,000-row list back to back, beside the same
// download on an idle GUI thread; each the median of `runs` body times. 0 when a run failed.
struct SortStall {
    double sorting = 0;
    double idle = 0;
    int sorts = 0;
};

SortStall MeasureSortStall(int runs) {
    const std::string page = LargestPage();
    test_support::RawHttpServer server(test_support::RawReply::Http(200, page));
    CGfxListView list;
    list.InsertColumn(0, "n", 0, 80, ColumnId{0});
    std::vector<std::string> numbers(100000);
    std::mt19937 random(11);
    for (std::string& n : numbers) n = std::to_string(random() % 1000000);
    list.AppendRows(numbers.size(), 1,
                    [&](std::size_t row, int) -> std::string_view { return numbers[row]; });
    QObject owner;
    std::vector<double> sorting, idle;
    int sorts = 0;
    for (int run = 0; run < 2 * runs; ++run) {
        const bool sort = run % 2 == 0;
        auto channel = std::make_shared<TimedChannel>(&owner);
        TimedDownload download(channel);
        download.StartDownload(server.Url("/large"), DownloadPriority::Idle);
        const auto over = [&] { return download.finishedLength >= 0 || download.failed; };
        bool up = true;
        const Clock::time_point until = Clock::now() + 120s;
        while (!over() && Clock::now() < until) {
            if (sort) {
                list.SortRowsByNumber(0, false, up);
                up = !up;
                ++sorts;
            }
            QCoreApplication::processEvents(sort ? QEventLoop::AllEvents
                                                 : QEventLoop::WaitForMoreEvents);
        }
        if (download.finishedLength != static_cast<int>(page.size())) return {};
        (sort ? sorting : idle).push_back(download.BodySeconds());
    }
    return {Median(sorting), Median(idle), sorts};
}

Window* g_window = nullptr;
TimedApplication* g_app = nullptr;
std::vector<std::string> g_env;  // the marketplace's settings and the data directory
std::filesystem::path g_dataDir;

// The item whose ten years of days the chart benchmark opens.
constexpr const char* kChartItem = "99999999";
constexpr int kChartDays = 3650;

// Notes the first paint event of any widget of the window `open` gives.
class FirstPaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && window && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window)
            painted = true;
        return false;
    }
    QWidget* window = nullptr;
    bool painted = false;
};

// The time from calling `open` until the end of the dispatch in which its window first painted
// (the whole window paints in that one dispatch); the window is closed outside the time.
// Negative when it did not paint.
double OpenUntilPainted(const std::function<QWidget*()>& open) {
    FirstPaintWatch watch;
    qApp->installEventFilter(&watch);
    const Clock::time_point start = Clock::now();
    watch.window = open();
    const bool painted = g_app->RunUntil([&] { return watch.painted; }, 30s);
    const Clock::duration took = Clock::now() - start;
    qApp->removeEventFilter(&watch);
    delete watch.window;
    QCoreApplication::processEvents();
    return painted ? Seconds(took) : -1;
}

// Each iteration's time is what `measure` returns, in seconds; a negative time ends the run
// with `error`.
void TimeIterations(benchmark::State& state, const std::function<double()>& measure,
                    const char* error) {
    for (auto _ : state) {
        const double seconds = measure();
        if (seconds < 0) {
            state.SkipWithError(error);
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void OpenWindow(benchmark::State& state, const std::function<QWidget*()>& open) {
    TimeIterations(
        state, [&] { return OpenUntilPainted(open); }, "the window did not paint");
}

void ChartOpen(benchmark::State& state) {
    OpenWindow(state, [] {
        return app::CPriceChartDlg::Open(kChartItem, QStringLiteral("chart"), g_dataDir,
                                         &g_window->Frame());
    });
}

void DialogOpen(benchmark::State& state) {
    OpenWindow(state, [] {
        auto* dialog = new QDialog(&g_window->Frame());
        dialog->resize(app::CPriceChartDlg::kDefaultSize);
        dialog->show();
        return dialog;
    });
}

void WindowSearch(benchmark::State& state) {
    for (auto _ : state) {
        const SearchTiming timing = g_window->Search();
        if (!timing.rows) {
            state.SkipWithError("the window's search painted no rows");
            break;
        }
        state.SetIterationTime(Seconds(timing.whole));
    }
}

void CliSearch(benchmark::State& state) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const auto r = RunProcess({KELVO_CLI_PATH, "search", kKeyword}, g_env, 60s);
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (r.exitCode != 0) {
            state.SkipWithError("kelvo-cli search failed");
            break;
        }
    }
}

// Starts `program` and times it from the spawn to its "painted" line; waits for its exit
// outside the time. Negative when it printed no such line or did not end well.
double TimeToFirstPaint(const char* program) {
    std::vector<std::string> env = g_env;
    env.push_back("KELVO_EXIT_AFTER_FIRST_PAINT=1");
    const Clock::time_point start = Clock::now();
    std::vector<std::string> command{program};
    // Kelvo starts its own window, never handing off to a Kelvo the user has open.
    if (std::string_view(program) == KELVO_PATH) command.push_back("--new-instance");
    ChildProcess child(std::move(command), env);
    std::optional<std::string> line;
    while ((line = child.ReadLine(60s)) && *line != "painted") {
    }
    const Clock::duration took = Clock::now() - start;
    const test_support::ProcessResult result = child.Finish(30s);
    if (!line || result.exitCode != 0) {
        std::fprintf(stderr, "%s: %s\n", program, result.err.c_str());
        return -1;
    }
    return Seconds(took);
}

void StartFirstPaint(benchmark::State& state, const char* program) {
    TimeIterations(
        state, [&] { return TimeToFirstPaint(program); }, "no first paint");
}

void KelvoStart(benchmark::State& state) { StartFirstPaint(state, KELVO_PATH); }
void StockStart(benchmark::State& state) { StartFirstPaint(state, STOCK_WINDOW_PATH); }

// One run of each repetition, every benchmark's repetitions shuffled among the others'.
BENCHMARK(ChartOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);
BENCHMARK(DialogOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);
BENCHMARK(WindowSearch)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(CliSearch)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(KelvoStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(StockStart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    kelvo::InitNetwork();  // before any thread exists
    kelvo::test_support::ClearProxyEnvironment();
    ::setenv("no_proxy", "*", 1);  // the window talks to loopback only
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kelvo-bench-window-" + std::to_string(getpid()));
    const std::filesystem::path dataDir = root / "data";
    std::filesystem::create_directories(dataDir);
    kelvo::test_support::UseOffscreenScreen(root);  // for this process and the ones it starts
    kelvo::app::CTestApp::SetSettingsNames();

    int status = 1;
    {
        const MarketProcess plain(KELVO_MARKET_PATH, root / "plain" / "state");
        const MarketProcess slow(KELVO_MARKET_PATH, root / "slow" / "state",
                                 {"--fault", "status=slow", "--fault", "service=slow"});
        if (!plain.Ready() || !slow.Ready()) {
            std::fputs("bench_window: kelvo-market did not start\n", stderr);
            std::filesystem::remove_all(root);
            return 1;
        }
        g_env = plain.Environment(dataDir);
        // The data file is in place before anything is timed, as after the first start.
        if (RunProcess({KELVO_CLI_PATH, "search", kKeyword}, g_env, 60s).exitCode != 0) {
            std::fputs("bench_window: kelvo-cli search failed\n", stderr);
            std::filesystem::remove_all(root);
            return 1;
        }

        TimedApplication app(argc, argv);
        g_app = &app;
        g_dataDir = dataDir;
        // Ten years of one item's days, for the chart.
        if (!kelvo::PriceHistory(dataDir / kelvo::kPriceHistoryFileName)
                 .RecordDays(kelvo::test_support::DailySightings(
                     kChartItem, std::chrono::year(2016) / 12 / 14, kChartDays, [](int i) {
                         kelvo::PriceSighting s;
                         s.priceCents = 20000 + (i * 37) % 2000;
                         s.shippingCents = i % 3 ? 1000 : 0;
                         s.rebateCents = 500;
                         return s;
                     }))) {
            std::fputs("bench_window: the chart's history was not recorded\n", stderr);
            std::filesystem::remove_all(root);
            return 1;
        }
        std::vector<SearchTiming> stalls;  // searches on the slow marketplace
        RatioReporter reporter;
        {
            Window window(app, plain, dataDir);
            g_window = &window;
            window.Search();        // the first search in a process pays for fonts and pictures
            OpenUntilPainted([&] {  // and the first chart for its fonts' sizes
                return kelvo::app::CPriceChartDlg::Open(kChartItem, QStringLiteral("chart"),
                                                        dataDir, &window.Frame());
            });
            std::vector<char*> args(argv, argv + argc);
            std::string interleave = "--benchmark_enable_random_interleaving=true";
            if (std::none_of(args.begin(), args.end(), [](const char* a) {
                    return std::string_view(a).starts_with(
                        "--benchmark_enable_random_interleaving");
                }))
                args.push_back(interleave.data());
            int count = static_cast<int>(args.size());
            benchmark::Initialize(&count, args.data());
            benchmark::RunSpecifiedBenchmarks(&reporter);
            benchmark::Shutdown();
            g_window = nullptr;
        }
        {
            Window window(app, slow, dataDir);
            window.Search();
            for (int i = 0; i < 3; ++i) {
                const SearchTiming timing = window.Search();
                if (!timing.rows) break;
                stalls.push_back(timing);
            }
        }
        const CloseStall close = MeasureCloseStall(app, plain, dataDir, 7);
        const SortStall sortStall = MeasureSortStall(5);
        const bool measured =
            reporter.Median("WindowSearch") > 0 && reporter.Median("CliSearch") > 0 &&
            reporter.Median("KelvoStart") > 0 && reporter.Median("StockStart") > 0 &&
            reporter.Median("ChartOpen") > 0 && reporter.Median("DialogOpen") > 0;
        if (!measured) {
            std::fputs("bench_window: a benchmark failed or was left out\n", stderr);
        } else if (close.busy <= 0 || close.idle <= 0) {
            std::fputs("bench_window: closing a window during a scrape was not measured\n", stderr);
        } else if (sortStall.sorting <= 0 || sortStall.idle <= 0) {
            std::fputs("bench_window: the download beside the sorts was not measured\n", stderr);
        } else if (stalls.size() < 3) {
            std::fputs(
                "bench_window: the window's search on the slow marketplace painted no rows\n",
                stderr);
        } else {
            const auto ratio = [&](const char* a, const char* b) {
                const double denominator = reporter.Median(b);
                return denominator > 0 ? reporter.Median(a) / denominator : 0.0;
            };
            std::sort(stalls.begin(), stalls.end(), [](const auto& a, const auto& b) {
                return Seconds(a.longest) / Seconds(a.whole) <
                       Seconds(b.longest) / Seconds(b.whole);
            });
            const SearchTiming& stall = stalls[stalls.size() / 2];
            std::printf("gui-stall: longest dispatch %.1f ms of a search of %.0f ms\n",
                        Seconds(stall.longest) * 1e3, Seconds(stall.whole) * 1e3);
            std::printf("window/cli=%.3f\n", ratio("WindowSearch", "CliSearch"));
            std::printf("start/stock=%.3f\n", ratio("KelvoStart", "StockStart"));
            std::printf(
                "close-stall: longest task %.2f ms closing during a scrape, %.2f ms after "
                "a search\n",
                close.busy * 1e3, close.idle * 1e3);
            std::printf("sort-stall: body %.0f ms beside %d sorts, %.0f ms on an idle GUI thread\n",
                        sortStall.sorting * 1e3, sortStall.sorts, sortStall.idle * 1e3);
            std::printf("gui-stall/search=%.3f\n", Seconds(stall.longest) / Seconds(stall.whole));
            std::printf("close-stall/idle=%.3f\n", close.busy / close.idle);
            std::printf("sort-stall/download=%.3f\n", sortStall.sorting / sortStall.idle);
            std::printf("chart-open/dialog=%.3f\n", ratio("ChartOpen", "DialogOpen"));
            status = 0;
        }
    }
    std::filesystem::remove_all(root);
    return status;
}

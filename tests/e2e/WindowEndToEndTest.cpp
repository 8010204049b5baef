// The desktop program's window on the bundled marketplace, offscreen: searches typed into the
// address bar, result tabs, the status bar, sorting, the row actions, closing windows, and what
// every fault of the marketplace ends in. One kelvo-market serves each fault set.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/TestApp.h"
#include "app/TestView.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "market/Catalog.h"
#include "search/ResultOrder.h"
#include "support/ChildProcess.h"
#include "support/OffscreenApplication.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

const bool kApplication = test_support::UseOffscreenApplication();

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// One kelvo-market on loopback with the given faults, and the settings that point Kelvo at it.
class Market {
public:
    explicit Market(const std::filesystem::path& root, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {KELVO_MARKET_PATH, "--state", (root / "state").string()};
        argv.insert(argv.end(), options.begin(), options.end());
        m_process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{});
        while (m_settings.size() < 7) {
            const std::optional<std::string> line = m_process->ReadLine(30s);
            if (!line || line->find('=') == std::string::npos) return;
            m_settings[line->substr(0, line->find('='))] = line->substr(line->find('=') + 1);
        }
    }
    bool Ready() const { return m_settings.size() == 7; }
    Endpoints GetEndpoints() const {
        return Endpoints::FromSources(
            [&](std::string_view name) -> std::optional<std::string> {
                const auto it = m_settings.find(std::string(name));
                if (it == m_settings.end()) return std::nullopt;
                return it->second;
            },
            "");
    }
    std::string Setting(const std::string& name) const { return m_settings.at(name); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::map<std::string, std::string> m_settings;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("no_proxy", "*", 1);
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        s_root = std::make_unique<test_support::TempDir>();
        std::filesystem::create_directories(s_root->Path() / "data");
        s_market = std::make_unique<Market>(s_root->Path() / "plain");
        CTestApp::SetSettingsNames();
    }
    static void TearDownTestSuite() {
        s_market.reset();
        s_root.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(s_market->Ready());
        SetUrlOpener([this](const QString& url) { opened.push_back(url); });
        Open(*s_market);
    }
    void TearDown() override {
        frame.reset();
        SetUrlOpener({});
    }

    void Open(const Market& market) {
        frame.reset();
        SearchSettings settings;
        settings.dataDirectory = s_root->Path() / "data";
        frame = std::make_unique<CMainFrame>(market.GetEndpoints(), std::move(settings));
        frame->NewResultWindow();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Types `text` into the address bar and presses Enter; waits until the new (or brought
    // forward) view has finished its search.
    CTestView* Search(const QString& text) {
        frame->AddressBar()->SetText(text);
        QTest::keyClick(frame->AddressBar()->lineEdit(), Qt::Key_Return);
        CTestView* view = frame->ActiveView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->IsLoading(); }, 60000))
            << text.toStdString();
        return view;
    }

    QString Keyword(int category) const {
        return QString::fromStdString(market::DefaultCatalog().Categories()[category].wordUtf8);
    }

    static inline std::unique_ptr<test_support::TempDir> s_root;
    static inline std::unique_ptr<Market> s_market;
    std::unique_ptr<CMainFrame> frame;
    std::vector<QString> opened;
};

TEST_F(WindowTest, StartsWithTheGreyHintAndTheFocusInTheEmptyList) {
    EXPECT_EQ(frame->AddressBar()->Text(), CXTFlatComboBox::HintText());
    EXPECT_FALSE(frame->AddressBar()->lineEdit()->hasFocus());
    const QImage bar = frame->AddressBar()->grab().toImage();
    int grey = 0;  // the hint's pixels are light grey RGB(188,184,173)
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) grey += bar.pixelColor(x, y) == QColor(188, 184, 173);
    EXPECT_GT(grey, 20);
    EXPECT_EQ(frame->StatusText(), toQString(text::kReadyText));
    ASSERT_NE(frame->ActiveView(), nullptr);
    EXPECT_EQ(frame->ActiveView()->GetItemCount(), 0);
    EXPECT_EQ(frame->ActiveView()->GetEmptyText(), text::kPromptText);
    EXPECT_EQ(frame->TabBar()->count(), 0);  // the start-up window has no tab
    const QRect geometry = frame->geometry();
    EXPECT_EQ(geometry.width(), 1600 * 70 / 100);
    EXPECT_EQ(geometry.height(), 1000 * 70 / 100);
}

TEST_F(WindowTest, KeywordSearchFillsATabAndTheStatusBar) {
    const QString keyword = Keyword(0);
    CTestView* view = Search(keyword);
    EXPECT_EQ(view->GetItemCount(), 44);
    ASSERT_EQ(frame->TabBar()->count(), 1);
    EXPECT_EQ(frame->TabBar()->tabText(0), keyword);
    EXPECT_EQ(frame->StatusText(), keyword + Utf8("   商品44件"));
    EXPECT_TRUE(frame->OpenQueries().Find(fromQString(keyword)) >= 0);
    // The columns fill the viewport: no horizontal scroll bar.
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    int shown = 0;
    for (int position = 0; position < view->GetColumnCount(); ++position)
        shown += view->GetColumnWidth(position);
    EXPECT_EQ(shown, view->viewport()->width());

    const std::filesystem::path out =
        std::filesystem::path(
            std::getenv("KELVO_TEST_BINARY_DIR") ? std::getenv("KELVO_TEST_BINARY_DIR") : ".") /
        "window-search.png";
    frame->grab().save(QString::fromStdString(out.string()));

    // The same keyword again brings the same window forward.
    frame->AddressBar()->SetText(QStringLiteral("  ") + keyword);
    EXPECT_EQ(frame->Navigate(), 0);
    EXPECT_EQ(frame->TabBar()->count(), 1);
}

TEST_F(WindowTest, ItemLinkSearchesItsTitleAndMarksItsItem) {
    const market::CatalogItem& item = market::DefaultCatalog().Items()[0];
    const QString link = QString::fromStdString("http://" + s_market->Setting("KELVO_ITEM_HOST") +
                                                "/item.htm?id=" + item.id);
    CTestView* view = Search(link);
    ASSERT_GT(view->GetItemCount(), 0);
    ASSERT_EQ(frame->TabBar()->count(), 1);
    EXPECT_NE(frame->TabBar()->tabText(0), link);  // titled by the keyword of the title
    int same = 0;
    for (int row = 0; row < view->GetItemCount(); ++row)
        same += view->GetItemText(row, kSameItem) == "1";
    EXPECT_GE(same, 1);
}

TEST_F(WindowTest, NoListingsSaysSoAndGivesTheKeywordBack) {
    CTestView* view = Search(QStringLiteral("zzqqxx"));
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(frame->StatusText(), toQString(text::kNoResultsTitle));
    EXPECT_EQ(frame->AddressBar()->Text(), QStringLiteral("zzqqxx"));
    EXPECT_EQ(view->GetEmptyText(), text::kPromptText);
}

TEST_F(WindowTest, ThreeSearchesThreeTabsAndClosingOneFreesItsKey) {
    for (int i = 0; i < 3; ++i) Search(Keyword(i));
    ASSERT_EQ(frame->TabBar()->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->TabBar()->tabText(i), Keyword(i));
    EXPECT_EQ(frame->TabBar()->currentIndex(), 2);

    // The first tab comes forward; then its close picture closes it.
    frame->TabBar()->setCurrentIndex(0);
    EXPECT_EQ(frame->StatusText().left(Keyword(0).size()), Keyword(0));
    QTest::mouseClick(frame->TabBar(), Qt::LeftButton, {}, frame->TabBar()->CloseRect(0).center());
    EXPECT_EQ(frame->TabBar()->count(), 2);
    EXPECT_EQ(frame->TabBar()->tabText(frame->TabBar()->currentIndex()),
              Keyword(2));  // last active
    EXPECT_LT(frame->OpenQueries().Find(fromQString(Keyword(0))), 0);
    EXPECT_EQ(Search(Keyword(0))->GetItemCount(), 44);  // searched again in a new window
    EXPECT_EQ(frame->TabBar()->count(), 3);

    // Ctrl+W closes the current one.
    QTest::keyClick(frame->ActiveView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(frame->TabBar()->count(), 2);
}

TEST_F(WindowTest, ToolbarCommandsAndHeaderSort) {
    CTestView* view = Search(Keyword(1));
    const int rows = view->GetItemCount();
    ASSERT_GT(rows, 0);
    auto keys = [&](int cell) {
        std::vector<int> k;
        for (int row = 0; row < view->GetItemCount(); ++row)
            k.push_back(SortKey(view->GetItemText(row, cell)));
        return k;
    };
    frame->OnCommand(CMainFrame::kSortPrice);
    std::vector<int> price = keys(kPriceNumber);
    EXPECT_TRUE(std::is_sorted(price.begin(), price.end()));
    frame->OnCommand(CMainFrame::kSortSales);
    std::vector<int> sales = keys(kSalesCount);
    EXPECT_TRUE(std::is_sorted(sales.rbegin(), sales.rend()));
    frame->OnCommand(CMainFrame::kSortRebate);
    frame->OnCommand(CMainFrame::kSortSmart);
    std::vector<int> score = keys(kScore);
    EXPECT_TRUE(std::is_sorted(score.rbegin(), score.rend()));
    // The rebate column (position 3) sorts by a header click; no sort loses or adds a row.
    view->OnColumnClick(3);
    EXPECT_EQ(view->GetItemCount(), rows);
}

TEST_F(WindowTest, RowActionsOpenTheExpectedLinks) {
    CTestView* view = Search(Keyword(2));
    ASSERT_GT(view->GetItemCount(), 0);
    int row = -1;
    for (int r = 0; r < view->GetItemCount() && row < 0; ++r)
        if (view->GetItemText(r, kReturnLink).empty()) row = r;
    ASSERT_GE(row, 0);
    const QString itemPage =
        QString::fromStdString("http://" + s_market->Setting("KELVO_ITEM_HOST") +
                               "/item.htm?id=" + std::string(view->GetItemText(row, kItemId)));
    QRect cell;
    ASSERT_TRUE(view->GetCellRect(row, 4, &cell));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], itemPage);
    view->OpenRow(row, 4, false);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], itemPage);
}

TEST_F(WindowTest, SortButtonsDoNothingWithoutAResultWindow) {
    while (CChildFrame* child = frame->ActiveChild()) frame->CloseResultWindow(child);
    frame->OnCommand(CMainFrame::kSortPrice);  // no crash, nothing to sort
    EXPECT_EQ(frame->StatusText(), toQString(text::kReadyText));
}

TEST_F(WindowTest, AnyAddressBarTextHasAClearOutcome) {
    const QString texts[] = {QString(),
                             QString(100000, QLatin1Char('x')),
                             QStringLiteral("a\x01\x02\tb\r\n"),
                             QStringLiteral("javascript:alert(1)"),
                             QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("http://example.invalid/item.htm?x=1")};
    for (const QString& text : texts) {
        CTestView* view = Search(text);
        EXPECT_FALSE(view->IsLoading());
    }
    EXPECT_TRUE(opened.empty());
}

TEST(WindowCloseTest, ClosingAWindowDuringItsSearchReturnsAndNothingArrivesAfter) {
    test_support::TempDir root;
    Market market(root.Path(), {"--fault", "status=slow"});
    ASSERT_TRUE(market.Ready());
    SearchSettings settings;
    settings.dataDirectory = root.Path() / "data";
    CMainFrame frame(market.GetEndpoints(), std::move(settings));
    frame.NewResultWindow();
    frame.show();
    frame.AddressBar()->SetText(
        QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8));
    QTest::keyClick(frame.AddressBar()->lineEdit(), Qt::Key_Return);
    CTestView* view = frame.ActiveView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.TabBar()->count() == 1; }, 30000));
    ASSERT_TRUE(view->IsLoading());  // the page is in; the slow status request is under way
    QPointer<CTestView> watched(view);
    const auto start = std::chrono::steady_clock::now();
    frame.CloseResultWindow(frame.ActiveChild());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    QTest::qWait(100);  // lets the deferred deletion run
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(frame.TabBar()->count(), 0);
}

// What each fault of the marketplace ends in: rows, or no rows with a reason in the title.
struct WindowFault {
    const char* fault;
    bool itemLink;
    bool rows;
    std::string_view title;  // the window title without rows (empty: any)
};

TEST(WindowFaultTest, EveryFaultEndsClearly) {
    test_support::TempDir root;
    const WindowFault faults[] = {
        {"search=slow", false, true, {}},
        {"search=drop", false, false, text::kFailUnreachable},
        {"search=404", false, false, text::kFailUnreadable},
        {"search=err", false, false, text::kFailUnreadable},
        {"search=captcha", false, false, text::kFailBlocked},
        {"search=chunked", false, true, {}},
        {"search=gzip", false, true, {}},
        {"item=drop", true, false, text::kFailUnreachable},
        {"item=404", true, false, text::kFailUnreadable},
        {"item=captcha", true, false, text::kFailBlocked},
        {"status=slow", false, true, {}},
        {"service=slow", false, true, {}},
        {"status=err", false, true, {}},
    };
    SetUrlOpener([](const QString&) {});
    CTestApp::SetSettingsNames();
    int n = 0;
    for (const WindowFault& c : faults) {
        Market market(root.Path() / std::to_string(n++), {"--fault", c.fault});
        ASSERT_TRUE(market.Ready()) << c.fault;
        SearchSettings settings;
        settings.dataDirectory = root.Path() / "data";
        CMainFrame frame(market.GetEndpoints(), std::move(settings));
        frame.NewResultWindow();
        frame.show();
        const market::CatalogItem& item = market::DefaultCatalog().Items()[0];
        const QString text =
            c.itemLink ? QString::fromStdString("http://" + market.Setting("KELVO_ITEM_HOST") +
                                                "/item.htm?id=" + item.id)
                       : QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8);
        frame.AddressBar()->SetText(text);
        QTest::keyClick(frame.AddressBar()->lineEdit(), Qt::Key_Return);
        CTestView* view = frame.ActiveView();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsLoading(); }, 90000)) << c.fault;
        EXPECT_EQ(view->GetItemCount() > 0, c.rows) << c.fault;
        if (!c.rows) {
            EXPECT_EQ(frame.StatusText(), toQString(c.title)) << c.fault;
            EXPECT_EQ(view->GetEmptyText(), text::kPromptText) << c.fault;
            const std::string key = ClassifyQuery(fromQString(text)).queryKey;
            EXPECT_LT(frame.OpenQueries().Find(key), 0) << c.fault;  // the key was dropped
            EXPECT_EQ(frame.TabBar()->count(), 1) << c.fault;        // reachable and closable
        }
    }
    SetUrlOpener({});
}

}  // namespace
}  // namespace kelvo::app

// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's window on the bundled marketplace, offscreen: searches typed into the
// address bar, result tabs, the status bar, sorting, the row actions, closing windows, and what
// every fault of the marketplace ends in. One kelvo-market serves each fault set.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/ResultExport.h"
#include "app/ResultRow.h"
#include "app/TestApp.h"
#include "app/TestView.h"
#include "app/UrlOpener.h"
#include "art/QtText.h"
#include "data/PriceHistory.h"
#include "kelvo/Texts.h"
#include "listview/GfxHeaderCtrl.h"
#include "market/Catalog.h"
#include "search/PaidPrice.h"
#include "search/ResultFilter.h"
#include "search/ResultOrder.h"
#include "support/ChildProcess.h"
#include "support/Descriptors.h"
#include "support/MarketProcess.h"
#include "support/OffscreenApplication.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

using test_support::OpenDescriptors;

using namespace std::chrono_literals;

const bool kApplication = test_support::UseOffscreenApplication();

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Opens the row menu of `row` as a right-click on its title would, and chooses `caption`.
bool ChooseFromRowMenu(CTestView* view, int row, const QString& caption) {
    QRect cell;
    if (!view->GetCellRect(row, 4, &cell)) return false;
    bool chosen = false;
    QTimer::singleShot(0, view, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        }
        menu->close();
    });
    view->ShowRowMenu(row, 4, view->viewport()->mapToGlobal(cell.center()));
    return chosen;
}

// The user clicks into the address bar, writes `text` there and presses Enter. The key goes to
// the frame's window, which hands it to the focus widget, as a key from the window system does.
void SearchFromAddressBar(CMainFrame& frame, const QString& text) {
    frame.AddressBar()->setFocus(Qt::MouseFocusReason);
    frame.AddressBar()->SetText(text);
    QTest::keyClick(frame.windowHandle(), Qt::Key_Return);
}

// One kelvo-market on loopback with the given faults, keeping its state under `root`.
class Market : public test_support::MarketProcess {
public:
    explicit Market(const std::filesystem::path& root, std::vector<std::string> options = {})
        : MarketProcess(KELVO_MARKET_PATH, root / "state", std::move(options)) {}
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::ClearProxyEnvironment();
        ::setenv("no_proxy", "*", 1);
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
        SearchFromAddressBar(*frame, text);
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

    // For a look (scripts/screenshot.sh).
    if (const char* dir = std::getenv("KELVO_TEST_GRABS"))
        frame->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "window-search.png").string()));

    // The same keyword again brings the same window forward.
    frame->AddressBar()->SetText(QStringLiteral("  ") + keyword);
    EXPECT_EQ(frame->Navigate(), 0);
    EXPECT_EQ(frame->TabBar()->count(), 1);
}

// The address bar's keys as the window delivers them: its own while it has the focus (Ctrl+N opens
// nothing), the keys between result windows still work, Enter searches and hands the focus to the
// result list, and the hint goes and comes back with the focus.
TEST_F(WindowTest, TheAddressBarsKeysArriveThroughTheWindow) {
    QWindow* window = frame->windowHandle();
    CXTFlatComboBox* bar = frame->AddressBar();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }, 5000));
    EXPECT_EQ(bar->Text(), QString()) << "the focus clears the hint";
    QTest::keyClick(window, Qt::Key_Z);
    QTest::keyClick(window, Qt::Key_Z);
    EXPECT_EQ(bar->Text(), QStringLiteral("zz"));
    const std::size_t windows = frame->Children().size();
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->Children().size(), windows) << "Ctrl+N is the bar's own key";

    SearchFromAddressBar(*frame, Keyword(0));
    CTestView* first = frame->ActiveView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first->IsLoading(); }, 60000));
    EXPECT_TRUE(first->hasFocus()) << "Enter hands the focus to the result list";
    SearchFromAddressBar(*frame, Keyword(1));
    CTestView* second = frame->ActiveView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second->IsLoading(); }, 60000));
    ASSERT_EQ(frame->TabBar()->count(), 2);

    bar->setFocus(Qt::MouseFocusReason);
    for (const auto& [key, modifiers, active] :
         {std::tuple{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier), first},
          {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, second},
          {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, first},
          {Qt::Key_PageDown, Qt::ControlModifier, second},
          {Qt::Key_PageUp, Qt::ControlModifier, first}}) {
        QTest::keyClick(window, key, modifiers);
        EXPECT_EQ(frame->ActiveView(), active) << key << " " << modifiers;
    }
    bar->setFocus(Qt::MouseFocusReason);
    bar->SetText(QString());
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(bar->Text(), CXTFlatComboBox::HintText()) << "an empty bar gets its hint back";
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

    // A screen reader finds each tab and, after it, its close button, and closes a tab that is
    // not the current one.
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(frame->TabBar());
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->childCount(), 4);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* tab = tabs->child(2 * i);
        QAccessibleInterface* close = tabs->child(2 * i + 1);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->text(QAccessible::Name), frame->TabBar()->tabText(i));
        EXPECT_EQ(tab->state().selected, i == frame->TabBar()->currentIndex());
        EXPECT_EQ(close->role(), QAccessible::Button);
        EXPECT_EQ(close->text(QAccessible::Name), Utf8("关闭标签"));
    }
    const int other = 1 - frame->TabBar()->currentIndex();
    const QString kept = frame->TabBar()->tabText(1 - other);
    tabs->child(2 * other + 1)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(frame->TabBar()->count(), 1);
    EXPECT_EQ(frame->TabBar()->tabText(0), kept);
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

TEST_F(WindowTest, PaidPriceColumnFollowsThePriceAndSorts) {
    CTestView* view = Search(Keyword(0));
    ASSERT_EQ(view->GetItemCount(), 44);
    ASSERT_EQ(view->GetColumnCount(), 20);
    // Header position 19 shows the paid price cell, drawn right after the price and shipping.
    EXPECT_EQ(view->GetColumnId(kPaidPrice), ResultColumnId(kPaidPrice));
    const CGfxHeaderCtrl* header = view->GetHeaderCtrl();
    EXPECT_EQ(header->visualIndex(kPaidPrice), header->visualIndex(2) + 1);
    EXPECT_EQ(header->model()->headerData(kPaidPrice, Qt::Horizontal).toString(), Utf8("到手价"));
    EXPECT_EQ(view->GetColumnWidth(kPaidPrice), 80);
    const int cx = view->viewport()->width();
    ASSERT_GT(cx, 900);
    EXPECT_EQ(view->GetColumnWidth(4), cx - 860);  // the title keeps its width
    EXPECT_EQ(view->GetColumnWidth(1), 110);
    EXPECT_EQ(view->GetColumnWidth(2), 110);

    // Two rows without a paid price (a rebate text without an amount gives none) and one that
    // costs less than nothing.
    view->SetItemText(3, kPaidPrice, "");
    view->SetItemText(10, kPaidPrice, "");
    view->SetItemText(20, kPaidPrice, "-2.01");
    // Sorted by the paid price in `ascending` order, the rows without one last.
    auto expectPaidOrder = [&](bool ascending) {
        ASSERT_EQ(view->GetItemCount(), 44);
        std::vector<int> paid;
        int empty = 0;
        for (int row = 0; row < view->GetItemCount(); ++row) {
            const std::string_view text = view->GetItemText(row, kPaidPrice);
            if (text.empty()) {
                ++empty;
                continue;
            }
            EXPECT_EQ(empty, 0) << "a priced row after a row without a price, at " << row;
            paid.push_back(SortKey(text));
        }
        EXPECT_EQ(empty, 2);
        if (!ascending) std::reverse(paid.begin(), paid.end());
        EXPECT_TRUE(std::is_sorted(paid.begin(), paid.end()));
        EXPECT_EQ(paid.front(), -201);  // the cheapest
    };
    // The row menu's fourth order: cheapest first.
    ASSERT_TRUE(ChooseFromRowMenu(view, 0, Utf8("到手价排序")));
    expectPaidOrder(true);
    // Header clicks: descending first, then ascending.
    view->OnColumnClick(kPaidPrice);
    expectPaidOrder(false);
    view->OnColumnClick(kPaidPrice);
    expectPaidOrder(true);

    // The arrow keys move the focus cell in the order the columns are shown.
    view->setFocus();
    view->SetItemState(0, GLIS_FOCUSED | GLIS_SELECTED, GLIS_FOCUSED | GLIS_SELECTED);
    view->SetFocusColumn(2);
    const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Right, kPaidPrice},
                                             {Qt::Key_Right, 3},
                                             {Qt::Key_Left, kPaidPrice},
                                             {Qt::Key_Left, 2}};
    for (const auto& [key, column] : steps) {
        QTest::keyClick(view, key);
        EXPECT_EQ(view->GetFocusColumn(), column);
    }
}

// Above 900 px the paid price's 80 px come from the score and price columns and the title keeps
// its width; at 900 px or less they come from the title, down to its floor.
TEST(WidthTable, ThePaidColumnsWidthComesFromScoreAndPriceOnAWideView) {
    struct Case {
        int cx;
        bool paid;
        std::array<int, 7> widths;
    };
    for (const Case& c : {Case{1400, true, {110, 110, 80, 540, 150, 150, 180}},
                          Case{1400, false, {150, 150, 80, 540, 150, 150, 180}},
                          Case{1098, true, {110, 110, 80, 238, 150, 150, 180}},
                          Case{901, true, {110, 110, 80, 41, 150, 150, 180}},
                          Case{900, true, {95, 80, 80, 215, 120, 100, 130}},
                          Case{900, false, {95, 80, 80, 295, 120, 100, 130}},
                          Case{700, true, {95, 80, 80, 16, 120, 100, 130}},
                          Case{0, true, {95, 80, 80, 16, 120, 100, 130}}}) {
        const std::array<int, 7> widths = ResultColumnWidths(c.cx, c.paid);
        EXPECT_EQ(widths, c.widths) << c.cx << " " << c.paid;
        const int sum =
            std::accumulate(widths.begin(), widths.end(), 0) + (c.paid ? kPaidColumnWidth : 0);
        if (c.widths[3] > 16) {
            EXPECT_EQ(sum, c.cx) << c.cx << " " << c.paid;  // the columns fill the view
        }
    }
}

TEST_F(WindowTest, AStoredLayoutWithoutThePaidColumnHidesIt) {
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope,
                        QStringLiteral("Local AppWizard-Generated Applications"),
                        QStringLiteral("Kelvo"));
        store.beginGroup(QStringLiteral("GfxLists/TheMainList"));
        const int ids[] = {0, 1, 2, 3, 7, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
        store.setValue(QStringLiteral("NumDef"), 19);
        for (int i = 0; i < 19; ++i) store.setValue(QStringLiteral("DefColId %1").arg(i), ids[i]);
        store.endGroup();
    }
    Open(*s_market);
    CTestView* view = Search(Keyword(0));
    QSettings(QSettings::IniFormat, QSettings::UserScope,
              QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Kelvo"))
        .remove(QStringLiteral("GfxLists"));
    ASSERT_EQ(view->GetColumnCount(), 19);
    for (int position = 0; position < 19; ++position)
        EXPECT_NE(view->GetColumnId(position), ResultColumnId(kPaidPrice));
    // The score and price columns have the paid column's width back: the columns still fill the
    // viewport.
    EXPECT_EQ(view->GetColumnWidth(4), view->viewport()->width() - 860);
    EXPECT_EQ(view->GetColumnWidth(1), 150);
}

TEST_F(WindowTest, CopyAndExportTheShownColumns) {
    CTestView* view = Search(Keyword(3));
    ASSERT_GE(view->GetItemCount(), 3);
    view->SetItemState(-1, 0, GLIS_SELECTED);
    view->SetItemState(0, GLIS_SELECTED, GLIS_SELECTED);
    view->SetItemState(2, GLIS_SELECTED, GLIS_SELECTED);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The shown columns, in shown order: recommendation, price, paid price, rebate, title,
    // seller, sales, protection.
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(lines[2].isEmpty());  // every line ends with a line feed
    for (int i = 0; i < 2; ++i) {
        const int row = i == 0 ? 0 : 2;
        const QStringList cells = lines[i].split(u'\t');
        ASSERT_EQ(cells.size(), 8) << lines[i].toStdString();
        EXPECT_EQ(cells[2], toQString(view->GetItemText(row, kPaidPrice)));
        EXPECT_EQ(cells[4], toQString(view->GetItemText(row, kTitle)));
        // The two-line price cell is one cell of one line.
        EXPECT_EQ(cells[1], toQString(view->GetItemText(row, 2))
                                .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    }

    // The CSV file: what a spreadsheet program reads back, through Python's csv module.
    const test_support::TempDir out;
    const std::filesystem::path file = out.Path() / "rows.csv";
    ASSERT_TRUE(view->ExportCsv(file));
    EXPECT_FALSE(view->ExportCsv(out.Path() / "missing" / "rows.csv"));
    const char* script = R"(
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf') and raw.endswith(b'\r\n'), raw[:10]
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    records = list(csv.reader(f))
assert all(len(r) == len(records[0]) for r in records), [len(r) for r in records]
print(len(records) - 1)
print('|'.join(records[0]))
print(records[1][2])
print(records[1][1].replace('\r\n', '#'))
)";
    const test_support::ProcessResult python =
        test_support::RunProcess({"/usr/bin/python3", "-c", script, file.string()}, {}, 60s);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    const QStringList printed = QString::fromStdString(python.out).split(u'\n');
    ASSERT_GE(printed.size(), 4) << python.out;
    EXPECT_EQ(printed[0].toInt(), view->GetItemCount());
    EXPECT_EQ(printed[1], Utf8("推荐|价格&运费|到手价|返还|商品名称|掌柜|销量|消保"));
    EXPECT_EQ(printed[2], toQString(view->GetItemText(0, kPaidPrice)));
    EXPECT_EQ(
        printed[3],
        toQString(view->GetItemText(0, 2)).replace(QStringLiteral("\r\n"), QStringLiteral("#")));
}

// A result window holds no descriptor once its search is over, whether it stays open or is
// closed, and a window closed in the middle of its search gives everything back soon after.
TEST_F(WindowTest, ResultWindowsGiveBackTheirDescriptors) {
    auto joiner = std::make_shared<WorkerJoiner>();
    SearchSettings settings;
    settings.dataDirectory = s_root->Path() / "data";
    settings.workerJoiner = joiner;
    frame = std::make_unique<CMainFrame>(s_market->GetEndpoints(), std::move(settings));
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->AddressBar()->SetText(Keyword(0));
    auto closeAll = [&] {
        while (CChildFrame* child = frame->ActiveChild()) frame->CloseResultWindow(child);
    };
    auto searchInNewWindows = [&](int count) {
        std::vector<CTestView*> views;
        for (int i = 0; i < count; ++i) views.push_back(frame->NewResultWindow()->View());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::none_of(views.begin(), views.end(),
                                    [](CTestView* v) { return v->IsLoading(); });
            },
            60000));
        for (CTestView* view : views) EXPECT_EQ(view->GetItemCount(), 44);
    };
    searchInNewWindows(1);  // fonts, pictures and libcurl's one-time descriptors
    closeAll();
    ASSERT_TRUE(joiner->WaitIdle(30s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed windows go
    const std::size_t before = OpenDescriptors();

    for (int batch = 0; batch < 5; ++batch) searchInNewWindows(20);  // 100 windows stay open
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenDescriptors() <= before + 5; }, 20000))
        << OpenDescriptors() << " open with 100 windows, " << before << " before";
    closeAll();

    // 100 more, each closed at a different point of its search.
    for (int i = 0; i < 100; ++i) {
        CChildFrame* child = frame->NewResultWindow();
        for (int step = 0; step < i % 8; ++step) QCoreApplication::processEvents();
        frame->CloseResultWindow(child);
    }
    ASSERT_TRUE(joiner->WaitIdle(30s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenDescriptors() <= before + 5; }, 20000))
        << OpenDescriptors() << " open after 200 windows, " << before << " before";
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
    SearchFromAddressBar(frame,
                         QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8));
    CTestView* view = frame.ActiveView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.TabBar()->count() == 1; }, 30000));
    ASSERT_TRUE(view->IsLoading());  // the page is in; the slow status request is under way
    QPointer<CTestView> watched(view);
    const auto start = std::chrono::steady_clock::now();
    frame.CloseResultWindow(frame.ActiveChild());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 10000));  // deferred deletion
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
        SearchFromAddressBar(frame, text);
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

// The price history in the window: the same search twice, with two prices changed in between,
// marks the cheaper row with a green down arrow and the dearer one with a red up arrow, and the
// price cell's tip gives the lowest and highest price seen.
TEST(WindowHistoryTest, ASecondSearchMarksChangedPrices) {
    test_support::TempDir root;
    SearchSettings settings;
    settings.dataDirectory = root.Path() / "data";
    std::filesystem::create_directories(settings.dataDirectory);
    settings.history = PriceHistory::ForDataDirectory(settings.dataDirectory);
    ASSERT_NE(settings.history, nullptr);
    const QString keyword =
        QString::fromStdString(market::DefaultCatalog().Categories()[0].wordUtf8);
    SetUrlOpener([](const QString&) {});

    // Searches `keyword` in a new window on `market`; the rows by item id.
    auto search = [&](const Market& market, std::unique_ptr<CMainFrame>& frame) {
        frame = std::make_unique<CMainFrame>(market.GetEndpoints(), settings);
        frame->NewResultWindow();
        frame->show();
        SearchFromAddressBar(*frame, keyword);
        CTestView* view = frame->ActiveView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->IsLoading(); }, 60000));
        std::map<std::string, int> rows;
        for (int row = 0; row < view->GetItemCount(); ++row)
            rows[std::string(view->GetItemText(row, kItemId))] = row;
        return std::pair{view, rows};
    };

    std::string cheaper, dearer, cheaperWas, dearerWas;
    {
        Market market(root.Path() / "first");
        ASSERT_TRUE(market.Ready());
        std::unique_ptr<CMainFrame> frame;
        const auto [view, rows] = search(market, frame);
        ASSERT_GE(view->GetItemCount(), 2);
        cheaper = view->GetItemText(0, kItemId);
        dearer = view->GetItemText(1, kItemId);
        cheaperWas = view->GetItemText(0, kPriceNumber);
        dearerWas = view->GetItemText(1, kPriceNumber);
    }
    // 1.50 less, 10.00 more.
    const std::string cheaperNow = FormatCents(ParseCents(cheaperWas).value_or(0) - 150);
    const std::string dearerNow = FormatCents(ParseCents(dearerWas).value_or(0) + 1000);
    Market market(root.Path() / "second",
                  {"--price", cheaper + "=" + cheaperNow, "--price", dearer + "=" + dearerNow});
    ASSERT_TRUE(market.Ready());
    std::unique_ptr<CMainFrame> frame;
    const auto [view, rows] = search(market, frame);
    ASSERT_TRUE(rows.count(cheaper) && rows.count(dearer));

    struct Expected {
        int row;
        int trend;
        QRgb marker;
        std::string lowest, highest;
    };
    for (const Expected& e :
         {Expected{rows.at(cheaper), -1, qRgb(0, 150, 0), cheaperNow, cheaperWas},
          Expected{rows.at(dearer), 1, qRgb(220, 0, 0), dearerWas, dearerNow}}) {
        SCOPED_TRACE(e.trend);
        EXPECT_EQ(view->GetItemText(e.row, kPriceNumber), e.trend < 0 ? cheaperNow : dearerNow);
        ExInfo format;
        format.code = NTEX_CELLFORMAT;
        format.row = e.row;
        format.columnId = ResultColumnId(kPriceText);
        ASSERT_NE(view->SendExInfo(format), 0);
        EXPECT_EQ(format.trendMarker, e.trend);

        // The marker is drawn in the price cell, in its colour.
        view->EnsureRowVisible(e.row);
        QRect cell;
        ASSERT_TRUE(view->GetCellRect(e.row, 2, &cell));
        const QImage shot =
            view->viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                marked += (shot.pixel(x, y) & 0xFFFFFF) == (e.marker & 0xFFFFFF);
        EXPECT_GE(marked, 8);

        // The tip over the price cell.
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
        const QString tip = QToolTip::text();
        EXPECT_TRUE(tip.startsWith(Utf8("最低价 ") + QString::fromStdString(e.lowest) + u' '))
            << tip.toStdString();
        EXPECT_TRUE(tip.contains(Utf8("最高价 ") + QString::fromStdString(e.highest) + u' '))
            << tip.toStdString();
        QToolTip::hideText();
    }
    // A row whose price did not change has no marker.
    int unchanged = 0;
    for (const auto& [id, row] : rows) {
        if (id == cheaper || id == dearer) continue;
        ExInfo format;
        format.code = NTEX_CELLFORMAT;
        format.row = row;
        format.columnId = ResultColumnId(kPriceText);
        view->SendExInfo(format);
        unchanged += format.trendMarker == 0;
    }
    EXPECT_GE(unchanged, 1);
    if (const char* dir = std::getenv("KELVO_TEST_GRABS")) {
        view->EnsureRowVisible(rows.at(cheaper));
        frame->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "window-history.png").string()));
    }
    frame.reset();
    SetUrlOpener({});
}

// ASCII keys one by one through the window, as the window system delivers them.
void TypeKeys(QWindow* window, const char* keys) {
    for (; *keys; ++keys) QTest::keyClick(window, *keys);
}

// The item ids the view shows, in shown order.
std::vector<std::string> ShownIds(const CTestView& view) {
    std::vector<std::string> ids;
    for (int row = 0; row < view.GetItemCount(); ++row)
        ids.emplace_back(view.GetItemText(row, kItemId));
    return ids;
}

// The item ids of the view's rows, shown or not, that `choice` keeps, in the list's order.
std::vector<std::string> KeptIds(const CTestView& view, const FilterChoice& choice) {
    const ResultFilter filter(choice);
    std::vector<std::string> ids;
    for (int row = 0; row < view.GetKeptItemCount(); ++row) {
        ItemRecord record;
        for (int cell = 0; cell < kCellCount; ++cell)
            record.cells[static_cast<std::size_t>(cell)] = view.GetKeptItemText(row, cell);
        if (filter.Matches(record)) ids.push_back(record[kItemId]);
    }
    return ids;
}

// The filter bar as a user drives it: Ctrl+F, keys and clicks through the frame's window. The
// list follows each keystroke and toggle, the status bar counts the shown rows, a sort keeps the
// filter, the export sees the shown rows, each window keeps its own filter, and Esc ends it.
TEST_F(WindowTest, TheFilterBarNarrowsTheListAsTheUserTypes) {
    const QString keyword = Keyword(0);
    CTestView* view = Search(keyword);
    ASSERT_EQ(view->GetItemCount(), 44);
    QWindow* window = frame->windowHandle();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CFilterBar* bar = frame->ActiveChild()->FilterBar();
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->accessibleName() : QString();
    };
    EXPECT_EQ(focusName(), toQString(text::kFilterTextName));
    EXPECT_LT(bar->geometry().bottom(), view->geometry().top()) << "the band lies over the list";

    // The text, typed key by key: sizes in capitals in the titles, asked for in small letters.
    TypeKeys(window, "xl");
    FilterChoice choice;
    choice.contains = "xl";
    EXPECT_EQ(ShownIds(*view), KeptIds(*view, choice));
    const int byText = view->GetItemCount();
    EXPECT_GT(byText, 0);
    EXPECT_LT(byText, 44);
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focusName(), toQString(text::kFilterMaxName));
    TypeKeys(window, "1x5.a0");
    EXPECT_EQ(static_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("15.0"));
    choice.maxPaidCents = 1500;
    EXPECT_EQ(ShownIds(*view), KeptIds(*view, choice));
    // Then the highest paid price of the rows the text keeps: all of them stay.
    std::int64_t highest = 0;
    for (int row = 0; row < view->GetKeptItemCount(); ++row) {
        ItemRecord record;
        record[kTitle] = view->GetKeptItemText(row, kTitle);
        record[kSellerNick] = view->GetKeptItemText(row, kSellerNick);
        FilterChoice text;
        text.contains = choice.contains;
        if (ResultFilter(text).Matches(record))
            highest =
                std::max(highest, ParseCents(view->GetKeptItemText(row, kPaidPrice)).value_or(0));
    }
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    TypeKeys(window, FormatCents(highest).c_str());
    choice.maxPaidCents = highest;
    EXPECT_EQ(ShownIds(*view), KeptIds(*view, choice));
    EXPECT_EQ(view->GetItemCount(), byText);

    // A toggle, clicked where it lies in the window.
    QCheckBox* online = nullptr;
    for (QCheckBox* box : bar->findChildren<QCheckBox*>())
        if (box->accessibleName() == toQString(text::kSellerOnline)) online = box;
    ASSERT_NE(online, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      online->mapTo(frame.get(), QPoint(6, online->height() / 2)));
    EXPECT_TRUE(online->isChecked());
    choice.online = true;
    const std::vector<std::string> shown = KeptIds(*view, choice);
    EXPECT_EQ(ShownIds(*view), shown);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 44u) << "the filter hides rows";
    if (const char* dir = std::getenv("KELVO_TEST_GRABS"))  // for a look
        frame->grab().save(
            QString::fromStdString((std::filesystem::path(dir) / "window-filter.png").string()));
    EXPECT_EQ(frame->StatusText(),
              keyword + Utf8("   商品44件，显示") + QString::number(shown.size()) + Utf8("件"));

    // A sort orders the rows the filter keeps, and the export writes those alone.
    view->Sort(ResultOrder::Price);
    EXPECT_EQ(ShownIds(*view), KeptIds(*view, choice));
    EXPECT_EQ(view->GetItemCount(), static_cast<int>(shown.size()));
    const std::string csv = ListAsCsv(*view);
    long records = -1;  // the header's line is no record
    bool quoted = false;
    for (const char c : csv) {
        if (c == '"') quoted = !quoted;
        records += c == '\n' && !quoted;
    }
    EXPECT_EQ(records, static_cast<long>(shown.size())) << "one record per shown row";

    // Another window has a filter of its own; the first keeps its filter meanwhile.
    CTestView* other = Search(Keyword(1));
    ASSERT_NE(other, view);
    EXPECT_EQ(other->GetItemCount(), 44);
    EXPECT_EQ(frame->StatusText(), Keyword(1) + Utf8("   商品44件"));
    QTest::keyClick(window, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(frame->ActiveView(), view);
    EXPECT_EQ(view->GetItemCount(), static_cast<int>(shown.size()));
    EXPECT_TRUE(frame->StatusText().endsWith(QString::number(shown.size()) + Utf8("件")));

    // A minimum above the maximum: nothing, and the status bar says why.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Tab);
    TypeKeys(window, "99999");
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(view->GetEmptyText(), text::kFilterNoMatch);
    EXPECT_EQ(frame->StatusText(),
              keyword + Utf8("   商品44件") + toQString(text::kFilterRangeCrossed));

    // Esc in the bar: every row again, the bar gone, the list has the keyboard.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view->GetItemCount(), 44);
    EXPECT_EQ(frame->StatusText(), keyword + Utf8("   商品44件"));
    EXPECT_TRUE(view->hasFocus());
}

}  // namespace
}  // namespace kelvo::app

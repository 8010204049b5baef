// SPDX-License-Identifier: GPL-3.0-or-later
// Stored layouts: written here into the temporary settings file under the names Kelvo reads, read
// back by the column manager, and applied to a list. Damaged values fall back to the defaults.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <memory>

#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

using test_support::Gbk;

// Builds the expected value for GetShownColumns comparisons, keeping the given order and any
// repeated ids.
std::vector<ColumnId> Ids(std::initializer_list<int> ids) {
    std::vector<ColumnId> out;
    for (int id : ids) out.push_back(ColumnId{id});
    return out;
}

// Each test starts from an emptied store and a manager holding columns 0, 7 and 3, shown in that
// order. Any change a test observes therefore comes from the values it Puts before loading.
class ListLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Store().clear();
        // These definitions are the defaults that damaged stored values fall back to, for example
        // column 7's align 2, width 70 and image 3.
        manager.AddColumnDef(ColumnId{0}, "zero", std::nullopt, 0, 10, 0);
        manager.AddColumnDef(ColumnId{7}, "seven", "dt7", 2, 70, COLDEF_SORTABLE, 3, "about seven");
        // Column 3 has no text, which must stay absent when nothing is stored. Its
        // COLDEF_FIXEDWIDTH flag is what the header's fixed-width mask picks up on apply.
        manager.AddColumnDef(ColumnId{3}, std::nullopt, std::nullopt, 1, 30, COLDEF_FIXEDWIDTH);
        manager.SetDefaultColumns(std::vector<ColumnId>{ColumnId{0}, ColumnId{7}, ColumnId{3}});
    }
    // The store is one static object shared by every test, so it is cleared again here to keep
    // values from reaching the next test.
    void TearDown() override { Store().clear(); }

    // The organization and application names fix the INI file's path at user scope. The raw-file
    // checks below read that same file.
    static QSettings& Store() {
        static QSettings store(QSettings::IniFormat, QSettings::UserScope,
                               QStringLiteral("Local AppWizard-Generated Applications"),
                               QStringLiteral("Kelvo"));
        return store;
    }
    // The first key segment becomes the INI section [GfxLists] and the rest becomes the key
    // "TheMainList\NumDef", as the raw-file check confirms.
    static void Put(const char* key, const QVariant& value) {
        Store().setValue(QStringLiteral("GfxLists/TheMainList/") + QString::fromLatin1(key), value);
    }
    // sync writes the pending values to the file before LoadLayout runs, so a reader that opens
    // the file separately sees what Put stored.
    void Load() {
        Store().sync();
        manager.LoadLayout("TheMainList");
    }
    const ColDef& Def(int id) { return manager.GetColumnDef(manager.FindColumnDef(ColumnId{id})); }

    CGfxColumnManager manager;
};

// A stored count of 0 reads no DefColId entries, so the order set in SetUp survives even though
// "DefColId 0" is present.
TEST_F(ListLayoutTest, NoStoredLayoutKeepsTheCallersColumns) {
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({0, 7, 3}));
    EXPECT_EQ(Def(7).text, "seven");
    EXPECT_FALSE(Def(3).text.has_value()) << "none stays none";
    Put("NumDef", 0);
    Put("DefColId 0", 3);
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({0, 7, 3}));
}

TEST_F(ListLayoutTest, StoredLayoutReplacesOrderAndDefinitionsById) {
    // NumDef is 3, but entry 1 is missing. The resulting order is 3, 0: the gap is dropped rather
    // than kept.
    Put("NumDef", 3);
    Put("DefColId 0", 3);
    // "DefColId 1" missing: that entry is dropped.
    Put("DefColId 2", 0);
    // DefNum counts the stored definitions, suffixed _0 to _2. Each one is matched to a column by
    // its ColDef_id, not by its position.
    Put("DefNum", 3);
    Put("ColDef_id_0", 7);  // stored definition 0 updates the column with id 7, wherever it is
    Put("ColDef_align_0", 1);
    Put("ColDef_width_0", 77);
    Put("ColDef_image_0", 5);
    Put("ColDef_dwdata_0", 0x120);
    Put("ColDef_text_0", QStringLiteral("新标题"));
    Put("ColDef_textdt_0", QStringLiteral("dt"));
    // descr missing: emptied.
    Put("ColDef_id_1", 99);  // no such column: ignored
    Put("ColDef_width_1", 5);
    Put("ColDef_id_2", 3);  // no width stored: keeps 30; no text stored: empty text
    Load();
    // Column 7 has no DefColId entry, so it is not shown, yet its definition is still updated.
    EXPECT_EQ(manager.GetShownColumns(), Ids({3, 0}));
    EXPECT_EQ(manager.GetColumnDefCount(), 3) << "a stored layout never adds columns";
    const ColDef& seven = Def(7);
    EXPECT_EQ(seven.align, 1);
    EXPECT_EQ(seven.width, 77);
    EXPECT_EQ(seven.image, 5);
    EXPECT_EQ(seven.flags, 0x120u);
    EXPECT_EQ(seven.text, Gbk("新标题"));
    EXPECT_EQ(seven.textdt, "dt");
    // A text field missing from a stored definition is emptied, while a missing width keeps the
    // current value (column 3 keeps 30).
    EXPECT_EQ(seven.descr, "");
    EXPECT_EQ(Def(3).width, 30);
    EXPECT_EQ(Def(3).text, "");
    EXPECT_EQ(Def(0).width, 10);
    // The settings file holds the layout under the section and names Kelvo reads.
    QFile file(Store().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    EXPECT_TRUE(ini.contains("[GfxLists]")) << ini.constData();
    // The doubled backslash in the C++ literal stands for the single one the INI file holds
    // between the list name and the key.
    EXPECT_TRUE(ini.contains("TheMainList\\NumDef=3")) << ini.constData();
}

TEST_F(ListLayoutTest, OrderWithoutDefinitionsAndUnknownShownIds) {
    Put("NumDef", 3);
    Put("DefColId 0", 7);
    // Column 42 stays in the shown order even though it has no definition.
    Put("DefColId 1", 42);  // no definition: kept, but gives no column
    Put("DefColId 2", 0);
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({7, 42, 0}));
    EXPECT_EQ(Def(7).text, "seven") << "DefNum missing: only the order changes";
    CGfxListView list;
    // ApplyToList skips shown ids without a definition, so 7, 42, 0 yields two columns.
    manager.ApplyToList(list);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnId(0), ColumnId{7});
    EXPECT_EQ(list.GetColumnId(1), ColumnId{0});
}

TEST_F(ListLayoutTest, DamagedValuesReadAsDefaults) {
    // Numeric strings, including " 7 " with spaces, are read as numbers, while "seven" is skipped,
    // leaving only 7 shown.
    Put("NumDef", QStringLiteral("2"));
    Put("DefColId 0", QStringLiteral("seven"));  // not a number: skipped
    Put("DefColId 1", QStringLiteral(" 7 "));
    Put("DefNum", QStringLiteral("1"));
    Put("ColDef_id_0", 7);
    // An out-of-range align, a negative width and a non-integer image each revert to the defaults
    // 2, 70 and 3. "4294967295" is accepted as the full 32-bit flags value, and a string list is
    // joined with commas into "a,b".
    Put("ColDef_align_0", 7);                      // outside 0 to 2
    Put("ColDef_width_0", -5);                     // negative width
    Put("ColDef_image_0", QStringLiteral("1e3"));  // not an integer
    Put("ColDef_dwdata_0", QStringLiteral("4294967295"));
    Put("ColDef_text_0", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({7}));
    EXPECT_EQ(Def(7).align, 2);
    EXPECT_EQ(Def(7).width, 70);
    EXPECT_EQ(Def(7).image, 3);
    EXPECT_EQ(Def(7).flags, 0xFFFFFFFFu);
    EXPECT_EQ(Def(7).text, "a,b");

    // A malformed count reads as 0, and 1.5 also gives no new order, so the order {7} from the
    // first Load remains.
    Put("NumDef", QStringLiteral("many"));
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({7})) << "a malformed count is 0";
    Put("NumDef", 1.5);
    Load();
    EXPECT_EQ(manager.GetShownColumns(), Ids({7}));
}

// Both counts claim two billion entries. The shown list's length equals kMaxLayoutColumns, and the
// 5 s limit catches a loop that runs to the stored count.
TEST_F(ListLayoutTest, HugeCountsAreBounded) {
    Put("NumDef", 2000000000);
    Put("DefNum", 2000000000);
    for (int i = 0; i < 300; ++i) Put(("DefColId " + std::to_string(i)).c_str(), i % 2 ? 7 : 0);
    QElapsedTimer timer;
    timer.start();
    Load();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(manager.GetShownColumns().size(),
              static_cast<std::size_t>(CGfxColumnManager::kMaxLayoutColumns));
}

TEST_F(ListLayoutTest, ACorruptFileFallsBackToTheDefaults) {
    const QString path = Store().fileName();
    // The directory may not exist yet, so it is created before writing junk straight over the
    // settings file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray junk =
            "[GfxLists]\nTheMainList\\NumDef=\xff\xfe\x01\n[\n=\n\\\\\\=@Variant(\x01\x02)\n";
        for (int i = 0; i < 4096; ++i) junk.append(static_cast<char>((i * 7919) & 0xFF));
        file.write(junk);
    }
    // sync makes the shared QSettings object re-read the rewritten file. The unreadable content
    // then yields the SetUp defaults.
    Store().sync();
    manager.LoadLayout("TheMainList");
    EXPECT_EQ(manager.GetShownColumns(), Ids({0, 7, 3}));
    EXPECT_EQ(Def(7).width, 70);
}

TEST_F(ListLayoutTest, ApplyingBuildsColumnsAndMasks) {
    CGfxListView list;
    manager.ApplyToList(list);
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetColumnWidth(1), 70);
    EXPECT_EQ(list.GetColumnId(1), ColumnId{7});
    // The sortable column 7 sets the direction bit and the fixed-width column 3 sets the
    // fixed-width bit.
    EXPECT_EQ(list.GetHeaderCtrl()->GetDirectionMask(), ColumnBit(ColumnId{7}));
    EXPECT_EQ(list.GetHeaderCtrl()->GetFixedWidthMask(), ColumnBit(ColumnId{3}));
    // Applying again gives the same columns; the header's masks keep the bits they had.
    manager.GetColumnDef(manager.FindColumnDef(ColumnId{3})).flags =
        COLDEF_NOSORTARROW | COLDEF_EDIT;
    manager.GetColumnDef(manager.FindColumnDef(ColumnId{7})).flags = COLDEF_HEADERIMAGE;
    manager.ApplyToList(list);
    ASSERT_EQ(list.GetColumnCount(), 3);
    EXPECT_EQ(list.GetHeaderCtrl()->GetFixedWidthMask(), ColumnBit(ColumnId{3}));
    EXPECT_EQ(list.GetHeaderCtrl()->GetDirectionMask(), ColumnBit(ColumnId{7}));
    EXPECT_EQ(list.GetHeaderCtrl()->GetNoArrowMask(), ColumnBit(ColumnId{3}));
    EXPECT_EQ(list.GetColumnMasks().edit, ColumnBit(ColumnId{3}))
        << "the list's own masks are replaced";
    EXPECT_EQ(list.GetColumnMasks().numeric, 0u);
    // Section 1 is column 7, whose flags now hold only COLDEF_HEADERIMAGE; its caption is expected
    // to read "3_" rather than "seven".
    EXPECT_EQ(list.GetHeaderCtrl()->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("3_"));
    // An empty shown list leaves no column.
    EXPECT_FALSE(manager.SetDefaultColumns(0, nullptr));
    manager.ApplyToList(list);
    EXPECT_EQ(list.GetColumnCount(), 0);
}

// Column 4 is shown because the result list defines it. Column 7's stored text is held as GBK in
// the definition, yet the header caption comes back as the original Unicode text.
TEST_F(ListLayoutTest, TheResultListReadsTheMainList) {
    Put("NumDef", 2);
    Put("DefColId 0", 4);
    Put("DefColId 1", 7);
    Put("DefNum", 1);
    Put("ColDef_id_0", 7);
    Put("ColDef_width_0", 321);
    Put("ColDef_text_0", QStringLiteral("标题"));
    Store().sync();
    CGfxListView list;
    test_support::SetUpResultColumns(list, "TheMainList");
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnId(0), ColumnId{4});
    EXPECT_EQ(list.GetColumnId(1), ColumnId{7});
    EXPECT_EQ(list.GetHeaderCtrl()->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("标题"));
}

}  // namespace
}  // namespace kelvo

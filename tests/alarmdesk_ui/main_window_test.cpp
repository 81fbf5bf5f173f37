/*
 * Drives the Qt main window, login dialog and splash window with real mouse and key events against
 * a five-object in-memory source, checking the object grid, the filter buttons' counters, the name
 * filter, header sorting and the confirm button. The Window fixture stores two enterprises in the
 * registry, hands the source to the window, rebuilds the list and waits until the window is
 * exposed, so each test starts on a shown, populated grid. One test hangs Qt's model tester on
 * every item view and collects its warnings through a message handler while filters, sorting and a
 * rebuild reset the models. Pictures are saved with saveScreen along the way.
 */
#include "client/qt/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/splash_window.h"
#include "records/cp1251.h"
#include "screens.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace alarmdesk;
using records::cp1251::fromUtf8;

namespace {

// Fixed five-row object source; city and nameoa are always empty, and fireUnit is always 0 while
// hasFireUnits still reports true.
class DemoObjects : public ObjectSource
{
public:
    struct Row { int32_t status; std::string name, tel, address; int32_t enterprise; };
    std::vector<Row> rows;
    DemoObjects()
    {
        // Statuses 1, 3, 2, 5, 1 give the counters checked below: two fires (3 and 5), one warning
        // (2) and two normal (1). Enterprises 0 and 2 match the two the fixture stores.
        rows = {{1, "Школа №5", "2-11-11", "ул. Ленина, 1", 0}, {3, "Склад ГСМ", "3-22-22", "пр. Мира, 7", 2},
                {2, "Больница", "4-33-33", "ул. Садовая, 3", 0}, {5, "Музей", "5-44-44", "ул. Баумана, 9", 2},
                {1, "Аптека", "6-55-55", "ул. Гагарина, 2", 0}};
        // Only name and address hold Cyrillic, so only they go through fromUtf8; the telephone
        // strings are plain ASCII and stay as written.
        for (auto& r : rows) {
            r.name = fromUtf8(r.name);
            r.address = fromUtf8(r.address);
        }
    }
    int count() const override { return static_cast<int>(rows.size()); }
    int32_t status(int r) const override { return rows[r].status; }
    std::string_view name(int r) const override { return rows[r].name; }
    std::string_view city(int) const override { return {}; }
    std::string_view nameoa(int) const override { return {}; }
    std::string_view tel(int r) const override { return rows[r].tel; }
    std::string_view address(int r) const override { return rows[r].address; }
    int32_t fireUnit(int, int) const override { return 0; }
    bool hasFireUnits() const override { return true; }
    // Packs the enterprise into the upper 32 bits and the 1-based row into the lower ones: Склад
    // ГСМ (row 1, enterprise 2) gives (2 << 32) | 2 = 8589934594.
    int64_t objectNumber(int r) const override { return (int64_t(rows[r].enterprise) << 32) | (r + 1); }
};

struct Window
{
    ObjectRegistry registry;
    client::TextTable texts;
    DemoObjects objects;
    // Declared after registry, texts and objects, so it is built after them and destroyed first,
    // while the references and the source pointer it holds are still valid.
    ui::MainWindow window{registry, texts};

    Window()
    {
        // The fourth field's text after '#' is what the grid shows in column 2: the first test
        // expects Казань for Больница, an enterprise 0 object.
        registry.storeEnterprise(0, {"", "", fromUtf8("ЧОП Щит"), fromUtf8("12#Казань")});
        registry.storeEnterprise(2, {"", "", fromUtf8("Охрана-Сервис"), fromUtf8("40#Самара")});
        window.setObjectSource(&objects);
        // The source is set before the rebuild, which reads it to fill the grid.
        window.rebuildObjectList();
        window.show();
        // Waiting for exposure lets later clicks, key events and grabs reach a mapped window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Looks a child up by object name and returns null if no child has that name; the tests guard
    // with ASSERT_TRUE where it matters.
    template <typename T>
    T* find(const char* name) { return window.findChild<T*>(name); }
};

} // namespace

TEST(MainWindow, ShowsObjectsCountersAndFiltersFromTheRegistry)
{
    Window w;
    auto* grid = w.find<QTableView>("AdvStringGrid2");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->columnCount(), 10);
    // Column 3 is the name column, which the later checks read.
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    // Objects that are not normal come first under sort column 1.
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("Больница"));
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Казань"));
    // Each filter button shows its caption with the count of matching objects after a hyphen.
    EXPECT_EQ(w.find<QPushButton>("AdvGlowButtonAll")->text(), QStringLiteral("Все-5"));
    EXPECT_EQ(w.find<QPushButton>("AdvGlowButtonFire")->text(), QStringLiteral("Пожар-2"));
    EXPECT_EQ(w.find<QPushButton>("AdvGlowButtonWarning")->text(), QStringLiteral("Предупреждение-1"));
    saveScreen(&w.window, "main_window_objects");

    QTest::mouseClick(w.find<QPushButton>("AdvGlowButtonFire"), Qt::LeftButton);
    EXPECT_EQ(grid->model()->rowCount(), 2);

    QTest::mouseClick(w.find<QPushButton>("AdvGlowButtonAll"), Qt::LeftButton);
    // The filter text is upper case yet matches Школа №5, so the name filter ignores case.
    // typeText is needed because QTest::keyClicks sends only ASCII keys.
    typeText(w.find<QLineEdit>("Edit1"), QStringLiteral("ШКОЛА"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 3).data().toString(), QStringLiteral("Школа №5"));
    // A double click on the filter edit drops the filter and brings back all five rows.
    QTest::mouseDClick(w.find<QLineEdit>("Edit1"), Qt::LeftButton);
    EXPECT_EQ(grid->model()->rowCount(), 5);
}

namespace {

// Collects what Qt's model tester reports.
QStringList g_modelWarnings;
// While installed, it swallows every other message instead of passing it to the previous handler.
// The tester's debug output is skipped too, and a null category is checked before it is read.
void collectModelWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        g_modelWarnings.append(text);
}

} // namespace

TEST(MainWindow, EveryGridAndTreeModelKeepsQtsModelContract)
{
    Window w;
    // The list is global, so leftovers from an earlier run are dropped before watching starts.
    g_modelWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelWarnings);
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemView* view : w.window.findChildren<QAbstractItemView*>()) {
        // Warning mode sends the tester's findings through Qt's logging under qt.modeltest
        // categories, where the handler above collects them.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            view->model(), QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    // At least three views are expected, as the streamed message names.
    EXPECT_GE(testers.size(), 3u) << "objects, agencies and the region tree";
    // Resets of every kind while the testers watch.
    QTest::mouseClick(w.find<QPushButton>("AdvGlowButtonFire"), Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>("AdvGlowButtonAll"), Qt::LeftButton);
    typeText(w.find<QLineEdit>("Edit1"), QStringLiteral("ШКОЛА"));
    QTest::mouseDClick(w.find<QLineEdit>("Edit1"), Qt::LeftButton);
    // Clicks 5 pixels into header section 5 to re-sort the grid, which is another reset under
    // watch.
    QTest::mouseClick(w.find<QTableView>("AdvStringGrid2")->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(w.find<QTableView>("AdvStringGrid2")->horizontalHeader()->sectionViewportPosition(5) + 5, 5));
    w.window.rebuildObjectList();
    // The testers go before the handler is restored, so anything they report while detaching is
    // still collected.
    testers.clear();
    qInstallMessageHandler(previous);
    // All collected warnings become the failure message, one per line.
    EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join('\n').toStdString();
}

TEST(MainWindow, HeaderPressChangesTheSortColumnButNotOnColumnZero)
{
    Window w;
    auto* grid = w.find<QTableView>("AdvStringGrid2");
    QHeaderView* header = grid->horizontalHeader();
    // Centre of a section's visible span, 8 pixels down the header.
    auto centreOf = [header](int section) {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 8);
    };
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, centreOf(0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, centreOf(0));
    // Pressing column 0 leaves the sort column at 1, the value the grid starts with.
    EXPECT_EQ(w.registry.settings().sortColumn, 1);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, centreOf(5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, centreOf(5));
    EXPECT_EQ(w.registry.settings().sortColumn, 5);
    // Sorted by column 5, the telephone, the smallest number 2-11-11 comes first, so the order is
    // ascending.
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), QStringLiteral("2-11-11"));
    // The header of the sort column is painted pure yellow.
    EXPECT_EQ(grid->model()->headerData(5, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));

    // Any mouse button sorts, not only the left one.
    for (const auto& [button, column] : {std::pair{Qt::RightButton, 3}, std::pair{Qt::MiddleButton, 6}}) {
        QTest::mousePress(header->viewport(), button, {}, centreOf(column));
        QTest::mouseRelease(header->viewport(), button, {}, centreOf(column));
        EXPECT_EQ(w.registry.settings().sortColumn, column) << button;
    }
    // Only a press here; the sort column must stay at 6 from the loop's last, middle-button press.
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, centreOf(0));
    EXPECT_EQ(w.registry.settings().sortColumn, 6) << "column 0 does not sort, whatever the button";
}

TEST(MainWindow, ConfirmationButtonFollowsTheSelectedObject)
{
    Window w;
    // Operator level 0 and profile 0 are set before the look is applied and the list shown; the
    // button's state is read only after that.
    w.registry.setOperatorLevel(0);
    w.registry.applyProfile(0, w.objects);
    w.window.applyLook();
    w.window.showObjectList();
    auto* grid = w.find<QTableView>("AdvStringGrid2");
    auto* confirm = w.find<QToolButton>("AdvGlowButtonConfirm");
    ASSERT_TRUE(confirm);
    // Rows: Больница (warning), Музей (fire that cannot be confirmed), Склад ГСМ (fire), ...
    grid->selectRow(2);
    // Only the status 3 fire enables the button; the status 5 fire and the warning leave it
    // disabled.
    EXPECT_TRUE(confirm->isEnabled());
    grid->selectRow(1);
    EXPECT_FALSE(confirm->isEnabled());
    grid->selectRow(0);
    EXPECT_FALSE(confirm->isEnabled());
}

TEST(LoginDialog, OkAndEnterAskForLogin)
{
    client::LoginDialog dialog;
    dialog.show();
    QSignalSpy spy(&dialog, &client::LoginDialog::loginRequested);
    auto* edit = dialog.findChild<QLineEdit*>("MaskEdit1");
    auto* ok = dialog.findChild<QPushButton*>("AdvGlowButton1");
    ASSERT_TRUE(edit && ok);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The spaces around the digits are typed on purpose: password() returns the text trimmed to
    // 1234.
    QTest::keyClicks(edit, " 1234 ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(dialog.password(), QStringLiteral("1234"));
    // After the request, the OK button is disabled and the status label reads Соединение.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), QStringLiteral("Соединение"));
    // The dialog keeps a fixed 227 by 106 size.
    EXPECT_EQ(dialog.size(), QSize(227, 106));
    saveScreen(&dialog, "login_dialog");

    // The splash gets two caption lines, a text and progress values, and is only grabbed, not
    // checked.
    client::SplashWindow splash({QStringLiteral("КПО Нарвин 8.0"), QStringLiteral("АРМ ZUV")});
    splash.setText(QStringLiteral("Загрузка базы - mes"));
    splash.setProgress(100, 40);
    splash.show();
    saveScreen(&splash, "splash");
}

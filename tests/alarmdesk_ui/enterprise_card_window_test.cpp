// The enterprise card against the stand-in server: asked from the agency list's popup menu, the
// card window shows the answer; of two requests in a row, the last answer wins.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/enterprise_card.h"
#include "alarmdesk/ui/enterprise_card_window.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/login_dialog.h"
#include "client/qt/qtext.h"
#include "demo_server.h"
#include "screens.h"
#include "workstation_rig.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace alarmdesk;

namespace {

constexpr int WaitMs = 20000;

} // namespace

TEST(EnterpriseCardWindow, TheCardOfTheLastRequestIsShown)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logInAs(app));
    ui::MainWindow* main = app.mainWindow();
    // The operator's profile has been applied (it sets the caption): the start-up has settled.
    ASSERT_TRUE(waitUntil([&] { return main->confirmButton()->isVisible(); }, WaitMs));
    auto* agencies = main->findChild<QTableView*>("AdvStringGrid1");
    const ObjectRegistry& registry = app.workstation().registry();
    // Two agencies whose stations are in the enterprise list.
    std::vector<int> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows.clear();
        for (int row = 0; row < agencies->model()->rowCount(); ++row) {
            if (enterpriseCardRequest(registry, row))
                rows.push_back(row);
        }
        return rows.size() >= 2;
    }, WaitMs));
    auto addressOf = [&](int row) {
        const int32_t enterprise = registry.agencies()[static_cast<std::size_t>(row)].enterprise;
        return client::toQt(registry.enterprises().at(enterprise).address);
    };
    ASSERT_NE(addressOf(rows[0]), addressOf(rows[1])) << "two different stations";

    auto* action = main->findChild<QAction*>("ActionEnterpriseCard");
    ASSERT_TRUE(action);
    for (int row : {rows[0], rows[1]}) {
        agencies->setCurrentIndex(agencies->model()->index(row, 1));
        action->trigger();
    }
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Запрос данных..."));

    auto* card = main->findChild<ui::EnterpriseCardWindow*>("TForm5");
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->fieldText(11) == addressOf(rows[1]); }, WaitMs))
        << "shown: " << card->fieldText(11).toStdString();
    // Both answers have arrived by the time the second shows, and nothing replaces it later.
    QTest::qWait(300);
    EXPECT_EQ(card->fieldText(11), addressOf(rows[1]));
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(card->fieldText(i).isEmpty()) << "field " << i;
    EXPECT_TRUE(card->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(card->isModal());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Запрос данных...")) << "the caption is not changed back";
    saveScreen(card, "enterprise_card");
}

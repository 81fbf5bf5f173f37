// The map window against the stand-in server: "Карты" for the selected object opens its
// enterprise's catalogue and shows the first site plan; the keypad zooms it, F2 fits it, and a plan
// the server does not hold clears the view with "Карта не найдена".

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/map_window.h"
#include "demo_server.h"
#include "map/widget/draw_map.h"
#include "screens.h"
#include "workstation_rig.h"

#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace alarmdesk;

namespace {

constexpr int WaitMs = 20000;

struct MapDesk
{
    DemoServer demo;
    ProgramFolder folder{demo.server->port()};
    app::AlarmdeskApp app{folder.options()};
    ui::MainWindow* main = nullptr;
    ui::MapWindow* maps = nullptr;

    bool ready()
    {
        if (!logInAs(app))
            return false;
        main = app.mainWindow();
        maps = main->findChild<ui::MapWindow*>("TForm4");
        auto* grid = main->findChild<QTableView*>("AdvStringGrid2");
        // The enterprise list comes with the first status answer after the start-up.
        return maps && waitUntil([&] {
            return grid->model()->rowCount() == demo.objects && app.workstation().registry().enterprises().size() > 0;
        }, WaitMs);
    }

    // Presses "Карты" with list row `row` selected; true once the catalogue window is shown.
    bool openCatalogueOf(int row)
    {
        main->selectListRow(row);
        QTest::mouseClick(main->findChild<QToolButton*>("AdvGlowButtonMaps"), Qt::LeftButton);
        return waitUntil([&] { return maps->isVisible(); }, WaitMs);
    }

    const drawmap::MapFrame& frame() { return maps->view()->view().frame(1); }
    QString caption() { return maps->windowTitle(); }
    QColor centrePixel()
    {
        const QImage& back = maps->view()->surfaces().backBuffer();
        return back.pixelColor(back.width() / 2, back.height() / 2);
    }
};

} // namespace

TEST(MapWindow, TheCatalogueOfTheSelectedObjectShowsItsFirstPlanZoomsFitsAndClearsOnNotFound)
{
    MapDesk desk;
    ASSERT_TRUE(desk.ready());
    EXPECT_EQ(desk.caption(), QStringLiteral("Form4"));

    // Some enterprises have no maps: take the first object whose catalogue lists some.
    QTableWidget* grid = desk.maps->grid();
    int row = 0;
    for (; row < desk.demo.objects; ++row) {
        ASSERT_TRUE(desk.openCatalogueOf(row)) << row;
        if (grid->item(0, 1) && !grid->item(0, 1)->text().isEmpty())
            break;
        EXPECT_EQ(desk.caption(), QStringLiteral("Запрос карт")) << "an empty catalogue still opens the window";
        desk.maps->reject();
    }
    ASSERT_LT(row, desk.demo.objects) << "no enterprise has maps";
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("1"));
    ASSERT_GE(grid->rowCount(), 2);

    // The first plan is asked for at once and shown from its top-left corner at zoom 1.
    ASSERT_TRUE(waitUntil([&] { return desk.caption().isEmpty(); }, WaitMs)) << desk.caption().toStdString();
    ASSERT_EQ(desk.frame().kind, drawmap::FrameKind::Raster);
    EXPECT_GT(desk.frame().imageWidth, 600);
    const drawmap::Screen& screen = desk.maps->view()->view().screen(1);
    EXPECT_FLOAT_EQ(screen.rasterZoom(), 1.0f);
    EXPECT_EQ(screen.originX, 0);
    saveScreen(desk.maps, "map_window");

    TDrawMap* view = desk.maps->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(screen.zoomRaster, 0.9f);
    QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(screen.zoomRaster, 0.9 * 1.1 * 1.1, 1e-5);
    QTest::keyClick(view, Qt::Key_F2);
    const double fitted = std::max(static_cast<double>(desk.frame().imageWidth) / screen.width(),
                                   static_cast<double>(desk.frame().imageHeight) / screen.height());
    EXPECT_NEAR(screen.zoomRaster, fitted, 1e-5);
    view->Present();
    EXPECT_NE(desk.centrePixel(), QColor::fromRgb(drawmap::BackgroundColour)) << "the plan fills the middle";
    saveScreen(desk.maps, "map_window_fitted");

    // The plan the server lists but does not hold: the view goes empty.
    int missing = -1;
    for (int r = 0; r < grid->rowCount() && missing < 0; ++r) {
        const QRect cell = grid->visualRect(grid->model()->index(r, 1));
        // A double click is a press and release, then the second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        EXPECT_EQ(desk.caption(), QStringLiteral("Запрос данных..."));
        ASSERT_TRUE(waitUntil([&] { return desk.caption() != QStringLiteral("Запрос данных..."); }, WaitMs));
        if (desk.caption() == QStringLiteral("Карта не найдена"))
            missing = r;
    }
    ASSERT_GE(missing, 0) << "one listed plan is not held by the server";
    EXPECT_EQ(desk.frame().kind, drawmap::FrameKind::None);
    view->Present();
    EXPECT_EQ(desk.centrePixel(), QColor::fromRgb(drawmap::BackgroundColour));
    saveScreen(desk.maps, "map_window_not_found");

    // The header row asks for nothing.
    const QString before = desk.caption();
    QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    EXPECT_EQ(desk.caption(), before);
}

/*
 * Builds the map dialog: a read-only three-column catalogue grid above a TDrawMap whose screen 1
 * shows map frame 1. Callers fill the grid with showCatalogue and move its current row with
 * setCurrentCatalogueRow, both without emitting signals. The operator's double click, Enter key
 * and current-row moves come back as signals carrying a one-based catalogue row, which is the grid
 * row plus one. showMap loads a picture into the frame and clearMap empties it; both end in
 * redrawScreen, which renders the frame into the screen and repaints the widget.
 */
#include "alarmdesk/ui/map_window.h"

#include "map/core/layout_grid.h"
#include "map/widget/draw_map.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <QTableWidget>
#include <QVBoxLayout>

namespace alarmdesk::ui {

namespace {

constexpr int ClientWidth = 732;
constexpr int ClientHeight = 567;
// The grid's height is fixed. Its 18-pixel header leaves 95 pixels, which holds five full 18-pixel
// rows before the vertical scroll bar appears.
constexpr int GridHeight = 113;
constexpr int RowHeight = 18;
constexpr int CatalogueFrame = 1;
constexpr int CatalogueScreen = 1;

QTableWidget* makeCatalogueGrid(QWidget* parent)
{
    // The grid starts with one empty row, the same shape showCatalogue gives an empty catalogue,
    // so the clamp in setCurrentCatalogueRow always has a row to land on.
    auto* grid = new QTableWidget(1, 3, parent);
    grid->setObjectName("AdvStringGrid1");
    grid->setFixedHeight(GridHeight);
    // The grid's fixed top row carries no text: the header stays, empty.
    grid->setHorizontalHeaderLabels({QString(), QString(), QString()});
    grid->horizontalHeader()->setFixedHeight(RowHeight);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid->setColumnWidth(0, 27);
    grid->setColumnWidth(1, 290);
    grid->setColumnWidth(2, 391);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return grid;
}

} // namespace

MapWindow::MapWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("TForm4");
    setWindowTitle(QStringLiteral("Form4"));
    resize(ClientWidth, ClientHeight);

    m_grid = makeCatalogueGrid(this);
    m_view = new TDrawMap(this);
    m_view->setObjectName("DrawMap1");
    m_view->setMinimumSize(100, 100);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid);
    // Stretch factor 1 gives the view all the height that the fixed-height grid does not use.
    layout->addWidget(m_view, 1);

    // Screen 1 covers the whole view and shows map frame 1.
    m_view->view().setScreensFramed(true);
    m_view->SetLayout(drawmap::singleScreenLayout(CatalogueScreen));
    m_view->ResetView();
    m_view->ApplyLayout();
    m_view->RenderScreen(CatalogueFrame, CatalogueScreen);

    // Grid rows count from 0 and catalogue rows from 1, hence the plus one. A cleared current cell
    // (row -1) is reported as 0, the same "none" that currentCatalogueRow returns.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit rowActivated(row + 1); });
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { emit currentRowChanged(row + 1); });
    m_grid->installEventFilter(this);
}

// Enter on a catalogue row asks for its map as a double click does.
bool MapWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->currentRow() >= 0) {
            emit rowActivated(m_grid->currentRow() + 1);
            // Consuming the key stops the grid from also acting on it. With no current row, the
            // key passes through unchanged.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MapWindow::showCatalogue(const std::vector<MapCatalogueRow>& rows)
{
    // Signals are blocked so that refilling the grid does not emit currentRowChanged.
    const QSignalBlocker quiet(m_grid);
    m_grid->clearContents();
    m_grid->setRowCount(rows.empty() ? 1 : static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        m_grid->setItem(row, 0, new QTableWidgetItem(rows[i].ordinal));
        m_grid->setItem(row, 1, new QTableWidgetItem(rows[i].file));
        m_grid->setItem(row, 2, new QTableWidgetItem(rows[i].description));
    }
}

void MapWindow::setCurrentCatalogueRow(int catalogueRow)
{
    const QSignalBlocker quiet(m_grid);
    // Signals stay blocked, so only the operator's moves are reported. Example: catalogue row 7 on
    // a three-row grid gives clamp(6, 0, 2) = 2, the last row; catalogue row 0 or below selects
    // the first row.
    m_grid->setCurrentCell(std::clamp(catalogueRow - 1, 0, m_grid->rowCount() - 1), 0);
}

int MapWindow::currentCatalogueRow() const
{
    const int row = m_grid->currentRow();
    return row < 0 ? 0 : row + 1;
}

void MapWindow::showMap(const std::string& path)
{
    m_view->ClearMapFrame(CatalogueFrame);
    m_view->LoadMapFile(CatalogueFrame, path);
    redrawScreen();
}

void MapWindow::clearMap()
{
    m_view->ClearMapFrame(CatalogueFrame);
    redrawScreen();
}

void MapWindow::redrawScreen()
{
    m_view->RenderScreen(CatalogueFrame, CatalogueScreen);
    m_view->RedrawScreen(CatalogueScreen);
    m_view->Present();
    m_view->update();
}

} // namespace alarmdesk::ui

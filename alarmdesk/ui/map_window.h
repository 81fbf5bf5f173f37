#pragma once
// The map window (TForm4): the catalogue of maps of an enterprise above the map view. A double
// click on a catalogue row asks for that map; the picture that arrives is shown in screen 1 of the
// view, where the keypad zooms it, F2 fits it and the right button pans it.

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QTableWidget;
class TDrawMap;

namespace alarmdesk::ui {

// One catalogue row as the window shows it: ordinal, file name on the server, description.
struct MapCatalogueRow
{
    QString ordinal;
    QString file;
    QString description;
};

class MapWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit MapWindow(QWidget* parent = nullptr);

    // Fills the grid: row 1 and on are the catalogue (an empty catalogue shows one empty row).
    void showCatalogue(const std::vector<MapCatalogueRow>& rows);
    // The grid's current row as the catalogue counts it (1 = first map), 0 for none.
    int currentCatalogueRow() const;
    void setCurrentCatalogueRow(int catalogueRow);

    // Loads the picture file into map frame 1 and shows it; the zoom and position stay.
    void showMap(const std::string& path);
    // Empties map frame 1: the view shows its background.
    void clearMap();

    TDrawMap* view() const { return m_view; }
    QTableWidget* grid() const { return m_grid; }

signals:
    // A catalogue row was double-clicked (1 = first map; the header row is never reported).
    void rowActivated(int catalogueRow);
    // The operator moved the grid's current row.
    void currentRowChanged(int catalogueRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redrawScreen();

    QTableWidget* m_grid = nullptr;
    TDrawMap* m_view = nullptr;
};

} // namespace alarmdesk::ui

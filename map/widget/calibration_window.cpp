/*
 * Builds the calibration dialog and keeps it in step with a CalibrationEditor, which holds every
 * value shown. Each row has a toggle button, CalibrationEditColumns digit edits, two hemisphere
 * lists and read-only X and Y fields, and every user action on them is passed to m_editor. After
 * each action the window reads the editor's state back through showRows, showButtons and
 * showQuality rather than trusting the widgets. openFor must come before typing or picking, and
 * endCalibration closes the editor while m_open keeps calibrationClosed to one emission per
 * openFor.
 */
#include "map/widget/calibration_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QtGlobal>

namespace drawmap {

namespace {

// Pixel geometry; a row's top is RowPitch times its 1-based number, so row 1 sits at 27 and row 3
// at 81.
constexpr int WindowLeft = 60;
constexpr int WindowTop = 60;
constexpr int WindowWidth = 603;
constexpr int WindowHeight = 248;
constexpr int PanelWidth = 623;
constexpr int PanelHeight = 220;
constexpr int RowPitch = 27;
constexpr int ControlHeight = 21;
constexpr int ButtonSize = 18;

// Where one digit edit sits: its x inside the panel and how many digits it accepts.
struct EditPlace
{
    int left;
    int maxLength;
};
// E1..E8: latitude degrees, minutes, seconds, hundredths, then longitude the same.
constexpr std::array<EditPlace, CalibrationEditColumns> EditPlaces = {
    EditPlace{24, 3}, {55, 2}, {87, 2}, {119, 3}, {226, 3}, {257, 2}, {289, 2}, {321, 3}};

// Two statuses get wording of this dialog's own; every other status falls back to tchStatusText,
// read as UTF-8.
QString statusText(TchStatus status)
{
    switch (status) {
    case TchStatus::NoName: return QStringLiteral("по имени файла карты нельзя составить имя файла калибровки");
    case TchStatus::WriteFailed: return QStringLiteral("файл не записан");
    default: return QString::fromUtf8(tchStatusText(status));
    }
}

// The label has no set size, so adjustSize fits it to its text; the translucent background lets
// the panel show through, and the parent widget owns it.
QLabel* label(QWidget* parent, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, parent);
    l->move(left, top);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(palette);
    l->adjustSize();
    return l;
}

} // namespace

// Rows must exist before arrangeTabOrder reads their widget pointers, and m_quality before
// showQuality writes to it.
CalibrationWindow::CalibrationWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CalibrationWindow"));
    setWindowTitle(QStringLiteral("Калибровка карты"));
    setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
    setFixedSize(WindowWidth, WindowHeight);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("CalibrationPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(0, 0, PanelWidth, PanelHeight);

    label(panel, QStringLiteral("Широта"), 100, 10);
    label(panel, QStringLiteral("Долгота"), 300, 10);
    label(panel, QStringLiteral("X"), 470, 10);
    label(panel, QStringLiteral("Y"), 545, 10);

    for (int n = 1; n <= CalibrationRows; ++n)
        buildRow(panel, n);

    auto* saveButton = new QPushButton(QStringLiteral("Сохранить"), panel);
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    saveButton->setGeometry(230, 188, 70, 24);
    // An auto-default button in a QDialog would be clicked by Enter typed in an edit; neither Save
    // nor Cancel is.
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &CalibrationWindow::saveClicked);
    auto* cancelButton = new QPushButton(QStringLiteral("Отмена"), panel);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    cancelButton->setGeometry(320, 188, 70, 24);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &CalibrationWindow::cancelClicked);

    // Below the panel: how well the points agree with each other.
    m_quality = new QLabel(this);
    m_quality->setObjectName(QStringLiteral("QualityLine"));
    // The quality line overlaps the panel by 2 px and fills the strip under it: 593 wide and 248 -
    // 220 + 2 = 30 high.
    m_quality->setGeometry(5, PanelHeight - 2, WindowWidth - 10, WindowHeight - PanelHeight + 2);
    m_quality->setWordWrap(true);
    QFont small = m_quality->font();
    // The quality text is drawn at 85% of the label's default point size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_quality->setFont(small);

    arrangeTabOrder();
    showQuality();
}

// Fills m_rows[n - 1] for the 1-based row n; object names carry the row number, so column 2 of row
// 3 is "E23".
void CalibrationWindow::buildRow(QWidget* panel, int n)
{
    RowControls& row = m_rows[static_cast<std::size_t>(n - 1)];
    const int top = RowPitch * n;
    const QString number = QString::number(n);

    row.button = new QPushButton(QStringLiteral("У"), panel);
    row.button->setObjectName(QStringLiteral("B") + number);
    row.button->setGeometry(5, top, ButtonSize, ButtonSize);
    // The button toggles on click, but showButtons then sets every button from the editor's state,
    // so the toggle Qt makes only lasts until that call.
    row.button->setCheckable(true);
    row.button->setAutoDefault(false);
    // The buttons are one group that can be released: the editor decides which is down.
    connect(row.button, &QPushButton::clicked, this, [this, n] { rowButtonClicked(n); });

    // The validator accepts only digits, including an empty text; setMaxLength caps the count per
    // column from EditPlaces.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (int column = 1; column <= CalibrationEditColumns; ++column) {
        const EditPlace& place = EditPlaces[static_cast<std::size_t>(column - 1)];
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("E%1%2").arg(column).arg(n));
        edit->setGeometry(place.left, top, 25, ControlHeight);
        edit->setMaxLength(place.maxLength);
        edit->setFrame(false);
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        // textChanged also fires when showRows sets a text, which is why showRows marks the editor
        // as loading around its writes.
        connect(edit, &QLineEdit::textChanged, this,
                [this, column, n](const QString& text) { editChanged(column, n, text); });
        row.edits[static_cast<std::size_t>(column - 1)] = edit;
    }

    row.latitudeHemisphere = new QComboBox(panel);
    row.latitudeHemisphere->setObjectName(QStringLiteral("NS") + number);
    row.latitudeHemisphere->addItems({QStringLiteral("Северная"), QStringLiteral("Южная")});
    row.latitudeHemisphere->setGeometry(151, top, 69, ControlHeight);
    // The list index goes to the editor as is: 0 for the first item, 1 for the second; the boolean
    // is false for latitude and true for longitude.
    connect(row.latitudeHemisphere, &QComboBox::currentIndexChanged, this,
            [this, n](int index) { m_editor.setHemisphere(n, false, index); });
    row.longitudeHemisphere = new QComboBox(panel);
    row.longitudeHemisphere->setObjectName(QStringLiteral("EW") + number);
    row.longitudeHemisphere->addItems({QStringLiteral("Восточная"), QStringLiteral("Западная")});
    row.longitudeHemisphere->setGeometry(353, top, 77, ControlHeight);
    connect(row.longitudeHemisphere, &QComboBox::currentIndexChanged, this,
            [this, n](int index) { m_editor.setHemisphere(n, true, index); });

    // X and Y are never typed: they only show the editor's values for the row.
    row.x = new QLineEdit(panel);
    row.x->setObjectName(QStringLiteral("X") + number);
    row.x->setGeometry(436, top, 72, ControlHeight);
    row.x->setReadOnly(true);
    row.y = new QLineEdit(panel);
    row.y->setObjectName(QStringLiteral("Y") + number);
    row.y->setGeometry(514, top, 72, ControlHeight);
    row.y->setReadOnly(true);
}

// Builds one ordered list of every control and links each to the next with setTabOrder, so Tab
// walks the list in order.
void CalibrationWindow::arrangeTabOrder()
{
    // Row by row: the four latitude edits, its list, the four longitude edits, its list, X, Y;
    // after all rows the six row buttons.
    QList<QWidget*> order;
    for (const RowControls& row : m_rows) {
        // Columns 0 to 3 are the latitude edits; from column 4 on they are longitude.
        for (int column = 0; column < 4; ++column)
            order << row.edits[static_cast<std::size_t>(column)];
        order << row.latitudeHemisphere;
        for (int column = 4; column < CalibrationEditColumns; ++column)
            order << row.edits[static_cast<std::size_t>(column)];
        order << row.longitudeHemisphere << row.x << row.y;
    }
    for (const RowControls& row : m_rows)
        order << row.button;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The editor is opened before the fields are filled, because showRows, showButtons and showQuality
// all read its state; m_open lets endCalibration emit calibrationClosed.
void CalibrationWindow::openFor(int frameNumber, MapFrame& frame, const std::string& mapFile)
{
    m_editor.open(frameNumber, frame, mapFile);
    m_open = true;
    showRows();
    showButtons();
    showQuality();
    show();
    raise();
}

// setText runs only for edits whose text differs, so unchanged fields emit no textChanged and keep
// their cursor.
void CalibrationWindow::showRows()
{
    // The program fills the fields: the editor must not take them for typing.
    m_editor.setLoading(true);
    for (int n = 1; n <= CalibrationRows; ++n) {
        const CalibrationRow& source = m_editor.row(n);
        RowControls& row = m_rows[static_cast<std::size_t>(n - 1)];
        for (int column = 0; column < CalibrationEditColumns; ++column) {
            const QString text = QString::fromStdString(source.edits[static_cast<std::size_t>(column)]);
            if (row.edits[static_cast<std::size_t>(column)]->text() != text)
                row.edits[static_cast<std::size_t>(column)]->setText(text);
        }
        row.latitudeHemisphere->setCurrentIndex(source.latitudeHemisphere);
        row.longitudeHemisphere->setCurrentIndex(source.longitudeHemisphere);
        row.x->setText(QString::fromStdString(source.x));
        row.y->setText(QString::fromStdString(source.y));
    }
    m_editor.setLoading(false);
}

// At most the selected row's button is down, and only while the editor reports a row button down;
// otherwise all are up.
void CalibrationWindow::showButtons()
{
    for (int n = 1; n <= CalibrationRows; ++n)
        m_rows[static_cast<std::size_t>(n - 1)].button->setChecked(m_editor.rowButtonDown() && m_editor.selectedRow() == n);
}

void CalibrationWindow::showQuality()
{
    m_quality->setText(QString::fromStdString(m_editor.qualityLine()));
}

void CalibrationWindow::editChanged(int column, int row, const QString& text)
{
    // With no check set, typing counts as aimed at the shown frame.
    const bool activeShowsFrame = !m_activeShowsFrame || m_activeShowsFrame();
    const auto outcome = m_editor.editChanged(column, row, text.toStdString(), activeShowsFrame);
    // movedToRow is a 1-based row number, zero when typing stayed put: focus goes to the same
    // column there with the cursor after the last character.
    if (outcome.movedToRow) {
        // The texts went up to the new record's row; typing goes on there.
        showRows();
        QLineEdit* edit = m_rows[static_cast<std::size_t>(outcome.movedToRow - 1)].edits[static_cast<std::size_t>(column - 1)];
        edit->setFocus();
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    }
    if (outcome.stored)
        showQuality();
}

// Nothing is refreshed or signalled unless the editor stored the point.
void CalibrationWindow::pickPoint(MapPoint point, bool activeShowsFrame)
{
    const auto outcome = m_editor.pickPoint(point, activeShowsFrame);
    if (!outcome.stored)
        return;
    showRows();
    showQuality();
    emit redrawRequested(m_editor.frameNumber());
}

void CalibrationWindow::rowButtonClicked(int n)
{
    // The editor returns a point only when this press should centre the map; the buttons are
    // resynced either way.
    const std::optional<MapPoint> centre = m_editor.pressRowButton(n);
    showButtons();
    if (centre)
        emit centreRequested(*centre);
}

// An empty warning saves at once; otherwise the question is shown non-modally with No as the
// default, deletes itself when closed, and saves only on Yes.
void CalibrationWindow::saveClicked()
{
    const std::string warning = m_editor.saveWarning();
    if (warning.empty()) {
        save();
        return;
    }
    // Asked without blocking: the window stays on top and the map view keeps drawing meanwhile.
    auto* question = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(warning),
                                     QMessageBox::Yes | QMessageBox::No, this);
    question->setObjectName(QStringLiteral("CalibrationSaveWarning"));
    question->button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    question->button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this](int result) {
        if (result == QMessageBox::Yes)
            save();
    });
    question->open();
}

// On failure the error names the status and the calibration file and calibration stays open; only
// a successful save ends it and hides the window.
void CalibrationWindow::save()
{
    const CalibrationEditor::SaveOutcome outcome = m_editor.save();
    if (outcome.status != TchStatus::Ok) {
        auto* error = new QMessageBox(QMessageBox::Critical, windowTitle(),
                                      QStringLiteral("Калибровка не сохранена: %1\n%2")
                                          .arg(statusText(outcome.status), QString::fromStdString(m_editor.calibrationFile())),
                                      QMessageBox::Ok, this);
        error->setObjectName(QStringLiteral("CalibrationSaveError"));
        error->setAttribute(Qt::WA_DeleteOnClose);
        error->open();
        return;
    }
    endCalibration();
    hide();
}

void CalibrationWindow::cancelClicked()
{
    // Ok and Missing pass silently; any other status is only logged, and the window closes
    // regardless.
    const TchStatus status = m_editor.cancel();
    if (status != TchStatus::Ok && status != TchStatus::Missing)
        qWarning("calibration of frame %d not read back: %s", m_editor.frameNumber(), tchStatusText(status));
    endCalibration();
    hide();
}

// Closing the window by its title bar ends calibration like Cancel, but without the editor's
// cancel step.
void CalibrationWindow::closeEvent(QCloseEvent* event)
{
    endCalibration();
    QDialog::closeEvent(event);
}

// QDialog calls reject on Escape; this too ends calibration before hiding.
void CalibrationWindow::reject()
{
    endCalibration();
    QDialog::reject();
}

// The editor is closed and the buttons reset on every call; the signal goes out only on the first
// call after openFor.
void CalibrationWindow::endCalibration()
{
    m_editor.close();
    showButtons();
    if (!m_open)
        return;
    m_open = false;
    emit calibrationClosed(m_editor.frameNumber());
}

} // namespace drawmap

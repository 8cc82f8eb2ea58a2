/*
 * Builds the modal plot dialogs with Qt widgets and turns what the user entered back into a
 * record. CreatePlotDialog picks the dialog class from the id and the type held in the std::any;
 * its constructor fills the widgets from that record. Some controls pass each click on to a logic
 * object at once, while text fields, the check box and the sliders are read only when record() is
 * called. RunPlotDialog joins the steps: create, exec, then take the record on OK while the dialog
 * still exists. Controls carry their numeric id as object name, so they can be found by number.
 */
#include "PlotDialogWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "PlotDialogs.h"
#include "kovdefs.h"

namespace kov {

namespace {

QString named(int id) { return QString::number(id); }

// OK (1) and Cancel (2) of every dialog.
QDialogButtonBox* okCancel(QDialog* d, const char* cancelText = "Cancel") {
    // The box is a child of the dialog and is deleted with it, but it shows up in place only after
    // the caller adds it to a layout.
    auto* box = new QDialogButtonBox(d);
    QPushButton* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
    // The roles, not the texts, decide the outcome: AcceptRole leads to accept() and RejectRole to
    // reject(), so cancelText may be any wording.
    QPushButton* cancel = box->addButton(cancelText, QDialogButtonBox::RejectRole);
    ok->setObjectName("1");
    cancel->setObjectName("2");
    // As default button, OK is also triggered by Enter in a line edit of the dialog.
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// The base class keeps the edited record for TakePlotDialogRecord.
class RecordDialog : public QDialog {
public:
    // The id becomes the dialog's own object name, in the same way as for its controls.
    RecordDialog(QWidget* parent, int id, const QString& title) : QDialog(parent) {
        setObjectName(named(id));
        setWindowTitle(title);
        setModal(true);
    }
    // Builds the result from the current state of the widgets and the logic object, so it must be
    // called before the dialog is destroyed. The type inside the std::any depends on the derived
    // class, and a caller has to cast to exactly that type.
    virtual std::any record() const = 0;
};

// One radio button: the id serves as its object name, as its id in the button group and as the
// value handed to the click callback.
struct Choice {
    int id;
    const char* text;
};

// A group of radio buttons in two columns; a click calls `clicked` with the button's id.
QGroupBox* radioGroup(QWidget* parent, const char* title, std::initializer_list<Choice> choices,
                      int checked, const std::function<void(int)>& clicked, int columns = 2) {
    // A `checked` value that matches none of the choices leaves the whole group without a
    // selection. The callback hangs on idClicked, which reports user clicks only, so the
    // preselection made here never reaches it.
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    int i = 0;
    for (const Choice& c : choices) {
        auto* b = new QRadioButton(c.text, box);
        b->setObjectName(named(c.id));
        b->setChecked(c.id == checked);
        group->addButton(b, c.id);
        // Fills row by row: with two columns the sixth choice (i = 5) lands in row 2, column 1.
        grid->addWidget(b, i / columns, i % columns);
        ++i;
    }
    // With the box as context object the connection ends when the box is destroyed. The connection
    // keeps its own copy of `clicked`, so the callable must not capture locals by reference.
    QObject::connect(group, &QButtonGroup::idClicked, box, clicked);
    return box;
}

// The colour is read as 0xRRGGBB. QColor::fromRgb ignores the alpha byte, so a value with a zero
// top byte still gives an opaque swatch.
QPixmap swatch(int rgb, int w = 34, int h = 18) {
    QPixmap pm(w, h);
    pm.fill(QColor::fromRgb(static_cast<QRgb>(rgb)));
    return pm;
}

// Five tabs over one PltSetLogic. Radio buttons and colour swatches change m_logic at once, but
// that is the dialog's own object, so the caller sees nothing of it until record() is taken.
class PlotSettingsDialog : public RecordDialog {
public:
    PlotSettingsDialog(QWidget* parent, const PLOTDATA& pd)
        : RecordDialog(parent, DLG_PLOTSETTINGS, "Plot Settings"), m_logic(pd) {
        auto* layout = new QVBoxLayout(this);
        auto* book = new QTabWidget(this);
        book->setObjectName("1162");
        layout->addWidget(book);
        // Makes a tab and returns its layout. Widgets created with the dialog as parent move to
        // the tab's widget when they are added to that layout.
        auto page = [&](int id, const char* tab, const char* status) {
            auto* w = new QWidget(book);
            w->setObjectName(named(id));
            w->setStatusTip(status);
            book->addTab(w, tab);
            return new QVBoxLayout(w);
        };
        // Binds the page id to a button callback. The page is needed because button ids repeat:
        // 1020 is "Dark Red" on page 1159 and "No Grid" on page 1163. A search by object name
        // therefore has to start at the page, not at the dialog. The inner lambda copies pageId
        // because it outlives the constructor.
        auto click = [this](int pageId) {
            return [this, pageId](int b) { m_logic.click(pageId, b); };
        };
        page(1159, "Color", "Select a plot color")
            ->addWidget(radioGroup(this, "Enter the actual plot color",
                                   {{1017, "Black"},
                                    {1012, "Red"},
                                    {1014, "Green"},
                                    {1011, "Blue"},
                                    {1013, "Pink"},
                                    {1015, "Cyan"},
                                    {1016, "Yellow"},
                                    {1018, "Dark Gray"},
                                    {1019, "Dark Blue"},
                                    {1020, "Dark Red"},
                                    {1021, "Dark Pink"},
                                    {1022, "Dark Green"},
                                    {1023, "Dark Cyan"},
                                    {1024, "Brown"}},
                                   m_logic.checked(1159), click(1159)));
        QVBoxLayout* marker = page(1160, "Marker", "Select a marker style");
        marker->addWidget(radioGroup(this, "Enter a Marker Style",
                                     {{1041, "Cross"},
                                      {1042, "Plus"},
                                      {1043, "Diamond"},
                                      {1044, "Square"},
                                      {1045, "Six Point Star"},
                                      {1046, "Eight Point Star"},
                                      {1047, "Solid Diamond"},
                                      {1048, "Solid Square"},
                                      {1049, "Dot"},
                                      {1050, "Small Circle"},
                                      {1104, "Blank"}},
                                     m_logic.checked(1160), click(1160)));
        // Unlike the radio buttons, the check box has no connection to m_logic; record() reads its
        // state.
        m_lines = new QCheckBox("Plot with lines", this);
        m_lines->setObjectName("1119");
        m_lines->setChecked(m_logic.lines());
        marker->addWidget(m_lines);
        page(1163, "Grids", "Select the grids")
            ->addWidget(radioGroup(this, "Grid Settings",
                                   {{1020, "No Grid"},
                                    {1021, "1 Grid"},
                                    {1022, "2 Grids"},
                                    {1023, "3 Grids"},
                                    {1024, "4 Grids"},
                                    {1025, "5 Grids"},
                                    {1026, "6 Grids"},
                                    {1027, "7 Grids"},
                                    {1028, "8 Grids"},
                                    {1029, "9 Grids"},
                                    {1030, "10 Grids"}},
                                   m_logic.checked(1163), click(1163), 3));
        auto* lines = new QGroupBox("Set Line Style", this);
        auto* linesLayout = new QHBoxLayout(lines);
        // LineType and LineWidth are compared with the button ids directly, so a button is
        // preselected only when the field holds one of the listed ids. Style and width are
        // separate groups with one selection each, yet both report to page 1191; the button id
        // tells them apart.
        linesLayout->addWidget(radioGroup(lines, "Line Styles",
                                          {{1183, "Dot"},
                                           {1184, "Short Dash"},
                                           {1185, "Dash Dot"},
                                           {1186, "Double Dot"},
                                           {1187, "Long Dash"},
                                           {1188, "Dash double Dot"},
                                           {1189, "Solid"},
                                           {1191, "Alternate"}},
                                          pd.LineType, click(1191)));
        linesLayout->addWidget(radioGroup(lines, "", {{1192, "Normal "}, {1193, "Thick"}},
                                          pd.LineWidth, click(1191), 1));
        page(1191, "Lines", "Select the line style")->addWidget(lines);
        QVBoxLayout* rgb = page(1194, "RGB", "Select the RGB-Values");
        auto* values = new QGroupBox("Select the RGB-Values", this);
        auto* grid = new QGridLayout(values);
        // The step is the amount one column adds to its colour byte: red runs from 0x300000 to
        // 0xF00000, green from 0x3000 to 0xF000. With five columns the largest byte is 5 * 0x30 =
        // 0xF0, so no carry reaches the neighbouring byte.
        addValueSet(grid, 0, 1195, "Red:", 0x300000, m_logic.redColumn());
        addValueSet(grid, 1, 1196, "Green:", 0x3000, m_logic.greenColumn());
        rgb->addWidget(values);
        auto* samples = new QGroupBox("Sample of selected RGB-Values", this);
        auto* sampleLayout = new QHBoxLayout(samples);
        for (auto [id, text] :
             {std::pair{1197, "Red"}, std::pair{1198, "Green"}, std::pair{1199, "Yellow"}}) {
            auto* l = new QLabel(samples);
            l->setObjectName(named(id));
            l->setToolTip(text);
            // Ids 1197 to 1199 map to indices 0 to 2; showSamples() uses the same offset, so the
            // ids must stay consecutive.
            m_samples[id - 1197] = l;
            sampleLayout->addWidget(new QLabel(text, samples));
            sampleLayout->addWidget(l);
        }
        rgb->addWidget(samples);
        // Must come after the loop above, because showSamples() dereferences all three label
        // pointers.
        showSamples();
        layout->addWidget(okCancel(this));
    }

    std::any record() const override {
        // Works on a copy because record() is const: the check box state goes into the copy and
        // m_logic stays as the clicks left it.
        PltSetLogic logic = m_logic;
        logic.setLines(m_lines->isChecked());
        return logic.accept();
    }

private:
    // Adds one row of five colour buttons, of which the button group allows one to be checked at a
    // time. A `selected` outside 1 to 5 leaves the row unchecked.
    void addValueSet(QGridLayout* grid, int row, int id, const char* label, int step,
                     int selected) {
        grid->addWidget(new QLabel(label), row, 0);
        auto* set = new QWidget;
        set->setObjectName(named(id));
        auto* h = new QHBoxLayout(set);
        h->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(set);
        for (int column = 1; column <= 5; ++column) {
            auto* b = new QToolButton(set);
            // The name joins set and column, for example "1195.3" for the third red value, since
            // the column alone would occur in both sets.
            b->setObjectName(QString("%1.%2").arg(id).arg(column));
            b->setCheckable(true);
            b->setChecked(column == selected);
            // Column 0 is not offered, so the darkest swatch is one step and not black: for red,
            // column 1 gives 0x300000 and column 3 gives 0x900000.
            b->setIcon(QIcon(swatch(column * step)));
            b->setIconSize(QSize(34, 18));
            group->addButton(b, column);
            h->addWidget(b);
        }
        // The choice is stored first, because showSamples() asks m_logic for the resulting
        // colours.
        QObject::connect(group, &QButtonGroup::idClicked, this, [this, id](int column) {
            m_logic.selectValue(id, column);
            showSamples();
        });
        grid->addWidget(set, row, 1);
    }
    // Refreshes all three samples on each pick, so this code needs no knowledge of which sample
    // depends on which value set.
    void showSamples() {
        for (int i = 0; i < 3; ++i) {
            m_samples[i]->setPixmap(swatch(m_logic.sample(1197 + i)));
        }
    }

    PltSetLogic m_logic;
    QCheckBox* m_lines = nullptr;
    QLabel* m_samples[3] = {};
};

// Adds a caption and a line edit below it. Setting the maximum length also cuts a start text that
// is already longer than `max`.
QLineEdit* entry(QDialog* d, QVBoxLayout* layout, int id, const char* label,
                 const std::string& text, int max) {
    layout->addWidget(new QLabel(label, d));
    auto* e = new QLineEdit(QString::fromStdString(text), d);
    e->setObjectName(named(id));
    e->setMaxLength(max);
    layout->addWidget(e);
    return e;
}

// Edits the three titles of a PLOTDATA; the rest of the record is carried along in a copy.
class LabelDialog : public RecordDialog {
public:
    LabelDialog(QWidget* parent, const PLOTDATA& pd)
        : RecordDialog(parent, DLG_LABEL, "Label "), m_pd(pd) {
        auto* layout = new QVBoxLayout(this);
        m_x = entry(this, layout, 1902, "Enter the X - Axis Title :", pd.PlotxLabel, 63);
        m_y = entry(this, layout, 1901, "Enter the Y - Axis Title :", pd.PlotyLabel, 63);
        m_title = entry(this, layout, 1903, "Enter the Title of the Plot :", pd.PlotTitle, 63);
        layout->addWidget(okCancel(this, "CANCEL"));
    }
    std::any record() const override {
        // Starts from the full copy, so the returned record is a complete PLOTDATA that can
        // replace the caller's one.
        PLOTDATA out = m_pd;
        LabelLogic::accept(out, m_x->text().toStdString(), m_y->text().toStdString(),
                           m_title->text().toStdString());
        return out;
    }

private:
    PLOTDATA m_pd;
    QLineEdit *m_x, *m_y, *m_title;
};

// Lets the user choose a row and a label for each axis. Row changes go to m_logic at once, the
// three texts only in record().
class UserPlotDialog : public RecordDialog {
public:
    UserPlotDialog(QWidget* parent, const INFOPLOT& info, Shell& shell)
        : RecordDialog(parent, DLG_USERPLOT, "User defined plot"), m_logic(info, shell) {
        auto* layout = new QVBoxLayout(this);
        auto* mode = new QHBoxLayout;
        mode->addWidget(new QLabel("Plot Mode:", this));
        auto* text = new QLabel(QString::fromStdString(m_logic.modeText()), this);
        text->setObjectName("1179");
        mode->addWidget(text);
        layout->addLayout(mode);
        // Each axis: its "Row :" spin button and its label entry.
        auto* axes = new QGridLayout;
        m_xRow = spin(axes, 0, 1168);
        m_x = axisEntry(axes, 0, 1169, "x-Axis :", info.Text_x);
        m_yRow = spin(axes, 1, 1172);
        m_y = axisEntry(axes, 1, 1170, "y-Axis :", info.Text_y);
        layout->addLayout(axes);
        m_title = entry(this, layout, 1180, "Enter the Plot title :", info.Text_Title, 49);
        layout->addWidget(okCancel(this));
    }
    std::any record() const override {
        return m_logic.accept(m_x->text().toStdString(), m_y->text().toStdString(),
                              m_title->text().toStdString());
    }

private:
    QLineEdit* axisEntry(QGridLayout* grid, int row, int id, const char* label,
                         const std::string& text) {
        grid->addWidget(new QLabel(label, this), row, 2);
        auto* e = new QLineEdit(QString::fromStdString(text), this);
        e->setObjectName(named(id));
        e->setMaxLength(49);
        grid->addWidget(e, row, 3);
        return e;
    }
    QSpinBox* spin(QGridLayout* grid, int row, int id) {
        grid->addWidget(new QLabel("Row :", this), row, 0);
        auto* s = new QSpinBox(this);
        s->setObjectName(named(id));
        // The upper limit is kept at 1 or more, so a rowMax() of 0 gives the range 1 to 1 instead
        // of an upper bound below the lower one.
        s->setRange(1, std::max(1, m_logic.rowMax()));
        s->setValue(1);
        grid->addWidget(s, row, 1);
        // Connected after setRange() and setValue(), which can both emit valueChanged. The handler
        // reads both spin boxes, and m_yRow is still null while the x row is being built, so an
        // earlier connection would dereference a null pointer.
        connect(s, &QSpinBox::valueChanged, this,
                [this] { m_logic.rowsChanged(m_xRow->value(), m_yRow->value()); });
        return s;
    }

    UserDlgLogic m_logic;
    QSpinBox* m_xRow = nullptr;
    QSpinBox* m_yRow = nullptr;
    QLineEdit *m_x, *m_y, *m_title;
};

// Our own icons: an arrow in one of four directions (3211 left ... 3214 down).
QIcon arrowIcon(int direction) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle of the 24 x 24 pixmap before the rotation, so the arrow turns
    // about its centre.
    p.translate(12, 12);
    // The polygon points left and positive angles turn clockwise on the screen: 0 is left, 1 up, 2
    // right and 3 down.
    p.rotate(90.0 * direction);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 140));
    p.drawPolygon(QPolygonF({{-8, 0}, {2, -8}, {2, -3}, {8, -3}, {8, 3}, {2, 3}, {2, 8}}));
    return QIcon(pm);
}

// The illustration 3202: a box with the two angles marked.
QPixmap surfaceIllustration() {
    QPixmap pm(120, 90);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    // The front face spans (25, 30) to (75, 75). The back edges are shifted by (20, -15) from it,
    // and the hidden ones are left out.
    p.drawRect(25, 30, 50, 45);
    p.drawLine(25, 30, 45, 15);
    p.drawLine(75, 30, 95, 15);
    p.drawLine(95, 15, 95, 60);
    p.drawLine(45, 15, 95, 15);
    p.drawLine(75, 75, 95, 60);
    p.setPen(QPen(QColor(200, 40, 40), 1.5));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. This arc
    // runs from 200 to 340 degrees, the underside of a flat ellipse; the second one runs from 60
    // to 180 degrees, the upper left of a tall one.
    p.drawArc(QRectF(30, 70, 60, 16), 200 * 16, 140 * 16);
    p.drawText(QPointF(92, 86), QString::fromUtf8("\u03c6"));
    p.setPen(QPen(QColor(40, 90, 200), 1.5));
    p.drawArc(QRectF(2, 25, 18, 50), 60 * 16, 120 * 16);
    p.drawText(QPointF(4, 20), QString::fromUtf8("\u03b8"));
    return pm;
}

// Turns the view by arrow buttons. The angles live in m_logic; the two labels only display the
// texts it returns.
class SurfaceDialog : public RecordDialog {
public:
    SurfaceDialog(QWidget* parent, const RGBSETTINGS& rgb, Shell& shell)
        : RecordDialog(parent, DLG_SURFACE, "3D-Surface"), m_logic(rgb, shell) {
        auto* layout = new QVBoxLayout(this);
        auto* picture = new QLabel(this);
        picture->setObjectName("3200");
        picture->setPixmap(surfaceIllustration());
        // The picture is painted by code, so the property keeps its bitmap number readable on the
        // widget; the buttons do the same with "icon".
        picture->setProperty("bitmap", 3202);
        layout->addWidget(picture, 0, Qt::AlignHCenter);
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel("Phi = ", this), 0, 0);
        m_phi = new QLabel(this);
        m_phi->setObjectName("3209");
        grid->addWidget(m_phi, 0, 1);
        grid->addWidget(new QLabel("Theta = ", this), 1, 0);
        m_theta = new QLabel(this);
        m_theta->setObjectName("3210");
        grid->addWidget(m_theta, 1, 1);
        // Direction counts quarter turns for arrowIcon() and does not follow the icon numbers:
        // 3212 is the right arrow with direction 2, 3213 the up arrow with direction 1.
        const struct {
            int id, icon, direction, row, col;
        } buttons[] = {{3205, 3211, 0, 0, 2},
                       {3206, 3212, 2, 0, 3},
                       {3207, 3213, 1, 1, 2},
                       {3208, 3214, 3, 1, 3}};
        for (const auto& b : buttons) {
            auto* t = new QToolButton(this);
            t->setObjectName(named(b.id));
            t->setIcon(arrowIcon(b.direction));
            t->setProperty("icon", b.icon);
            // The id is copied into the lambda because `b` refers to an array that is gone once
            // the constructor returns.
            connect(t, &QToolButton::clicked, this, [this, id = b.id] {
                m_logic.click(id);
                showAngles();
            });
            grid->addWidget(t, b.row, b.col);
        }
        layout->addLayout(grid);
        layout->addWidget(okCancel(this));
        showAngles();
    }
    std::any record() const override {
        // result() is Accepted only after OK has closed the dialog, so a call made earlier or
        // after Cancel returns what m_logic.cancel() gives.
        return result() == QDialog::Accepted ? m_logic.record() : m_logic.cancel();
    }

private:
    void showAngles() {
        m_phi->setText(QString::fromStdString(m_logic.phiText()));
        m_theta->setText(QString::fromStdString(m_logic.thetaText()));
    }
    SurfaceLogic m_logic;
    QLabel* m_phi = nullptr;
    QLabel* m_theta = nullptr;
};

// Adds a titled slider with 25 positions, 0 to 24, and returns it so that the caller can read its
// value later.
QSlider* viewportSlider(QDialog* d, QVBoxLayout* layout, int id, const char* group, int arm) {
    auto* box = new QGroupBox(group, d);
    auto* v = new QVBoxLayout(box);
    auto* s = new QSlider(Qt::Horizontal, box);
    s->setObjectName(named(id));
    s->setRange(0, 24);  // 25 increments
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    // Set after the range, so an arm outside it is clamped: 30 would become 24.
    s->setValue(arm);
    v->addWidget(s);
    auto* scale = new QHBoxLayout;
    // The captions are fixed text and not slider values: position 12 lies in the middle at "50"
    // and position 24 at "100".
    scale->addWidget(new QLabel("0", box));
    scale->addStretch();
    scale->addWidget(new QLabel("50", box));
    scale->addStretch();
    scale->addWidget(new QLabel("100", box));
    v->addLayout(scale);
    layout->addWidget(box);
    return s;
}

// Edits two values of an RGBSETTINGS through sliders. ViewportLogic converts from the record to
// slider positions on opening and back in record(); moving a slider changes nothing else in
// between.
class ViewportDialog : public RecordDialog {
public:
    ViewportDialog(QWidget* parent, const RGBSETTINGS& rgb)
        : RecordDialog(parent, DLG_PERSPECTIVE, "Viewport Editor"), m_rgb(rgb) {
        auto* layout = new QVBoxLayout(this);
        m_offset =
            viewportSlider(this, layout, 1405, "Red-Green Offset", ViewportLogic::offsetArm(rgb));
        m_distance =
            viewportSlider(this, layout, 1406, "Viewport", ViewportLogic::distanceArm(rgb));
        layout->addWidget(okCancel(this));
    }
    std::any record() const override {
        // Only the copy is written, so m_rgb keeps its start values and record() can be called
        // repeatedly.
        RGBSETTINGS out = m_rgb;
        ViewportLogic::accept(out, m_offset->value(), m_distance->value());
        return out;
    }

private:
    RGBSETTINGS m_rgb;
    QSlider* m_offset;
    QSlider* m_distance;
};

}  // namespace

QDialog* CreatePlotDialog(QWidget* parent, int id, const std::any& record, Shell& shell) {
    // The pointer form of any_cast yields null instead of throwing when the type differs. It needs
    // the exact type, so at most one of the three pointers is set.
    const auto* pd = std::any_cast<PLOTDATA>(&record);
    const auto* rgb = std::any_cast<RGBSETTINGS>(&record);
    const auto* info = std::any_cast<INFOPLOT>(&record);
    // Returns null for an unknown id and also when the record has the wrong type for the id.
    // Otherwise the dialog is new and not yet shown; the caller, or the parent if there is one,
    // has to delete it.
    switch (id) {
        case DLG_PLOTSETTINGS:
            return pd ? new PlotSettingsDialog(parent, *pd) : nullptr;
        case DLG_LABEL:
            return pd ? new LabelDialog(parent, *pd) : nullptr;
        case DLG_USERPLOT:
            return info ? new UserPlotDialog(parent, *info, shell) : nullptr;
        case DLG_SURFACE:
            return rgb ? new SurfaceDialog(parent, *rgb, shell) : nullptr;
        case DLG_PERSPECTIVE:
            return rgb ? new ViewportDialog(parent, *rgb) : nullptr;
        default:
            return nullptr;
    }
}

std::any TakePlotDialogRecord(QDialog* dialog) {
    // A null pointer or a dialog of another class fails the cast and gives an empty std::any, so
    // callers should check has_value() before they cast.
    const auto* d = dynamic_cast<const RecordDialog*>(dialog);
    return d ? d->record() : std::any{};
}

// Has three outcomes: nullopt when no dialog fits the id and record, false after Cancel with
// `record` untouched, true after OK with `record` replaced. Testing the optional itself only tells
// whether a dialog ran; the answer is in its value.
std::optional<bool> RunPlotDialog(QWidget* parent, int id, std::any& record, Shell& shell) {
    // The unique_ptr deletes the dialog on return even though it may have a parent; a QObject
    // removes itself from its parent when destroyed, so it is not deleted twice.
    std::unique_ptr<QDialog> d(CreatePlotDialog(parent, id, record, shell));
    if (!d) {
        return std::nullopt;
    }
    const bool ok = d->exec() == QDialog::Accepted;
    if (ok) {
        // Taken before `d` goes out of scope, because record() reads the live widgets.
        record = TakePlotDialogRecord(d.get());
    }
    return ok;
}

}  // namespace kov

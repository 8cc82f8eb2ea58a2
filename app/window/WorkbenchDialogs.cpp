// The dialogs of the workbench's commands, each built on its exchange record and driving the
// core object that holds its rules.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "DialogFactory.h"
#include "Embedding.h"
#include "FlowCommands.h"
#include "Preferences.h"
#include "QtShell.h"
#include "RecurSettings.h"
#include "SampleTimeDialog.h"
#include "kov.h"
#include "kovdefs.h"
#include "load.h"
#include "mut_inf.h"
#include "ranking.h"
#include "svd.h"
#ifdef KOV_HAVE_KOVREXX
#include "kovrexx.h"
#endif

namespace kov {

namespace {

using Dialog = std::unique_ptr<KovDialog>;

// fromStdString decodes the bytes as UTF-8, so record texts with characters beyond ASCII must be
// held in UTF-8 to show correctly.
QString qs(const std::string& s) { return QString::fromStdString(s); }


// addLayout makes the parent layout the owner of the new grid. The returned pointer is borrowed
// and is meant for filling the grid while the dialog is being built.
QGridLayout* addGrid(QBoxLayout* layout) {
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    return grid;
}

// Puts a caption in column 0 and an edit field in column 1 of the given row. The field takes its
// id as object name, which is how findChild locates controls here; the caption stays unnamed. With
// maxLength 0 the field keeps Qt's own limit.
QLineEdit* gridEntry(QGridLayout* grid, int row, const QString& label, int id,
                     const std::string& text, int maxLength = 0) {
    grid->addWidget(new QLabel(label), row, 0);
    auto* edit = new QLineEdit(qs(text));
    edit->setObjectName(IdName(id));
    // The text is already in the field at this point, and setMaxLength cuts text that is too long.
    // A stored formula of 95 characters with a limit of 89 shows its first 89, and a later collect
    // reads back the shortened text.
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    grid->addWidget(edit, row, 1);
    return edit;
}

// Read-only counterpart of gridEntry: the value is a label, so nothing is collected from it. The
// id goes to the value label, not to the caption.
QLabel* gridText(QGridLayout* grid, int row, const QString& label, int id, const std::string& text) {
    grid->addWidget(new QLabel(label), row, 0);
    auto* value = new QLabel(qs(text));
    value->setObjectName(IdName(id));
    grid->addWidget(value, row, 1);
    return value;
}

// --- 2400: Save --------------------------------------------------------------------------------

struct SaveBox {
    int id;
    const char* label;
    // Used as the index into groupLayouts in saveDialog, so it has to stay within 0 to 2 and
    // follow the order of that array.
    int group;  // 0 general functions, 1 dimension, 2 reference estimators
};

// Drives both the creation of the boxes and their refresh in saveDialog. Entries of one group
// appear in table order. The ASCII box is handled apart from the table, because it sits outside
// the three groups and has two states.
constexpr SaveBox kSaveBoxes[] = {
    {2401, "Time Series", 0},        {2411, "Autocorrelation", 0},
    {2402, "Wavelet spectrum", 0},   {2403, "Kolmogorov Entropy", 0},
    {2408, "Fourier spectrum", 0},  {2409, "Lyapunov Exponents", 0},
    {2404, "Fill Factor", 1},       {2405, "Prediction Error", 1},
    {2412, "Quadratic Autocorrelation", 1}, {2407, "Singular Value Decomposition", 1},
    {2410, "Correlation dimension", 1},     {2406, "Mutual Information", 1},
    {2421, "Divergence Curve", 2},          {2422, "Correlation Sums", 2},
    {2423, "Mutual Information (Histogram)", 2}, {2424, "False Nearest Neighbours", 2},
    {2425, "Recurrence Quantification", 2}};

// Maps the selection's number to Qt's state: 1 is checked, 2 is partly checked, other values are
// unchecked. A plain cast would be wrong, since Qt numbers them the other way round, with
// PartiallyChecked as 1 and Checked as 2.
Qt::CheckState checkState(int state) {
    return state == 2 ? Qt::PartiallyChecked : state == 1 ? Qt::Checked : Qt::Unchecked;
}

// The lambdas share one SaveDlgSelection, which keeps the state between clicks and lives as long
// as they do. The record is held by reference and handed to accept in the collect step, so it must
// outlive the dialog.
Dialog saveDialog(QWidget* parent, SAVESTRUCT& saving, Shell& shell) {
    auto dialog = std::make_unique<KovDialog>(DLG_SAVE, "Save", parent);
    auto selection = std::make_shared<SaveDlgSelection>(saving);
    AddLabel(dialog->body(), "Select the functions to save");
    QBoxLayout* general = nullptr;
    QBoxLayout* dimension = nullptr;
    auto* groups = new QHBoxLayout;
    dialog->body()->addLayout(groups);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    groups->addLayout(left);
    groups->addLayout(right);
    // AddGroup points its last argument at the layout inside the new group box. The three group
    // pointers are null until then, so the groups have to be made before the loop that fills them.
    AddGroup(left, "General Functions", 0, general);
    AddGroup(right, "Dimension", 0, dimension);
    QBoxLayout* estimators = nullptr;
    AddGroup(dialog->body(), "Reference Estimators", 0, estimators);
    std::vector<QCheckBox*> boxes;
    // The lambdas belong to the dialog itself, so they take a plain pointer; an owning one would
    // keep the dialog alive through itself. The address stays valid when the unique_ptr is moved
    // out to the caller.
    KovDialog* d = dialog.get();
    // Rereads the whole set of boxes, not just the clicked one, so that a change the selection
    // makes to other boxes shows too. setCheckState does not emit clicked, hence a refresh cannot
    // start another round of clicks.
    auto refresh = [d, selection] {
        for (const SaveBox& b : kSaveBoxes) {
            d->findChild<QCheckBox*>(IdName(b.id))->setCheckState(checkState(selection->state(b.id)));
        }
        d->findChild<QCheckBox*>(IdName(SaveDlgSelection::kAsciiBox))
            ->setCheckState(checkState(selection->state(SaveDlgSelection::kAsciiBox)));
    };
    auto addBox = [&](QBoxLayout* layout, int id, const char* label, bool tristate) {
        auto* box = new QCheckBox(label);
        box->setObjectName(IdName(id));
        // A click on a three-state box would step it through Qt's own cycle. That step is
        // overwritten at once by refresh, so the order of states is decided by the selection.
        box->setTristate(tristate);
        layout->addWidget(box);
        // The box's state is the selection's: a click asks it and shows the answer.
        QObject::connect(box, &QCheckBox::clicked, d, [selection, id, &shell, refresh] {
            selection->click(id, shell);
            refresh();
        });
    };
    for (const SaveBox& b : kSaveBoxes) {
        // Order must match the numbers in SaveBox::group: box 2401 with group 0 goes to the
        // general functions, 2404 with 1 to the dimension group, 2421 with 2 to the estimators.
        QBoxLayout* const groupLayouts[] = {general, dimension, estimators};
        addBox(groupLayouts[b.group], b.id, b.label, true);
    }
    addBox(dialog->body(), SaveDlgSelection::kAsciiBox, "Save as ASCII file", false);
    // refresh looks the boxes up by name and uses the result directly, so its first run has to
    // wait until the table's boxes and the ASCII box have been added.
    refresh();
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    dialog->setCollect([selection, &saving] { selection->accept(saving); });
    return dialog;
}

// --- 1600: Preferences -------------------------------------------------------------------------

QWidget* notebookPage(int pageId, const char* status, QBoxLayout*& layout) {
    // The page is created without a parent; addTab at the call hands it to the tab widget, which
    // then owns it. The caller gets the page's layout through the reference argument and adds its
    // controls below the status line.
    auto* page = new QWidget;
    page->setObjectName(IdName(pageId));
    layout = new QVBoxLayout(page);
    auto* line = new QLabel(status);
    // Disabling the label greys it out, which sets the status line apart from the page's controls.
    line->setEnabled(false);
    layout->addWidget(line);
    return page;
}

// Edits are reported to the shared PreferencesNotebook as they happen, and the controls are filled
// from its copy. The builder itself writes nothing to pref; taking the edits over is left to
// notebook->ok(), called in the collect step.
Dialog preferencesDialog(QWidget* parent, PREFERENCES& pref, Shell&) {
    auto dialog = std::make_unique<KovDialog>(DLG_PREFERENCES, "Preferences", parent);
    auto notebook = std::make_shared<PreferencesNotebook>(pref);
    const PREFERENCES& copy = notebook->copy();
    auto* tabs = new QTabWidget;
    tabs->setObjectName("1601");
    dialog->body()->addWidget(tabs);
    KovDialog* d = dialog.get();

    QBoxLayout* paths = nullptr;
    tabs->addTab(notebookPage(1602, "Select the directories", paths), "Paths");
    const std::pair<int, const char*> pathFields[] = {{1603, "Path to load time series"},
                                                      {1604, "Path to save time series"},
                                                      {1605, "Path to load REXX/2 macros"}};
    // Parallel to pathFields: index 0 pairs field 1603 with LoadingPath, 1 pairs 1604 with
    // SavingPath, 2 pairs 1605 with MacroPath. Reordering one array without the other would show a
    // path in the wrong field.
    const std::string* values[] = {&copy.LoadingPath, &copy.SavingPath, &copy.MacroPath};
    // Counts up with the loop, so the three group boxes get the ids 104, 105 and 106.
    int group = 104;
    for (std::size_t i = 0; i < 3; ++i) {
        QBoxLayout* inner = nullptr;
        AddGroup(paths, pathFields[i].second, group++, inner);
        QLineEdit* edit = AddEntry(inner, {}, pathFields[i].first, *values[i], 255);
        // textEdited reports the user's typing but not a setText from code, so filling the field
        // does not count as a change. The id is copied into the lambda because pathFields is gone
        // once this function returns.
        QObject::connect(edit, &QLineEdit::textEdited, d,
                         [notebook, id = pathFields[i].first](const QString& text) {
                             notebook->fieldChanged(id, text.toStdString());
                         });
    }
    paths->addStretch();

    QBoxLayout* editor = nullptr;
    tabs->addTab(notebookPage(1610, "Select the default editor", editor), "Editor");
    AddLabel(editor, "Specify the default editor to use", 102);
    QLineEdit* editorField = AddEntry(editor, {}, 1611, copy.Editor, 255);
    QObject::connect(editorField, &QLineEdit::textEdited, d, [notebook](const QString& text) {
        notebook->fieldChanged(1611, text.toStdString());
    });
    editor->addStretch();

    QBoxLayout* dimension = nullptr;
    tabs->addTab(notebookPage(1612, "Select the highest Dimension", dimension), "Dimension");
    QBoxLayout* inner = nullptr;
    AddGroup(dimension, "Dimension", 102, inner);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName("1613");
    slider->setRange(0, 30);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBelow);
    // Filling the slider is no change by the user: a stored 45 stays 45 until it moves.
    slider->setValue(copy.Max_Dim_E);
    inner->addWidget(slider);
    auto* scale = new QHBoxLayout;
    // Gives the seven labels 0, 5, ... 30 with a stretch between neighbours. There is none after
    // 30, so the first and last labels sit at the two ends of the slider.
    for (int v = 0; v <= 30; v += 5) {
        scale->addWidget(new QLabel(QString::number(v)));
        if (v < 30) {
            scale->addStretch();
        }
    }
    inner->addLayout(scale);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel("Actual Dimension :");
    caption->setObjectName("101");
    // Shows the stored number, not the slider's position. With 45 stored, the slider stands at its
    // end, 30, while this label reads 45.
    auto* value = new QLabel(QString::number(copy.Max_Dim_E));
    value->setObjectName("1614");
    row->addWidget(caption);
    row->addWidget(value);
    row->addStretch();
    dimension->addLayout(row);
    dimension->addStretch();
    // Must be connected after setValue above. Filling in a stored 45 is clamped to 30 and emits
    // valueChanged(30); were the connection already there, the notebook would take 30 as the
    // user's choice.
    QObject::connect(slider, &QSlider::valueChanged, d, [notebook, value](int increment) {
        value->setText(qs(notebook->sliderMoved(increment)));
    });

    QBoxLayout* results = nullptr;
    tabs->addTab(notebookPage(1615, "Select what a finished job shows", results), "Results");
    auto* show = new QCheckBox("Show results when a job ends");
    show->setObjectName("1616");
    show->setChecked(copy.ShowResults);
    results->addWidget(show);
    results->addStretch();
    // Connected after setChecked for the same reason as the slider: setting the initial tick emits
    // toggled, which would otherwise reach the notebook as a change.
    QObject::connect(show, &QCheckBox::toggled, d,
                     [notebook](bool on) { notebook->showResultsChanged(on); });

    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // Typing has already reached the notebook through textEdited. Rereading 1604 also catches text
    // that was put into that field by code, which textEdited does not report.
    dialog->setCollect([notebook, d] {
        // OK reads the saving path once more.
        notebook->fieldChanged(1604, Text(d->findChild<QLineEdit*>("1604")));
        // Has to come last, so that the saving path just reread is part of what the notebook
        // completes.
        notebook->ok();
    });
    return dialog;
}

// --- 1250, 1255: parameter windows -------------------------------------------------------------

struct ParameterField {
    int id;
    const char* label;
};

// Builds a window of text fields from a table. The fields of the groups, counted through from
// first to last, correspond to fields[0] to fields[N-1], so the groups together must list exactly
// N members in the array's order. The array is held by reference until the collect step and must
// outlive the dialog.
template <std::size_t N>
Dialog parameterDialog(QWidget* parent, int dialogId, const char* title,
                       std::array<std::string, N>& fields,
                       const std::vector<std::pair<const char*, std::vector<ParameterField>>>& groups) {
    auto dialog = std::make_unique<KovDialog>(dialogId, title, parent);
    std::vector<QLineEdit*> edits;
    for (const auto& [groupTitle, members] : groups) {
        // An empty title leaves inner at the dialog's body, so the rows stand there without a
        // frame. Otherwise AddGroup redirects it to the new group.
        QBoxLayout* inner = dialog->body();
        if (*groupTitle != '\0') {
            AddGroup(dialog->body(), groupTitle, 0, inner);
        }
        QGridLayout* grid = addGrid(inner);
        for (const ParameterField& f : members) {
            // A fresh QGridLayout already reports one row, so the first field lands in row 1 and
            // the next in row 2. The empty row 0 takes up no field.
            const int row = grid->rowCount();
            // edits.size() is evaluated before the new entry is pushed, so it is the index of the
            // field being made. For the mutual information window, 1247 opens the second group
            // with two edits present and gets fields[2].
            edits.push_back(gridEntry(grid, row, f.label, f.id, fields[edits.size()]));
        }
    }
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // The pointers are copied into the lambda, since the local vector ends with this function.
    // Texts go back as typed; turning them into numbers is not done here.
    dialog->setCollect([edits, &fields] {
        for (std::size_t i = 0; i < N; ++i) {
            fields[i] = Text(edits[i]);
        }
    });
    return dialog;
}

// The position in this list, not the id, decides which element of fields a row shows: 1245 to 1248
// map to elements 0 to 3. Moving a row therefore needs the same move in MutinfFields.
Dialog mutinfDialog(QWidget* parent, MutinfFields& fields, Shell&) {
    return parameterDialog(parent, 1250, "Mutual Information", fields,
                           {{"Delay time settings",
                             {{1245, "lowest delay time :"}, {1246, "highest delay time :"}}},
                            {"Process settings",
                             {{1247, "No. of points to process :"},
                              {1248, "No. of random datapoints :"}}}});
}

// The empty group title puts the three rows straight into the dialog body. They map by position to
// elements 0 to 2 of SvdFields.
Dialog svdDialog(QWidget* parent, SvdFields& fields, Shell&) {
    return parameterDialog(parent, 1255, "Singular Value Decomposition", fields,
                           {{"",
                             {{1256, "Used time delay :"},
                              {1257, "Max. Embedding dimension :"},
                              {1258, "Number of data points :"}}}});
}

// --- 1214, 2700: embedding ---------------------------------------------------------------------

Dialog fillInitDialog(QWidget* parent, InitEmbDialog& logic, Shell& shell) {
    auto dialog = std::make_unique<KovDialog>(1214, InitEmbDialog::kTitle, parent);
    QGridLayout* grid = addGrid(dialog->body());
    gridText(grid, 0, "Size of Time Series  :", InitEmbDialog::kSizeText, logic.sizeText());
    gridText(grid, 1, "Dimension of Time Series :", InitEmbDialog::kDimText, logic.dimText());
    struct Spin {
        int id;
        const char* label;
        int low;
        int high;
        int value;
    };
    // For a series with ndim 3 the first spin runs from 1 to 3. std::max keeps the range at 1 to 1
    // when ndim is 0, instead of an upper bound below the lower one.
    const Spin spins[] = {
        {InitEmbDialog::kColumnSpin, "Row to use for calculation", 1, std::max(1, logic.ndim),
         logic.column},
        {InitEmbDialog::kMaxEmbDimSpin, "Highest embedding dimension",
         InitEmbDialog::kHighestDimLow, InitEmbDialog::kHighestDimHigh, logic.highestDim()},
        {InitEmbDialog::kProcentSpin, "Percent to use for calculation", 1, 100, logic.procent}};
    std::vector<QSpinBox*> boxes;
    for (const Spin& s : spins) {
        boxes.push_back(AddSpin(dialog->body(), s.label, s.id, s.low, s.high, s.value, shell));
    }
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // The values reach logic here, not while a box is being turned. The id is read back from the
    // object name, so that name must be the plain decimal id; toInt yields 0 for other text, and
    // spinChanged would get the wrong id.
    dialog->setCollect([boxes, &logic] {
        for (QSpinBox* box : boxes) {
            logic.spinChanged(box->objectName().toInt(), box->value());
        }
    });
    return dialog;
}

Dialog embeddingDialog(QWidget* parent, MAIN_EMB_PARAMETERS& emb, Shell& shell) {
    auto dialog = std::make_unique<KovDialog>(DLG_EMBEDDING, EditEmbDialog::kTitle, parent);
    // Needed just for the recommended texts, which are copied into labels, so it may end with this
    // function. The chosen values bypass it and are written straight to emb in the collect step.
    const EditEmbDialog view(emb);
    QBoxLayout* recommended = nullptr;
    AddGroup(dialog->body(), "Recommended Parameters", 0, recommended);
    QGridLayout* grid = addGrid(recommended);
    gridText(grid, 0, "Time delay :", EditEmbDialog::kRecommendedDelayText,
             view.recommendedDelayText());
    gridText(grid, 1, "Embedding dimension :", EditEmbDialog::kRecommendedDimText,
             view.recommendedDimText());
    QBoxLayout* chosen = nullptr;
    AddGroup(dialog->body(), "New Parameters", 0, chosen);
    QSpinBox* delay = AddSpin(chosen, "Time delay :", EditEmbDialog::kDelaySpin, 1,
                              EditEmbDialog::kDelayLimit, emb.Used_delay, shell);
    QSpinBox* dim = AddSpin(chosen, "Embedding dimension :", EditEmbDialog::kDimSpin, 1,
                            EditEmbDialog::kDimLimit, emb.Used_dim_E, shell);
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // Until this runs, the chosen delay and dimension exist only in the spin boxes, so leaving
    // without the collect step keeps the old pair in emb.
    dialog->setCollect([delay, dim, &emb] {
        emb.Used_delay = delay->value();
        emb.Used_dim_E = dim->value();
    });
    return dialog;
}

// --- 3900: rank --------------------------------------------------------------------------------

template <std::size_t N>
QListWidget* rankList(QBoxLayout* layout, const char* title, int id,
                      const std::array<const char*, N>& items, int selected) {
    // Adds a titled list whose row numbers equal the indices of items. The selected argument and
    // the row read back later are both such indices, so reordering an item array changes what a
    // stored number means.
    QBoxLayout* inner = nullptr;
    AddGroup(layout, title, 0, inner);
    auto* list = new QListWidget;
    list->setObjectName(IdName(id));
    for (const char* item : items) {
        list->addItem(item);
    }
    list->setCurrentRow(selected);
    inner->addWidget(list);
    return list;
}

Dialog rankDialog(QWidget* parent, RankDialog& logic, Shell& shell) {
    auto dialog = std::make_unique<KovDialog>(3900, RankDialog::kTitle, parent);
    AddLabel(dialog->body(), "Converts the Time Series to a ranking time series");
    auto* lists = new QHBoxLayout;
    dialog->body()->addLayout(lists);
    QListWidget* operation = rankList(lists, "Operation", RankDialog::kOperationList,
                                      RankDialog::kOperationItems, logic.operation);
    QListWidget* scaling = rankList(lists, "Scaling", RankDialog::kScalingList,
                                    RankDialog::kScalingItems, logic.scaling);
    // Help (103) shows the general help.
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}, {103, "Help"}}, 1,
                       [&shell](int) { shell.showHelp(-1); });
    // Rows are read at this point, so clicking around in the lists leaves logic untouched.
    // currentRow is -1 when no row is current, and that value would be passed on to select as it
    // is.
    dialog->setCollect([operation, scaling, &logic] {
        logic.select(RankDialog::kOperationList, operation->currentRow());
        logic.select(RankDialog::kScalingList, scaling->currentRow());
    });
    return dialog;
}

// --- 2300: recurrence settings -----------------------------------------------------------------

Dialog recurSettingsDialog(QWidget* parent, RecurSettings& settings, Shell& shell) {
    // Unlike most windows here, this one passes changes to its object while the user is still
    // turning the boxes, because the limit of y-Size has to be worked out anew from settings after
    // a change.
    auto dialog = std::make_unique<KovDialog>(2300, "Recurrence Plot Settings", parent);
    QBoxLayout* inner = nullptr;
    AddGroup(dialog->body(), "Size of the recurrence plot", 0, inner);
    QSpinBox* x = AddSpin(inner, "x-Size", 2301, 1, std::max(1, settings.max()), settings.x(), shell);
    QSpinBox* y = AddSpin(inner, "y-Size", 2302, 1, std::max(1, settings.yLimit()), settings.y(), shell);
    // After every change y-Size's limit follows the rule of the settings.
    auto follow = [x, y, &settings] {
        // Comes first, because yLimit() and y() below must already reflect the new pair of values.
        settings.spinChanged(x->value(), y->value());
        // Changing y's maximum or value can emit valueChanged, which is connected to this same
        // lambda. Without the blocker, follow would call itself in the middle of its update, with
        // y only half adjusted.
        const QSignalBlocker block(y);
        // The maximum is set before the value. If the limit rises from 100 to 200 and y() is 150,
        // the reverse order would clamp the box to 100.
        y->setMaximum(std::max(1, settings.yLimit()));
        y->setValue(settings.y());
    };
    QObject::connect(x, &QSpinBox::valueChanged, dialog.get(), follow);
    QObject::connect(y, &QSpinBox::valueChanged, dialog.get(), follow);
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // The same transfer runs once more at OK, so settings match the boxes even when neither was
    // changed.
    dialog->setCollect(follow);
    return dialog;
}

// --- 1300, 1700, 1130: flow --------------------------------------------------------------------

Dialog equationDialog(QWidget* parent, DEQDIALOG& deq, Shell&) {
    auto dialog = std::make_unique<KovDialog>(DLG_DEQ, "Differential Equation", parent);
    QBoxLayout* system = nullptr;
    AddGroup(dialog->body(), "Differential System:", 0, system);
    QGridLayout* formulas = addGrid(system);
    // Parallel to edits: the collect step copies edits[i] to *texts[i], so the six push_back calls
    // below must keep this order of three formulas, size, accuracy and step. The pointers lead
    // into deq, which has to outlive the dialog.
    std::string* texts[] = {&deq.xtext, &deq.ytext, &deq.ztext,
                            &deq.ndata, &deq.accuracy, &deq.time_step};
    std::vector<QLineEdit*> edits;
    edits.push_back(gridEntry(formulas, 0, "X'(t) = ", 1301, deq.xtext, 89));
    edits.push_back(gridEntry(formulas, 1, "Y'(t) = ", 1302, deq.ytext, 89));
    edits.push_back(gridEntry(formulas, 2, "Z'(t) = ", 1303, deq.ztext, 89));
    QBoxLayout* settingsBox = nullptr;
    AddGroup(dialog->body(), "Settings:", 0, settingsBox);
    QGridLayout* settings = addGrid(settingsBox);
    edits.push_back(gridEntry(settings, 0, "Size =", 1304, deq.ndata, 29));
    edits.push_back(gridEntry(settings, 1, "Accuracy = ", 1305, deq.accuracy, 29));
    edits.push_back(gridEntry(settings, 2, "dt =", 1306, deq.time_step, 29));
    // Where the check only beeps, its reason shows here.
    QLabel* reason = AddLabel(dialog->body(), "", 0);
    reason->setObjectName("reason");
    // Read once while building, so deq.box must be set before the dialog is made. It may be null;
    // MORE then does nothing and a refusal shows no text.
    DeqDlgBox* box = deq.box;
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}, {207, "MORE"}}, 1, [box](int) {
        if (box != nullptr) {
            box->more();
        }
    });
    // Clears the previous reason first, so that a message from an earlier refused OK does not stay
    // beside corrected input. If the new input is refused as well, the handler below fills the
    // label again.
    dialog->setCollect([edits, texts, reason] {
        reason->clear();
        for (std::size_t i = 0; i < edits.size(); ++i) {
            *texts[i] = Text(edits[i]);
        }
    });
    // Asks for the reason at the moment of refusal, after the collect step has stored the new
    // texts, rather than keeping one from build time.
    dialog->setRefused([box, reason] {
        if (box != nullptr) {
            reason->setText(qs(box->reason()));
        }
    });
    return dialog;
}

Dialog startValuesDialog(QWidget* parent, STARTDIALOG& start, Shell&) {
    auto dialog = std::make_unique<KovDialog>(DLG_START, "Startup values", parent);
    QBoxLayout* inner = nullptr;
    AddGroup(dialog->body(), "Start at point:", 0, inner);
    QGridLayout* grid = addGrid(inner);
    // The escape is the subscript small letter o, so the captions mark the values at the starting
    // point, while the source line itself stays plain ASCII.
    QLineEdit* x = gridEntry(grid, 0, QString::fromUtf8("X\u2092 ="), 1701, start.XStart, 14);
    QLineEdit* y = gridEntry(grid, 1, QString::fromUtf8("Y\u2092 ="), 1702, start.YStart, 14);
    QLineEdit* z = gridEntry(grid, 2, QString::fromUtf8("Z\u2092 ="), 1703, start.ZStart, 14);
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // The start values are handed back as text, up to 14 characters long; no number is parsed
    // here.
    dialog->setCollect([x, y, z, &start] {
        start.XStart = Text(x);
        start.YStart = Text(y);
        start.ZStart = Text(z);
    });
    return dialog;
}

Dialog sampleTimeDialog(QWidget* parent, SAMPLETIMEDIALOG& sample, Shell&) {
    auto dialog = std::make_unique<KovDialog>(DLG_SAMPLETIME, "Sample time", parent);
    AddLabel(dialog->body(), "The text table states no sampling interval.");
    QLineEdit* field =
        AddEntry(dialog->body(), "Sample time [sec] :", 2451, sample.Sample_time, 64);
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    dialog->setCollect([field, &sample] { sample.Sample_time = Text(field); });
    return dialog;
}

// Display only: there is no collect step, and nothing is written back to dgl. The values shown are
// those in the record when the dialog is built.
Dialog flowProgressDialog(QWidget* parent, DGLDIALOG& dgl, Shell& shell) {
    auto dialog = std::make_unique<KovDialog>(DLG_DGL, "Create a time series", parent);
    QBoxLayout* equations = nullptr;
    AddGroup(dialog->body(), "Equations", 112, equations);
    QGridLayout* grid = addGrid(equations);
    auto formula = [](const std::string& text) { return text.empty() ? std::string("No equation") : text; };
    // The ids do not follow the rows: x' has 1132 and y' has 1131. Code that looks up a label by
    // id must keep to this pairing.
    gridText(grid, 0, "x'(t) = ", 1132, formula(dgl.xtext));
    gridText(grid, 1, "y'(t) = ", 1131, formula(dgl.ytext));
    gridText(grid, 2, "z'(t) = ", 1133, formula(dgl.ztext));
    QBoxLayout* control = nullptr;
    AddGroup(dialog->body(), "Control", 113, control);
    QGridLayout* counts = addGrid(control);
    gridText(counts, 0, "Size :", 1134, dgl.size);
    gridText(counts, 1, "Done :", ID_DGL_DONE, dgl.done);
    counts->addWidget(new QLabel("%"), 1, 2);
    dialog->addButtons({{2, "Stop"}}, 0);
    // Stop, Esc and the title bar's close press the window's Stop; the dialog ends when the
    // generation's logic hides it.
    auto* qt = dynamic_cast<QtShell*>(&shell);
    // When the shell is not a QtShell the cast yields null, and a Stop request then has no effect.
    // The pointer is not owned, so the shell must outlive the dialog.
    dialog->setRejectHandler([qt] {
        if (qt != nullptr) {
            qt->pressWindowButton(DLG_DGL, DID_CANCEL);
        }
    });
    return dialog;
}

// --- 3400, 901, 1092, 1144, 1500: information --------------------------------------------------

Dialog statisticsDialog(QWidget* parent, STATDIALOG& stat, Shell&) {
    auto dialog = std::make_unique<KovDialog>(DLG_STATISTICS, "Calculation Statistics", parent);
    const char* labels[] = {"Autocorrelation",  "Quadratic Autocorrelation", "Fill Factor",
                            "Correlation Dimension", "Prediction Error", "Mutual Information",
                            "Singular Value Decomposition", "Wavelet Spectrum",
                            "Lyapunov Exponents", "Kolmogorov Entropy"};
    QGridLayout* grid = addGrid(dialog->body());
    // One index ties a row together: i = 3 gives the label "Correlation Dimension", label id 104
    // and value id 3404. The bound of 10 has to match the number of labels.
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(labels[i]);
        label->setObjectName(IdName(101 + i));
        grid->addWidget(label, i, 0);
        const int field = 3401 + i;
        // A calculation with no entry in stat.fields shows 0. The search runs to the end of the
        // list, so if an id occurs twice the later text wins.
        std::string value = "0";
        for (const auto& [id, text] : stat.fields) {
            if (id == field) {
                value = text;
            }
        }
        auto* shown = new QLabel(qs(value));
        shown->setObjectName(IdName(field));
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(shown, i, 1);
        grid->addWidget(new QLabel("sec"), i, 2);
    }
    dialog->addButtons({{1, "OK"}});
    return dialog;
}

// The libraries the About box names beside the program's own version.
QStringList libraryVersions() {
    // qVersion() names the Qt library loaded at run time, which can differ from the one the
    // program was compiled against.
    QStringList lines{QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))};
#ifdef KOV_HAVE_KOVREXX
    // Guarded by the same macro as the include of kovrexx.h, so a build without the interpreter
    // does not refer to InterpreterVersion at all.
    lines << QStringLiteral("Regina REXX %1").arg(qs(InterpreterVersion()));
#else
    lines << QStringLiteral("Macros: built without Regina REXX");
#endif
    return lines;
}

// Returns a builder, not a dialog. The id and withCancel are captured by value because the lambda
// runs after this function has returned. Title and lines come from the ABOUTDIALOG record, so one
// builder serves three windows.
DialogBuilder informationDialog(int dialogId, bool withCancel) {
    return TypedDialog<ABOUTDIALOG>(
        dialogId, [dialogId, withCancel](QWidget* parent, ABOUTDIALOG& about, Shell&) {
            auto dialog = std::make_unique<KovDialog>(dialogId, qs(about.title), parent);
            // The product dialog shows the program's icon when one is installed.
            if (const QIcon icon = QApplication::windowIcon();
                dialogId == DLG_PRODUCT && !icon.isNull()) {
                AddLabel(dialog->body(), {})->setPixmap(icon.pixmap(48, 48));
            }
            for (const std::string& line : about.lines) {
                AddLabel(dialog->body(), qs(line))->setAlignment(Qt::AlignCenter);
            }
            // The library lines are added for the About box alone; the other two windows show just
            // the lines of the record.
            if (dialogId == DLG_ABOUT) {
                for (const QString& line : libraryVersions()) {
                    AddLabel(dialog->body(), line)->setAlignment(Qt::AlignCenter);
                }
            }
            if (withCancel) {
                dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
            } else {
                dialog->addButtons({{1, "OK"}});
            }
            return dialog;
        });
}

Dialog characteristicDialog(QWidget* parent, CHARACTERISTICDIALOG& c, Shell&) {
    auto dialog =
        std::make_unique<KovDialog>(DLG_CHARACTERISTIC, "Time Series Characteristic", parent);
    QGridLayout* grid = addGrid(dialog->body());
    gridText(grid, 0, "Filename :", 1501, c.fileName);
    gridText(grid, 1, "Length :", 1502, c.length);
    gridText(grid, 2, "Dimension :", 1503, c.dimension);
    gridText(grid, 3, "Sampling time :", 1504, c.samplingTime);
    // The OK button has number 110 here, not 1 as in the other windows, so code that tests how
    // this dialog ended must expect that number.
    dialog->addButtons({{110, "OK"}}, 110);
    return dialog;
}

}  // namespace

// Ties dialog ids to builders; no window is created here. The id is stated twice per entry and
// again in the builder's KovDialog, and these must agree. The template argument has to be the
// record type the builder takes, so a new window needs its record, its builder and a line here.
void RegisterWorkbenchDialogs(DialogFactory& f) {
    f.add(DLG_SAVE, TypedDialog<SAVESTRUCT>(DLG_SAVE, saveDialog));
    f.add(DLG_PREFERENCES, TypedDialog<PREFERENCES>(DLG_PREFERENCES, preferencesDialog));
    f.add(1250, TypedDialog<MutinfFields>(1250, mutinfDialog));
    f.add(1255, TypedDialog<SvdFields>(1255, svdDialog));
    f.add(1214, TypedDialog<InitEmbDialog>(1214, fillInitDialog));
    f.add(DLG_EMBEDDING, TypedDialog<MAIN_EMB_PARAMETERS>(DLG_EMBEDDING, embeddingDialog));
    f.add(3900, TypedDialog<RankDialog>(3900, rankDialog));
    f.add(2300, TypedDialog<RecurSettings>(2300, recurSettingsDialog));
    f.add(DLG_DEQ, TypedDialog<DEQDIALOG>(DLG_DEQ, equationDialog));
    f.add(DLG_START, TypedDialog<STARTDIALOG>(DLG_START, startValuesDialog));
    f.add(DLG_SAMPLETIME, TypedDialog<SAMPLETIMEDIALOG>(DLG_SAMPLETIME, sampleTimeDialog));
    f.add(DLG_DGL, TypedDialog<DGLDIALOG>(DLG_DGL, flowProgressDialog));
    f.add(DLG_STATISTICS, TypedDialog<STATDIALOG>(DLG_STATISTICS, statisticsDialog));
    f.add(DLG_ABOUT, informationDialog(DLG_ABOUT, false));
    // The one information window with a Cancel button, as it asks for a confirmation; the other
    // two merely inform.
    f.add(DLG_NEW_CONFIRM, informationDialog(DLG_NEW_CONFIRM, true));
    f.add(DLG_PRODUCT, informationDialog(DLG_PRODUCT, false));
    f.add(DLG_CHARACTERISTIC,
          TypedDialog<CHARACTERISTICDIALOG>(DLG_CHARACTERISTIC, characteristicDialog));
    // Adds the estimator windows to the same factory, so their ids must differ from those
    // registered above.
    RegisterEstimatorDialogs(f);
}

}  // namespace kov

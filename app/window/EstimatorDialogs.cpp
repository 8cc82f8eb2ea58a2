// The parameter windows of the reference estimators: one form built from a table of fields per
// parameter record. The fields are plain entries; the core's rules (CheckMaxLyapParams ...)
// judge the values on OK, so a text that is no number is written as a value they refuse.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cmath>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "DialogFactory.h"
#include "EstimatorJobs.h"

namespace kov {

namespace {

// Text that toInt() cannot read is stored as INT_MIN, far below the -1 and 0 that some labels give
// a meaning of their own, so a typing error cannot pass for one of those choices.
constexpr int kRefusedInt = std::numeric_limits<int>::min();
// Ordered comparisons with NaN are false, so a rule on a real field has to be written to fail on
// it: neither NaN < 0 nor NaN >= 0 holds.
constexpr double kRefusedDouble = std::numeric_limits<double>::quiet_NaN();

// One entry of a parameter window: an integer or a real member of the record, or a choice
// between two labels (written as the index).
template <class P>
struct Field {
    // Becomes the objectName of the entry, which context help reads back as the item number, so it
    // has to be unique within its dialog.
    int id;
    const char* group;  // the group box it sits in
    const char* label;
    // The alternative held decides both how the value is shown and how the text is parsed; a table
    // entry sets it just by naming an int or a double member.
    std::variant<int P::*, double P::*> member;
};

template <class P>
QString shownValue(const P& params, const Field<P>& f) {
    // get_if returns a pointer to the stored member pointer, so params.**i first takes the member
    // pointer out and then applies it to the record.
    if (const auto* i = std::get_if<int P::*>(&f.member)) {
        return QString::number(params.**i);
    }
    // Eight significant digits without trailing zeros: 0.05 is shown as 0.05 and 1/3 as
    // 0.33333333.
    return QString::number(params.*std::get<double P::*>(f.member), 'g', 8);
}

// The counterpart of shownValue(). The member is overwritten in every case, so unreadable text
// does not leave the earlier value in place: in an integer field " 7 " gives 7, while "7.5" and an
// empty entry give kRefusedInt.
template <class P>
void writeValue(P& params, const Field<P>& f, const QString& text) {
    bool ok = false;
    if (const auto* i = std::get_if<int P::*>(&f.member)) {
        const int v = text.trimmed().toInt(&ok);
        params.** i = ok ? v : kRefusedInt;
        return;
    }
    const double v = text.trimmed().toDouble(&ok);
    params.*std::get<double P::*>(f.member) = ok && std::isfinite(v) ? v : kRefusedDouble;
}

// The group box `title` of the form, made on first use.
QFormLayout* groupForm(QBoxLayout* body, std::vector<std::pair<QString, QFormLayout*>>& groups,
                       const QString& title) {
    // Groups stay in the order of their first use, which the extra steps below rely on when they
    // pick a form by position.
    for (const auto& [name, form] : groups) {
        if (name == title) {
            return form;
        }
    }
    // The box has no parent yet; adding it to the dialog's layout hands it to the dialog, which
    // then owns it.
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    body->addWidget(box);
    groups.emplace_back(title, form);
    return form;
}

// The form of `fields` on `params`; `extra` adds controls that are not numbers and returns
// their collect step.
template <class P, class Extra>
std::unique_ptr<KovDialog> fieldDialog(QWidget* parent, int dialogId, const char* title, P& params,
                                       const std::vector<Field<P>>& fields, Extra extra) {
    auto dialog = std::make_unique<KovDialog>(dialogId, title, parent);
    std::vector<std::pair<QString, QFormLayout*>> groups;
    std::vector<QLineEdit*> edits;
    for (const Field<P>& f : fields) {
        auto* edit = new QLineEdit(shownValue(params, f));
        edit->setObjectName(IdName(f.id));
        groupForm(dialog->body(), groups, f.group)->addRow(f.label, edit);
        edits.push_back(edit);
    }
    // Runs after the loop because it looks up forms that the loop has made. The groups vector is a
    // local, so the returned collect step may keep pointers to controls but no reference to
    // groups.
    std::function<void()> collectExtra = extra(*dialog, groups);
    dialog->addButtons({{1, "OK"}, {2, "Cancel"}});
    // edits and fields are copied, since both vectors may end before OK is pressed; the line edits
    // themselves belong to the dialog. params is held by reference, so the record has to stay in
    // place for as long as the dialog can collect. Index i pairs each entry with its field.
    dialog->setCollect([edits, fields, &params, collectExtra] {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            writeValue(params, fields[i], edits[i]->text());
        }
        // Empty for noExtra, and calling an empty std::function would throw.
        if (collectExtra) {
            collectExtra();
        }
    });
    return dialog;
}

// For forms made of table fields only. The auto& parameter accepts the groups vector without
// naming its type.
auto noExtra = [](KovDialog&, auto&) { return std::function<void()>{}; };

// groupForm() compares titles by their text, so entries that share one of these land in the same
// box.
constexpr const char* kEmbedding = "Embedding";
constexpr const char* kMethod = "Method";

// The Shell parameter is unused but keeps the signature that TypedDialog calls; the same holds for
// the builders below.
std::unique_ptr<KovDialog> maxLyapDialog(QWidget* parent, MaxLyapParams& p, Shell&) {
    using F = Field<MaxLyapParams>;
    // Special values named in the labels are stored as typed, not worked out here. With m = 3 and
    // a delay of 5, the label's formula for -1 gives (3-1)*5+1 = 11, yet the record receives -1.
    const std::vector<F> fields = {
        {5101, kEmbedding, "Column (from 0):", &MaxLyapParams::column},
        {5102, kEmbedding, "Delay \u03c4 (samples):", &MaxLyapParams::delay},
        {5103, kEmbedding, "Dimension m:", &MaxLyapParams::dim},
        {5104, kMethod, "Theiler window (-1: (m-1)\u03c4+1):", &MaxLyapParams::theiler},
        {5105, kMethod, "Steps K (-1: 1000):", &MaxLyapParams::steps},
        {5106, kMethod, "Neighbourhood radius (0: nearest):", &MaxLyapParams::kantzRadius},
        {5107, kMethod, "Straightness tolerance (nats):", &MaxLyapParams::tolerance},
    };
    return fieldDialog(parent, DLG_MAXLYAP, "Largest Lyapunov Exponent", p, fields, noExtra);
}

std::unique_ptr<KovDialog> corrSumDialog(QWidget* parent, CorrSumParams& p, Shell&) {
    using F = Field<CorrSumParams>;
    const std::vector<F> fields = {
        {5121, kEmbedding, "Column (from 0):", &CorrSumParams::column},
        {5122, kEmbedding, "Delay \u03c4 (samples):", &CorrSumParams::delay},
        {5123, kEmbedding, "Highest dimension m_max:", &CorrSumParams::dimMax},
        {5124, kMethod, "Theiler window (-1: (m_max-1)\u03c4+1):", &CorrSumParams::theiler},
        {5125, "Plateau", "Agreement of the slopes (share):", &CorrSumParams::agreement},
        {5126, "Plateau", "Flatness of the slopes (share):", &CorrSumParams::flatness},
    };
    return fieldDialog(parent, DLG_CORRSUM, "Correlation Sums", p, fields, noExtra);
}

std::unique_ptr<KovDialog> mutualHistDialog(QWidget* parent, MutualHistParams& p, Shell&) {
    using F = Field<MutualHistParams>;
    const std::vector<F> fields = {
        {5141, "Series", "Column (from 0):", &MutualHistParams::column},
        {5142, kMethod, "Largest delay (samples):", &MutualHistParams::maxDelay},
        {5143, kMethod, "Bins per axis:", &MutualHistParams::bins},
    };
    return fieldDialog(parent, DLG_MUTUALHIST, "Mutual Information (Histogram)", p, fields,
                       noExtra);
}

std::unique_ptr<KovDialog> fnnDialog(QWidget* parent, FnnParams& p, Shell&) {
    using F = Field<FnnParams>;
    const std::vector<F> fields = {
        {5161, kEmbedding, "Column (from 0):", &FnnParams::column},
        {5162, kEmbedding, "Delay \u03c4 (samples):", &FnnParams::delay},
        {5163, kEmbedding, "Highest dimension m_max:", &FnnParams::dimMax},
        {5164, kMethod, "Theiler window:", &FnnParams::theiler},
        {5165, kMethod, "Distance-growth tolerance:", &FnnParams::rtol},
        {5166, kMethod, "Attractor-size tolerance:", &FnnParams::atol},
    };
    return fieldDialog(parent, DLG_FNN, "False Nearest Neighbours", p, fields, noExtra);
}

// The table covers the plain numbers. The method, the seed and the file name do not fit Field, so
// the extra step builds them under the ids 5182, 5184 and 5185.
std::unique_ptr<KovDialog> surrogateDialog(QWidget* parent, SurrogateParams& p, Shell&) {
    using F = Field<SurrogateParams>;
    const std::vector<F> fields = {
        {5181, "Series", "Column (from 0):", &SurrogateParams::column},
        {5183, "Rank test", "Surrogates (0: no test; 19, 39):", &SurrogateParams::count},
    };
    auto extra = [&p](KovDialog&, std::vector<std::pair<QString, QFormLayout*>>& groups) {
        // The first box is Series because the table starts with entry 5181; an entry of another
        // group placed before it would move these controls there.
        QFormLayout* series = groups.front().second;
        auto* method = new QComboBox;
        method->setObjectName(IdName(5182));
        method->addItems({"Phase randomised", "Amplitude adjusted (iAAFT)"});
        method->setCurrentIndex(p.method == SurrogateMethod::Phase ? 0 : 1);
        series->addRow("Method:", method);
        auto* seed = new QLineEdit(QString::number(p.seed));
        seed->setObjectName(IdName(5184));
        // Nineteen digits keep typed text in range: 9999999999999999999 is below the 64-bit
        // unsigned limit of 18446744073709551615, which a twenty-digit number could exceed.
        seed->setValidator(
            new QRegularExpressionValidator(QRegularExpression("[0-9]{1,19}"), seed));
        series->addRow("Seed:", seed);
        auto* file = new QLineEdit(QString::fromStdString(p.file));
        file->setObjectName(IdName(5185));
        file->setPlaceholderText("none");
        series->addRow("Write to file:", file);
        return std::function<void()>([&p, method, seed, file] {
            p.method =
                method->currentIndex() == 0 ? SurrogateMethod::Phase : SurrogateMethod::Iaaft;
            // Only digits can be typed; an emptied field keeps the seed.
            bool ok = false;
            const qulonglong s = seed->text().trimmed().toULongLong(&ok);
            if (ok) {
                p.seed = s;
            }
            // Unlike the seed, an emptied file entry is written through and clears the name.
            p.file = file->text().trimmed().toStdString();
        });
    };
    return fieldDialog(parent, DLG_SURROGATE, "Surrogate Data", p, fields, extra);
}

std::unique_ptr<KovDialog> rqaDialog(QWidget* parent, RqaRunParams& p, Shell&) {
    using F = Field<RqaRunParams>;
    constexpr const char* kRecurrence = "Recurrences";
    constexpr const char* kLines = "Lines";
    constexpr const char* kWindows = "Windows over time";
    const std::vector<F> fields = {
        {5201, kEmbedding, "Column (from 0):", &RqaRunParams::column},
        {5202, kEmbedding, "Delay \u03c4 (samples):", &RqaRunParams::delay},
        {5203, kEmbedding, "Dimension m:", &RqaRunParams::dim},
        {5205, kRecurrence, "Value:", &RqaRunParams::radius},
        {5207, kLines, "Theiler window (1: main diagonal):", &RqaRunParams::theiler},
        {5208, kLines, "Least diagonal line l_min:", &RqaRunParams::lmin},
        {5209, kLines, "Least vertical line v_min:", &RqaRunParams::vmin},
        {5210, kWindows, "Window (vectors, 0: none):", &RqaRunParams::window},
        {5211, kWindows, "Step (vectors):", &RqaRunParams::step},
    };
    auto extra = [&p](KovDialog&, std::vector<std::pair<QString, QFormLayout*>>& groups) {
        // Position 1 is the Recurrences box, since the table names Embedding first and entry 5205
        // opens the second group. Reordering the table means changing this index.
        QFormLayout* recurrence = groups[1].second;
        auto* mode = new QComboBox;
        mode->setObjectName(IdName(5204));
        mode->addItems({"Radius (data units)", "Recurrence rate (share)",
                        "Fraction of the largest distance"});
        // The enumerator's value serves as the list index here and is cast back on OK, so the
        // three labels must stay in the order of RqaRadius, counted from 0.
        mode->setCurrentIndex(static_cast<int>(p.radiusMode));
        // Inserted above the "Value:" row that the table has already made, because the choice
        // decides how that number is read; the norm is appended below it.
        recurrence->insertRow(0, "Threshold by:", mode);
        auto* norm = new QComboBox;
        norm->setObjectName(IdName(5206));
        norm->addItems({"Maximum", "Euclidean"});
        norm->setCurrentIndex(p.norm == Norm::Maximum ? 0 : 1);
        recurrence->addRow("Norm:", norm);
        return std::function<void()>([&p, mode, norm] {
            p.radiusMode = static_cast<RqaRadius>(mode->currentIndex());
            p.norm = norm->currentIndex() == 0 ? Norm::Maximum : Norm::Euclidean;
        });
    };
    return fieldDialog(parent, DLG_RQA, "Recurrence Quantification", p, fields, extra);
}

}  // namespace

// Each id is given twice: as the key to register under and for the message TypedDialog prints when
// the record has another type. The template argument must be the exact type the caller puts into
// the std::any, as any_cast does no conversion.
void RegisterEstimatorDialogs(DialogFactory& f) {
    f.add(DLG_MAXLYAP, TypedDialog<MaxLyapParams>(DLG_MAXLYAP, maxLyapDialog));
    f.add(DLG_CORRSUM, TypedDialog<CorrSumParams>(DLG_CORRSUM, corrSumDialog));
    f.add(DLG_MUTUALHIST, TypedDialog<MutualHistParams>(DLG_MUTUALHIST, mutualHistDialog));
    f.add(DLG_FNN, TypedDialog<FnnParams>(DLG_FNN, fnnDialog));
    f.add(DLG_SURROGATE, TypedDialog<SurrogateParams>(DLG_SURROGATE, surrogateDialog));
    f.add(DLG_RQA, TypedDialog<RqaRunParams>(DLG_RQA, rqaDialog));
}

}  // namespace kov

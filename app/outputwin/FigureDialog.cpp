/*
 * Exports the current plot as a PDF, SVG or PNG figure of a chosen physical size, with a dialog
 * that previews it. The drawing is laid out in points whatever the device, so preview and file
 * differ only in scale. The dialog edits a working copy, m_f: read() takes the boxes into it,
 * display() shows it in the boxes and refresh() redraws the preview. The caller's record changes
 * only after accept() has checked and written the figure.
 */
#include "FigureDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "FigureExportDialog.h"
#include "plot.h"

namespace kov {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr QSize kPreviewBox(320, 240);

// A width of 127 mm is 5 inches and so 360 points.
QSizeF pointsOf(const FIGURESIZE& s) {
    return {s.widthMm * kPointsPerMm, s.heightMm * kPointsPerMm};
}

// scale is the number of device units per point. The callback gets the size and the font in points
// and needn't know the device. The fill comes after the scaling so that it covers the whole
// figure.
void paintOnWhite(QPainter& p, const QSizeF& units, double scale, double fontPt,
                  const FigurePaint& paint) {
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.fillRect(QRectF(QPointF(0, 0), units), Qt::white);
    paint(p, units, fontPt);
}

QDoubleSpinBox* numberBox(int id, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::number(id));
    // valueChanged then comes when an entry is finished, not at each key, so the handlers don't
    // rewrite a box while a number is being typed.
    box->setKeyboardTracking(false);
    return box;
}

}  // namespace

bool WriteFigure(const FIGUREEXPORT& f, const FigurePaint& paint) {
    const FIGURESIZE s = FigureSizeOf(f);
    const QSizeF units = pointsOf(s);
    const QString file = QString::fromStdString(f.FileName);
    // Outlives the devices made in the cases below, so each case ends the painter before its
    // device is destroyed.
    QPainter p;
    switch (f.Format) {
        case FigureFormat::Pdf: {
            QPdfWriter writer(file);
            writer.setPageSize(QPageSize(QSizeF(s.widthMm, s.heightMm), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(1200);
            writer.setCreator(QStringLiteral("Kovalin"));
            if (!p.begin(&writer)) {
                return false;
            }
            // 1200 dots per inch over 72 points per inch makes about 16.67 dots a point.
            paintOnWhite(p, units, writer.resolution() / 72.0, f.FontPt, paint);
            return p.end();
        }
        case FigureFormat::Svg: {
            QSvgGenerator generator;
            generator.setFileName(file);
            // The size is rounded to whole points while the view box keeps the fraction: 100 mm
            // gives a size of 283 and a view box of 283.46.
            generator.setSize(units.toSize());
            generator.setViewBox(QRectF(QPointF(0, 0), units));
            generator.setResolution(72);  // one unit is a point
            generator.setTitle(QStringLiteral("Kovalin"));
            if (!p.begin(&generator)) {
                return false;
            }
            paintOnWhite(p, units, 1.0, f.FontPt, paint);
            return p.end();
        }
        case FigureFormat::Png: {
            QImage image(s.widthPx, s.heightPx, QImage::Format_ARGB32_Premultiplied);
            // An invalid size or a failed allocation gives a null image, which can't be painted
            // on.
            if (image.isNull()) {
                return false;
            }
            // PNG stores its resolution per metre: 300 dpi becomes 11811 dots. A reader can derive
            // the physical size from it.
            const int dotsPerMetre = static_cast<int>(std::lround(f.Dpi / 0.0254));
            image.setDotsPerMeterX(dotsPerMetre);
            image.setDotsPerMeterY(dotsPerMetre);
            image.fill(Qt::white);
            p.begin(&image);
            // The pixel count comes from FigureSizeOf(), the scale from the resolution: at 300 dpi
            // a point is about 4.17 pixels.
            paintOnWhite(p, units, f.Dpi / 72.0, f.FontPt, paint);
            p.end();
            return image.save(file, "PNG");
        }
    }
    return false;
}

// The callback keeps a reference, so records must outlive it.
FigurePaint CurrentFigurePainter(KOVRECORDS& records) {
    return [&records](QPainter& p, const QSizeF& units, double fontPt) {
        // As a print: the figure's size as the client, its drawing area at the top left, one
        // painter unit a point and the texts at the chosen size.
        PLOTDATA& pd = records.PlotData;
        // PaintWindow gets both pd and the records that contain it, so the figure's values have to
        // be set in place and undone afterwards.
        const PLOTDATA saved = pd;
        pd.cxClient = static_cast<short>(std::lround(units.width()));
        // The strip is added to the height and also given as the y offset, which leaves the
        // drawing area the figure's full height.
        pd.cyClient = static_cast<short>(std::lround(units.height()) + kStatusStrip);
        pd.Pagexoffset = 0;
        pd.Pageyoffset = kStatusStrip;
        pd.Output = 1;
        pd.UnitsPerPt = 1.0;
        pd.TextPt = fontPt;
        PaintWindow(p, records.PaintFlag, pd, records);
        // Only the fields changed above go back. Whatever else PaintWindow writes into pd stays.
        pd.UnitsPerPt = saved.UnitsPerPt;
        pd.TextPt = saved.TextPt;
        pd.cxClient = saved.cxClient;
        pd.cyClient = saved.cyClient;
        pd.Pagexoffset = saved.Pagexoffset;
        pd.Pageyoffset = saved.Pageyoffset;
        pd.Output = saved.Output;
    };
}

// m_record refers to the caller's record, which must outlive the dialog, while m_f is a copy, so
// Cancel has nothing to undo. The boxes are filled before the signals are connected.
FigureDialog::FigureDialog(FIGUREEXPORT& record, FigurePaint paint, QWidget* parent)
    : QDialog(parent), m_record(record), m_f(record), m_paint(std::move(paint)) {
    setObjectName(QString::number(DLG_EXPORT_FIGURE));
    setWindowTitle(tr("Export Figure"));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("1811"));
    m_format->addItems({tr("PDF (vector)"), tr("SVG (vector)"), tr("PNG (bitmap)")});
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("1812"));
    m_unit->addItems({tr("mm"), tr("inches"), tr("pixels")});
    m_width = numberBox(1813, this);
    m_height = numberBox(1814, this);
    m_dpi = numberBox(1815, this);
    m_dpi->setRange(kFigureMinDpi, kFigureMaxDpi);
    m_dpi->setDecimals(0);
    m_dpi->setSuffix(tr(" dpi"));
    m_font = numberBox(1816, this);
    m_font->setRange(kFigureMinPt, kFigureMaxPt);
    m_font->setDecimals(1);
    m_font->setSingleStep(0.5);
    m_font->setSuffix(tr(" pt"));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("1817"));
    m_file->setMinimumWidth(m_file->fontMetrics().averageCharWidth() * 36);
    auto* browse = new QPushButton(tr("Browse..."), this);
    browse->setObjectName(QStringLiteral("1818"));
    m_pixels = new QLabel(this);
    m_pixels->setObjectName(QStringLiteral("1819"));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("1820"));
    m_preview->setFixedSize(kPreviewBox + QSize(2, 2));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameStyle(QFrame::Box | QFrame::Sunken);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto* size = new QHBoxLayout;
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("\u00d7"), this));
    size->addWidget(m_height);
    size->addWidget(m_unit);
    auto* form = new QFormLayout;
    form->addRow(tr("Format:"), m_format);
    form->addRow(tr("Size:"), size);
    form->addRow(tr("Resolution:"), m_dpi);
    form->addRow(QString(), m_pixels);
    form->addRow(tr("Text size:"), m_font);
    form->addRow(tr("File:"), fileRow);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(m_preview);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Export"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FigureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    display(m_f);
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Saves entries in the other boxes first, since display() rewrites them all from m_f. The
        // file name's suffix then follows the new format.
        read();
        m_f.Format = static_cast<FigureFormat>(index);
        m_f.FileName = WithFigureSuffix(m_f.FileName, m_f.Format);
        display(m_f);
    });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this](int index) {
        // read() doesn't touch m_f.Unit, so width and height are taken while m_f still names the
        // unit they were entered in. Only then are they converted.
        read();
        ChangeFigureUnit(m_f, static_cast<FigureUnit>(index));
        display(m_f);
    });
    connect(m_dpi, &QDoubleSpinBox::valueChanged, this, [this](double dpi) {
        read();
        ChangeFigureDpi(m_f, dpi);
        display(m_f);
    });
    // These values change no other box, so a new preview is enough and display() isn't needed.
    for (QDoubleSpinBox* box : {m_width, m_height, m_font}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            read();
            refresh();
        });
    }
    // The link also works the other way: a file name typed by hand can select the format.
    connect(m_file, &QLineEdit::editingFinished, this, [this] {
        read();
        m_f.Format = FigureFormatOf(m_f.FileName, m_f.Format);
        display(m_f);
    });
    connect(browse, &QPushButton::clicked, this, &FigureDialog::browse);
}

void FigureDialog::display(const FIGUREEXPORT& f) {
    if (m_showing) {
        return;
    }
    // Setting a box fires its handler. While this flag is up, read() and a nested display() return
    // at once, so half-filled boxes can't overwrite m_f.
    m_showing = true;
    m_format->setCurrentIndex(static_cast<int>(f.Format));
    m_unit->setCurrentIndex(static_cast<int>(f.Unit));
    // The limits of 10 ... 1000 mm in the unit shown; inches to hundredths.
    const int decimals = f.Unit == FigureUnit::Inch ? 2 : f.Unit == FigureUnit::Mm ? 1 : 0;
    for (QDoubleSpinBox* box : {m_width, m_height}) {
        // Decimals and range come before the values, because a spin box rounds and clamps what it
        // is given. Under the previous unit's limits a valid number could be cut.
        box->setDecimals(decimals);
        box->setRange(FigureFromMm(kFigureMinMm, f.Unit, f.Dpi),
                      FigureFromMm(kFigureMaxMm, f.Unit, f.Dpi));
        box->setSingleStep(f.Unit == FigureUnit::Inch ? 0.1 : f.Unit == FigureUnit::Mm ? 1 : 10);
    }
    m_width->setValue(f.Width);
    m_height->setValue(f.Height);
    m_dpi->setValue(f.Dpi);
    m_font->setValue(f.FontPt);
    m_file->setText(QString::fromStdString(f.FileName));
    m_showing = false;
    // Takes back what the boxes made of the values: a width of 3.5039 inches is shown, and from
    // now on kept, as 3.50.
    read();
    refresh();
}

// Format and unit are left out, as their own handlers set them.
void FigureDialog::read() {
    if (m_showing) {
        return;
    }
    m_f.Width = m_width->value();
    m_f.Height = m_height->value();
    m_f.Dpi = m_dpi->value();
    m_f.FontPt = m_font->value();
    m_f.FileName = m_file->text().toStdString();
}

void FigureDialog::refresh() {
    const FIGURESIZE s = FigureSizeOf(m_f);
    m_pixels->setText(tr("%1 \u00d7 %2 mm, %3 \u00d7 %4 pixels")
                          .arg(s.widthMm, 0, 'f', 1)
                          .arg(s.heightMm, 0, 'f', 1)
                          .arg(s.widthPx)
                          .arg(s.heightPx));
    // Without a painter or a positive size the text above is still updated, but the preview keeps
    // its last picture, and the division below is avoided.
    if (!m_paint || s.widthMm <= 0 || s.heightMm <= 0) {
        return;
    }
    // The figure at its proportions, scaled to fit the preview box.
    const QSizeF units = pointsOf(s);
    // The tighter side decides. A figure of 160 by 90 mm is about 453.5 by 255.1 points, the
    // ratios are 0.706 and 0.941, and 0.706 gives 320 by 180.
    const double scale =
        std::min(kPreviewBox.width() / units.width(), kPreviewBox.height() / units.height());
    const qreal dpr = devicePixelRatioF();
    // Holds device pixels: at a ratio of 2 the figure above takes 640 by 360. At least one pixel
    // each way keeps the image from being empty.
    QImage image((units * scale * dpr).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that it works in logical pixels and scale needs no factor
    // for the ratio.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    paintOnWhite(p, units, scale, m_f.FontPt, m_paint);
    p.end();
    m_preview->setPixmap(QPixmap::fromImage(image));
}

void FigureDialog::browse() {
    // Lets the file dialog start from the name now in the box.
    read();
    const QString name = QFileDialog::getSaveFileName(this, tr("Export Figure"),
                                                      QString::fromStdString(m_f.FileName),
                                                      tr("PDF (*.pdf);;SVG (*.svg);;PNG (*.png)"));
    // An empty name means the file dialog was cancelled, and m_f keeps its file and format.
    if (name.isEmpty()) {
        return;
    }
    m_f.FileName = name.toStdString();
    // The format is taken from the chosen name first, so that the suffix set next agrees with it.
    m_f.Format = FigureFormatOf(m_f.FileName, m_f.Format);
    m_f.FileName = WithFigureSuffix(m_f.FileName, m_f.Format);
    display(m_f);
}

void FigureDialog::accept() {
    read();
    // A failed check or write shows a message and returns with the dialog still open, so the
    // entries can be corrected.
    if (const std::string problem = CheckFigure(m_f); !problem.empty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(problem));
        return;
    }
    if (!WriteFigure(m_f, m_paint)) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Can't write %1").arg(QString::fromStdString(m_f.FileName)));
        return;
    }
    // Reached only once the file is written, so the caller's record holds the settings of the last
    // successful export.
    m_record = m_f;
    QDialog::accept();
}

}  // namespace kov

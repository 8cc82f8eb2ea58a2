/*
 * Draws a single text in the widget's font, with a side margin of two pixels that sizeHint and
 * paintEvent must agree on.
 */
#include "FlatText.h"

#include <QPainter>

FlatText::FlatText(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FlatText::setText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        // The wanted width depends on the text, so the layout is told before the repaint; a new
        // colour needs only the repaint.
        updateGeometry();
        update();
    }
}

QColor FlatText::textColor() const {
    return m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
}

void FlatText::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

QSize FlatText::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 4, metrics.height() + 2};
}

QSize FlatText::minimumSizeHint() const {
    // One digit wide, so a layout may make the widget narrower than its text.
    return {QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) + 4, sizeHint().height()};
}

void FlatText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor());
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

#pragma once

#include <QColor>
#include <QWidget>

// A frameless static text drawn in a colour of its own choosing (the palette's text colour until
// one is set), left-aligned and vertically centred.
class FlatText : public QWidget {
    Q_OBJECT
public:
    explicit FlatText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The colour of the text; an invalid colour returns to the palette's.
    QColor textColor() const;
    void setTextColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

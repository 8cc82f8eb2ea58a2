#pragma once

#include <QWidget>

namespace vtx {

class Monitor;

// One of the five child panels of the main client, drawing its part of the monitor: the signal
// with its marks, the RR history, the 3D view, or (the two prediction-error panels) nothing but
// its background.
class MonitorPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Signal, Stat, Blank, View };

    MonitorPanel(Kind kind, const Monitor& monitor, QWidget* parent);
    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSignal(QPainter& painter) const;
    void paintStat(QPainter& painter) const;
    void paintView(QPainter& painter) const;

    Kind m_kind;
    const Monitor& m_monitor;
};

}  // namespace vtx

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;
class QTimer;

namespace qx::ui {

// Shows the tips of a type (DicTips) one after another in the label, every
// 10 seconds unless the window asks for another pace.
class TipTicker : public QObject {
    Q_OBJECT
public:
    TipTicker(QLabel *label, const QString &tipsType, QObject *parent = nullptr);
    // Reads the tips again and shows the first.
    void start();
    void next();
    void setInterval(int ms);
    int interval() const;
    QStringList tips() const { return m_tips; }
    QString tipsType() const { return m_type; }

private:
    QLabel *m_label;
    QString m_type;
    QStringList m_tips;
    int m_index = -1;
    QTimer *m_timer;
};

} // namespace qx::ui

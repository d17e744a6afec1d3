/*
 * Cycles a label through the tips of one type on a timer. start() rereads the list and shows the
 * first tip, and each timeout calls next(), which wraps the index back to the start.
 */
#include "TipTicker.h"
#include "MessageBox.h"

#include "core/Config.h"

#include <QLabel>
#include <QTimer>

namespace qx::ui {

TipTicker::TipTicker(QLabel *label, const QString &tipsType, QObject *parent)
    : QObject(parent), m_label(label), m_type(tipsType), m_timer(new QTimer(this))
{
    m_timer->setInterval(10000);
    connect(m_timer, &QTimer::timeout, this, &TipTicker::next);
}

void TipTicker::start()
{
    m_tips.clear();
    // A failing read is reported by Guard without a parent widget and leaves the list empty.
    Guard(nullptr, [this] { m_tips = GetTips(m_type); });
    m_index = -1;
    // Without tips of its own the line stays empty rather than showing stale text.
    if (m_tips.isEmpty()) {
        m_label->clear();
        m_timer->stop();
        return;
    }
    next();
    m_timer->start();
}

void TipTicker::setInterval(int ms) { m_timer->setInterval(ms); }

int TipTicker::interval() const { return m_timer->interval(); }

void TipTicker::next()
{
    if (m_tips.isEmpty())
        return;
    // m_index starts at -1, so the first call shows tip 0. With three tips the sequence is 0, 1,
    // 2, 0.
    m_index = (m_index + 1) % m_tips.size();
    m_label->setText(m_tips.at(m_index));
}

} // namespace qx::ui

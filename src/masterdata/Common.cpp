#include "Common.h"

#include "core/Authority.h"
#include "core/Config.h"
#include "shell/MainFrm.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace qx::masterdata {

QString CountText(int n) { return QStringLiteral("记录总数：%1 条").arg(n); }

TipTicker::TipTicker(QLabel *label, const QString &tipsType, QObject *parent)
    : QObject(parent), m_label(label), m_type(tipsType), m_timer(new QTimer(this))
{
    m_timer->setInterval(10000);
    connect(m_timer, &QTimer::timeout, this, &TipTicker::next);
}

void TipTicker::start()
{
    m_tips.clear();
    ui::Guard(nullptr, [this] { m_tips = GetTips(m_type); });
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

void TipTicker::next()
{
    if (m_tips.isEmpty())
        return;
    m_index = (m_index + 1) % m_tips.size();
    m_label->setText(m_tips.at(m_index));
}

void CloseModule(QWidget *module)
{
    for (QWidget *w = module; w; w = w->parentWidget()) {
        if (auto *main = qobject_cast<shell::TfrmMain *>(w)) {
            if (QTabWidget *pgc = main->pgcMain())
                for (int i = 0; i < pgc->count(); ++i)
                    if (pgc->widget(i)->isAncestorOf(module)) {
                        main->closeTab(i);
                        return;
                    }
            break;
        }
    }
    module->close();
}

QString QtFilter(const QString &windowsFilter)
{
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i);
    return out.join(QStringLiteral(";;"));
}

QVariant NumberOrZero(const QVariant &v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return 0.0;
    return v;
}

} // namespace qx::masterdata

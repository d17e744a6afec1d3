#pragma once
// Small helpers of the master-data tests: recorded message boxes, buttons
// by name, rows counted in the database.
#include "core/Database.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace mdtest {

// Records every message box; questions get `answer`.
struct Messages {
    QStringList texts;
    QStringList titles;
    QList<qx::ui::BoxIcon> icons;
    bool answer = true;
    Messages()
    {
        qx::ui::SetMessageHook([this](const qx::ui::MessageRecord &r) {
            texts << r.text;
            titles << r.title;
            icons << r.icon;
            return answer;
        });
    }
    ~Messages() { qx::ui::SetMessageHook(nullptr); }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
    void clear()
    {
        texts.clear();
        titles.clear();
        icons.clear();
    }
};

inline void click(QWidget *w, const char *name)
{
    auto *b = w->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

inline bool enabled(QWidget *w, const char *name)
{
    auto *b = w->findChild<QWidget *>(QLatin1String(name));
    return b && b->isEnabled();
}

inline int count(const QString &sql, const QVariantList &params = {}) { return qx::QueryValue(sql, params).toInt(); }

// Operator with every authority (the delivered administrator).
void loginAdmin();
// Operator without any authority.
void loginNobody();

} // namespace mdtest

#include "core/Session.h"
#include "widgets/MessageBox.h"

namespace mdtest {
inline void loginAdmin()
{
    qx::session().CurrentOperatorCode = QStringLiteral("0001");
    qx::session().CurrentOperatorName = QStringLiteral("Admin");
    qx::session().CurrentRoleCode = QStringLiteral("R001");
    qx::ui::InstallAuthorityMessages();
}
inline void loginNobody()
{
    qx::session().CurrentOperatorCode = QStringLiteral("9999");
    qx::session().CurrentOperatorName = QStringLiteral("路人");
    qx::session().CurrentRoleCode = QStringLiteral("R999");
    qx::ui::InstallAuthorityMessages();
}
} // namespace mdtest

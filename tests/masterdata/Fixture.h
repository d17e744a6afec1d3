#pragma once
// Small helpers of the master-data tests: recorded message boxes, buttons
// by name, rows counted in the database.
#include "core/Database.h"
#include "support/TestBackends.h"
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

// The database refuses one operation on rows whose column holds (for an
// insert: will hold) a value,
// so a write can be made to fail where a test wants it; `allow` lifts it.
inline QString refusalName(const QString &table, const QString &op) { return QStringLiteral("qx_refuse_%1_%2").arg(table.toLower(), op); }
inline void refuse(const QString &table, const QString &op, const QString &column, const QString &value)
{
    const QString name = refusalName(table, op);
    const QString row = op == QLatin1String("insert") ? QStringLiteral("new") : QStringLiteral("old");
    if (qxtest::isPostgres()) {
        qx::Query(QStringLiteral("create function %1() returns trigger as $$ begin if %2.%3 = '%4' then raise exception 'refused by test'; "
                                 "end if; return %5; end $$ language plpgsql").arg(name, row, column, value, op == QLatin1String("delete") ? QStringLiteral("old") : QStringLiteral("new")));
        qx::Query(QStringLiteral("create trigger %1 before %2 on %3 for each row execute function %1()").arg(name, op, table));
    } else {
        qx::Query(QStringLiteral("create trigger %1 before %2 on %3 when %4.%5 = '%6' begin select raise(abort, 'refused by test'); end")
                      .arg(name, op, table, row, column, value));
    }
}
inline void allow(const QString &table, const QString &op)
{
    const QString name = refusalName(table, op);
    if (qxtest::isPostgres()) {
        qx::Query(QStringLiteral("drop trigger %1 on %2").arg(name, table));
        qx::Query(QStringLiteral("drop function %1()").arg(name));
    } else {
        qx::Query(QStringLiteral("drop trigger %1").arg(name));
    }
}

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

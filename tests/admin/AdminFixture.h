#pragma once
// Helpers of the administration tests: a scratch account set per test with
// the delivered operator Admin logged in, boxes recorded, dialogs answered.
#include "../masterdata/Fixture.h"

#include "core/Database.h"
#include "core/Session.h"
#include "widgets/DialogHooks.h"

#include <QLineEdit>
#include <memory>

namespace atest {

using mdtest::click;
using mdtest::count;
using mdtest::enabled;

inline const QString kNoRight = QStringLiteral("您没有该操作权限，请联系管理员！");

inline void setText(QWidget *w, const char *name, const QString &text)
{
    auto *e = w->findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY2(e, name);
    e->setText(text);
}

// Grants (2) or withholds (1) one code for a user, replacing what was saved.
inline void setRight(const QString &user, const QString &code, int state)
{
    qx::Query(QStringLiteral("delete from DicAuthoritys where UserCode = ? and AuthorityCode = ?"), {user, code});
    qx::InsertRow(QStringLiteral("DicAuthoritys"), {{"UserCode", user}, {"AuthorityID", code}, {"Authoritied", state},
                                                    {"AuthorityCode", code}, {"AuthorityName", code}});
}

inline void addOperator(const QString &code, const QString &name, const QString &type, const QString &role = QString(),
                        const QString &password = QString(), bool enabled = true)
{
    qx::InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", type},
                                                  {"OperatorRole", role}, {"OperatorPassWord", password},
                                                  {"OperatorEnabled", enabled}});
}

// One scratch database per test, Admin logged in, no dialog ever modal.
struct Base {
    std::unique_ptr<qxtest::ScratchDb> db;
    std::unique_ptr<mdtest::Messages> msgs;
    void start()
    {
        db = std::make_unique<qxtest::ScratchDb>();
        msgs = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        qx::session().CurrentOperatorDept = QStringLiteral("总经理办公室");
        qx::ui::SetDialogRunner([](QDialog *) { return 0; });
    }
    void stop()
    {
        qx::ui::SetDialogRunner(nullptr);
        msgs.reset();
        db.reset();
    }
};

} // namespace atest

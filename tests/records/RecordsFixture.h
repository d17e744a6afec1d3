#pragma once
// The office and administration record tests: a small firm, operators in
// two departments, and helpers to drive windows by their widgets' names.
#include "../masterdata/Fixture.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "records/RecordsFrm.h"

namespace rtest {

using mdtest::click;
using mdtest::count;
using mdtest::enabled;

inline const QString kNoRight = QStringLiteral("您没有该操作权限，请联系管理员！");
inline const QString kAudited = QStringLiteral("单据已经被审核，不能进行编辑！");
inline const QString kNothingToDelete = QStringLiteral("没有可删除的数据！");
inline const QString kDeleteQuestion = QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？");

// The operator 路人 (销售部) holding exactly `codes`.
inline void actAs(const QStringList &codes)
{
    mdtest::loginNobody();
    qx::session().CurrentOperatorDept = QStringLiteral("销售部");
    qx::Query(QStringLiteral("delete from DicAuthoritys where UserCode = '9999'"));
    for (const QString &c : codes)
        qx::InsertRow(QStringLiteral("DicAuthoritys"), {{"UserCode", "9999"}, {"AuthorityID", c}, {"Authoritied", 2},
                                                        {"AuthorityCode", c}, {"AuthorityName", c}});
}

// Operators of two departments; 路人 and 张三 work in 销售部.
inline void seedOperators()
{
    for (auto [name, dept] : {std::pair{"路人", "销售部"}, {"张三", "销售部"}, {"王五", "财务部"}})
        qx::InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", QString(QStringLiteral("O") + QString::fromUtf8(name))},
                                                       {"OperatorName", QString::fromUtf8(name)}, {"OperatorType", "操作员"},
                                                       {"OperatorDept", QString::fromUtf8(dept)}, {"OperatorEnabled", true}});
}

inline const QDateTime kBusiness(QDate(2026, 12, 13), QTime(9, 0));

// Every test starts on a fresh database as Admin on the business date.
inline std::unique_ptr<qxtest::ScratchDb> freshDb()
{
    auto db = std::make_unique<qxtest::ScratchDb>();
    mdtest::loginAdmin();
    qx::session().CurrentOperatorDept = QStringLiteral("总经理办公室");
    qx::session().BusinessDate = kBusiness;
    seedOperators();
    return db;
}

// A window as it sits in the main window on a 1366×768 screen.
template <class T>
struct Window {
    T w;
    Window()
    {
        w.resize(1366, 640);
        w.show();
    }
    qx::DataSet *data() const { return w.data(); }
};

inline QString textOf(qx::DataSet *d, const QString &field) { return d->field(field).toString(); }

inline QString numberFor(const QString &table)
{
    qx::TvnRecNo rec;
    rec.BillDate = kBusiness;
    return qx::MakeBillNo(rec, table);
}

inline void noDates(qx::ui::SearchWindow *w)
{
    w->dateFrom()->setValue(QVariant());
    w->dateTo()->setValue(QVariant());
}

inline void setFilter(qx::ui::SearchWindow *w, const QString &field, const QString &text)
{
    QWidget *b = w->filterBox(field);
    if (auto *e = qobject_cast<QLineEdit *>(b))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(b))
        c->setEditText(text);
    else
        QFAIL(qPrintable(field));
}

inline QStringList column(qx::DataSet *d, const QString &field)
{
    QStringList got;
    if (!d->isOpen())
        return got;
    d->fetchAll();
    for (int r = 0; r < d->rowCount(); ++r)
        got << d->value(r, field).toString();
    return got;
}

} // namespace rtest

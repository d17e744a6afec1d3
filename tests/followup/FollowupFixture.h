/*
 * Seeds one firm's records and offers helpers that set an operator's authorities, show a register
 * at a fixed size and read or clear fields of search windows and records. seedFirm, setRight and
 * loginWith write through qx::Query and qx::InsertRow, so the test's database must be open before
 * they are called. loginWith first logs in as the nobody operator and then adds authority rows for
 * user 9999, so its grants apply to that login.
 */
#pragma once
// A small firm's data for the follow-up tests and helpers to drive the
// registers by the names of their widgets.
#include "../masterdata/Fixture.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Numbering.h"
#include "core/Session.h"
#include "followup/FollowupFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QLineEdit>
#include <QPushButton>

namespace ftest {

using mdtest::click;
using mdtest::count;
using mdtest::enabled;

// Exact message texts the tests compare with the last message shown.
inline const QString kNoRight = QStringLiteral("您没有该操作权限，请联系管理员！");
inline const QString kAudited = QStringLiteral("单据已经被审核，不能进行编辑！");
inline const QString kNothingToDelete = QStringLiteral("没有可删除的数据！");
inline const QString kDeleteQuestion = QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？");

// Grants (held) or withdraws an authority of an operator.
inline void setRight(const QString &code, bool held, const QString &user = QStringLiteral("0001"))
{
    // Deleting first means a repeated call replaces the operator's row for this code instead of
    // adding a second one.
    qx::Query(QStringLiteral("delete from DicAuthoritys where UserCode = ? and AuthorityCode = ?"), {user, code});
    // A withdrawn right is still stored as a row, with Authoritied 1 rather than 2; the code also
    // fills AuthorityID and AuthorityName.
    qx::InsertRow(QStringLiteral("DicAuthoritys"), {{"UserCode", user}, {"AuthorityID", code}, {"Authoritied", held ? 2 : 1},
                                                    {"AuthorityCode", code}, {"AuthorityName", code}});
}

// The operator 路人 (code 9999, 销售部) holding exactly these codes.
inline void loginWith(const QStringList &codes)
{
    mdtest::loginNobody();
    // Set after loginNobody, so the session's department is this value whatever that login put
    // there.
    qx::session().CurrentOperatorDept = QStringLiteral("销售部");
    // Only the listed codes are granted; any other rows for 9999 stay as they were.
    for (const QString &c : codes)
        setRight(c, true, QStringLiteral("9999"));
}

inline void seedFirm()
{
    using qx::InsertRow;
    // Only DicComp is cleared, so CompID 1 is its single row; the other tables are appended to,
    // and a second call on the same database inserts their rows again.
    qx::Query(QStringLiteral("delete from DicComp"));
    InsertRow(QStringLiteral("DicComp"), {{"CompID", 1}, {"CoCnName", "杭州启明电气有限公司"}, {"CoCnContact", "陈晓"},
                                           {"CoCnPhone", "13900001111"}, {"CoTel", "0571-8888 6666"},
                                           {"CoCnAddress", "杭州市滨江区江南大道 88 号"}, {"CoZip", "310051"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C001"}, {"ClientName", "华东机电设备有限公司"}, {"ClientFlag", "客户"},
                                           {"ClientSalesman", "Admin"}, {"ClientTel", "021-5555 0101"}, {"ClientContact", "王经理"},
                                           {"ClientContactMP", "13800002222"}, {"ClientAddress", "上海市浦东新区张江路 1 号"},
                                           {"ClientZip", "201203"}, {"ClientBank", "工商银行张江支行"}, {"ClientZh", "1001 2002 3003"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C002"}, {"ClientName", "华南电气工程公司"}, {"ClientFlag", "客户"},
                                           {"ClientSalesman", "张三"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "S001"}, {"ClientName", "宁波精工五金制造厂"}, {"ClientFlag", "供应商"},
                                           {"ClientBank", "宁波银行北仑支行"}, {"ClientZh", "6222 0000 1111"}});
    InsertRow(QStringLiteral("TPostalArea"), {{"PaProvince", "江苏省"}, {"PaCity", "苏州市"}, {"PaAreaCode", "0512"}, {"PaZip", "215000"}});
    InsertRow(QStringLiteral("TBankAccount"), {{"BaType", "基本户"}, {"BaBankAccount", "杭州启明电气有限公司"},
                                                {"BaBankName", "建设银行滨江支行"}, {"BaBankNo", "3305 0161 6200 0000 0001"}});
    // Operator codes are "O" plus the name, e.g. 张三 gives O张三.
    for (auto [name, dept] : {std::pair{"路人", "销售部"}, {"张三", "销售部"}, {"李四", "销售部"}, {"王五", "财务部"}})
        InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", QString(QStringLiteral("O") + QString::fromUtf8(name))},
                                                   {"OperatorName", QString::fromUtf8(name)}, {"OperatorType", "操作员"},
                                                   {"OperatorDept", QString::fromUtf8(dept)}, {"OperatorEnabled", true}});
}

// A register as it sits in the main window on a 1366×768 screen.
template <class T>
struct Window {
    T w;
    Window()
    {
        // Sized before show, so the first layout already uses 1366×640.
        w.resize(1366, 640);
        w.show();
    }
    qx::DataSet *data() const { return w.data(); }
    QString text(const char *button) const { return w.button(QLatin1String(button))->text(); }
};

// The box of a search window's filter.
inline QLineEdit *box(qx::ui::SearchWindow *w, const QString &field) { return qobject_cast<QLineEdit *>(w->filterBox(field)); }

// Drops the date range of a search (every date).
inline void noDates(qx::ui::SearchWindow *w)
{
    // An empty QVariant clears each end of the range.
    w->dateFrom()->setValue(QVariant());
    w->dateTo()->setValue(QVariant());
}

// A null field reads as an empty string.
inline QString textOf(qx::DataSet *d, const char *field) { return d->field(QLatin1String(field)).toString(); }

} // namespace ftest

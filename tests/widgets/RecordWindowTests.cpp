// Record, document and search windows driven offscreen through their
// buttons, found by object name.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Error.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordWindow.h"
#include "widgets/SearchWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace qx;
using namespace qx::ui;

namespace {

// A shipment register as the follow-up registers describe it.
RecordSpec shipmentSpec()
{
    // The tests find each field's editor as edt plus the field name and its caption label as lbl
    // plus the field name, for example edtSendGoods and lblSendGoods. Renaming a field here
    // therefore renames the widgets the tests look up.
    RecordSpec s;
    s.objectName = QStringLiteral("TfrmSend");
    s.caption = QStringLiteral("货物寄送");
    s.table = QStringLiteral("TSend");
    s.listSql = QStringLiteral("select * from TSend where SendMaker = ? order by SendDate desc, SendID desc");
    // listParams is a function rather than a fixed list. The operator name that fills the ? in
    // listSql is read from the session when the list loads, not when the spec is built. A loginAs
    // before constructing the window changes which rows appear; auditEditDelete sees only one of
    // its two rows.
    s.listParams = [] { return QVariantList{session().CurrentOperatorName}; };
    // The number, date and maker fields are filled when a new record starts and stay read-only.
    // The auditor and audit date fields are set by btnAudit and cleared by the second click.
    s.numberField = QStringLiteral("SendCode");
    s.dateField = QStringLiteral("SendDate");
    s.makerField = QStringLiteral("SendMaker");
    s.auditorField = QStringLiteral("SendAuditor");
    s.auditDateField = QStringLiteral("SendAuditDate");
    s.numberTable = QStringLiteral("TSend");
    // gridId matches the GridID 6 rows that renderScreens writes into DicGrid and DicGrids.
    // gridName is the object name the DataGrid carries.
    s.gridId = 6;
    s.gridName = QStringLiteral("dbgrdhTSend");
    s.printId = 2;
    s.exportName = QStringLiteral("货物寄送明细表");
    // Authority codes checked by the commands. The tests bear out only that O02Y02A1B01 admits
    // btnNew and is the code logged in SysLog when it is used; the other codes are not checked one
    // by one here.
    s.codes = {QStringLiteral("O02Y02A1B01"), QStringLiteral("O02Y02A1B03"), QStringLiteral("O02Y02A1B02"), QStringLiteral("O02Y02A1B04"),
               QStringLiteral("O02Y02A1B05"), QStringLiteral("O02Y02A1B07"), QStringLiteral("O02Y02A1B06")};
    // If any of these five fields is empty, save shows requiredMessage in a 提示 box, writes nothing
    // and stays in edit mode.
    s.required = {QStringLiteral("SendGoods"), QStringLiteral("SendSjComp"), QStringLiteral("SendComp"), QStringLiteral("SendNo"),
                  QStringLiteral("SendType")};
    s.requiredMessage = QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！");
    // btnCopy starts a new record holding only these fields from the current row. SendGoods is not
    // listed, so it comes out null (copyCarriesChosenFields).
    s.copyFields = {QStringLiteral("SendSjComp"), QStringLiteral("SendComp"), QStringLiteral("SendType")};
    using K = FieldSpec::Kind;
    // After the label and kind, the fourth member is a pick-list type, matched against
    // DicOther.OtherType as boxesAndBinding shows, and the fifth is a number format. Later
    // positional members are passed as given.
    s.fields = {
        {QStringLiteral("SendCode"), QStringLiteral("单据编号："), K::Edit},
        {QStringLiteral("SendDate"), QStringLiteral("单据日期："), K::Date},
        {QStringLiteral("SendMaker"), QStringLiteral("制单人："), K::Edit},
        {QStringLiteral("SendGoods"), QStringLiteral("包裹货物："), K::Edit},
        {QStringLiteral("SendNumber"), QStringLiteral("包裹数量："), K::Number, QString(), QStringLiteral("0.##")},
        {QStringLiteral("SendSjComp"), QStringLiteral("收件单位："), K::Partner},
        {QStringLiteral("SendComp"), QStringLiteral("寄送单位："), K::PickList, QStringLiteral("寄送单位")},
        {QStringLiteral("SendNo"), QStringLiteral("单据号："), K::Edit},
        {QStringLiteral("SendType"), QStringLiteral("寄送类别："), K::PickList, QStringLiteral("寄送类别")},
        {QStringLiteral("SendAuditor"), QStringLiteral("审核人："), K::Edit},
        {QStringLiteral("SendAuditDate"), QStringLiteral("审核日期："), K::Date},
        {QStringLiteral("SendRemark"), QStringLiteral("备注："), K::Memo, QString(), QString(), QString(), 3},
        {QStringLiteral("SendText01"), QStringLiteral("文本01："), K::Edit, QString(), QString(), QStringLiteral("自定义字段")},
    };
    return s;
}

// Overrides the beforeWrite hook so a test can make a save throw after validation. The window must
// then show the Error text and keep the edits.
class FailingWindow : public RecordWindow {
public:
    using RecordWindow::RecordWindow;
    // Starts false, so the window saves normally until a test sets the flag.
    bool fail = false;

protected:
    // Throwing here aborts the save: failedSaveKeepsTheEdits finds no TSend row and the window
    // still editing.
    void beforeWrite() override
    {
        if (fail)
            throw Error(QStringLiteral("写入被拒绝"));
    }
};

// Each slot runs against a fresh scratch database and a message hook that records boxes instead of
// showing them, both set up in init.
class RecordWindowTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Every message box routed through the hook, in the order shown. lastMessage and
    // m_messages.last() read the newest.
    QList<MessageRecord> m_messages;
    // What the hook returns for every box. Setting it to false answers a question such as the
    // delete confirmation with no.
    bool m_answer = true;

    // Sets the session operator read by listParams, the maker field and the authority checks. The
    // business date is fixed, so new records and audits get a known date to compare against.
    void loginAs(const QString &code, const QString &name)
    {
        session().CurrentOperatorCode = code;
        session().CurrentOperatorName = name;
        session().CurrentOperatorDept = QStringLiteral("销售部");
        session().BusinessDate = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    }
    // Looks the button up by object name; returns null when no button has that name.
    QPushButton *btn(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }
    // A disabled button's click() does nothing. Checking isEnabled first turns a silently ignored
    // click into a test failure.
    void click(QWidget *w, const char *name)
    {
        QPushButton *b = btn(w, name);
        QVERIFY2(b, name);
        QVERIFY2(b->isEnabled(), name);
        b->click();
    }
    // Types like a user, Chinese included (QTest::keyClicks knows only ASCII).
    static void typeInto(QWidget *target, const QString &text)
    {
        // Each character goes out as a key press with Key_unknown and the character as its text.
        // The widget inserts the text itself, which QTest::keyClicks cannot do for non-ASCII text.
        // No key release is sent.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    // Dispatches on the widget's class. Line edits and combo line edits are typed into, plain text
    // edits are set directly, and any other widget is left untouched.
    void type(QWidget *w, const QString &objectName, const QString &text)
    {
        QWidget *e = w->findChild<QWidget *>(objectName);
        QVERIFY2(e, qPrintable(objectName));
        if (auto *l = qobject_cast<QLineEdit *>(e)) {
            l->setFocus();
            // Selecting all first makes the typed text replace the old value rather than append to
            // it.
            l->selectAll();
            // Typing an empty string sends no keys, so Delete is what clears the selected old
            // value.
            if (text.isEmpty())
                QTest::keyClick(l, Qt::Key_Delete);
            typeInto(l, text);
        } else if (auto *c = qobject_cast<QComboBox *>(e)) {
            // Types into the combo's own line edit, so the combo sees the text as user input.
            c->lineEdit()->selectAll();
            if (text.isEmpty())
                QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
            typeInto(c->lineEdit(), text);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(e)) {
            m->setPlainText(text);
        }
    }
    // Returns an empty string when no message has been shown yet.
    QString lastMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    // Takes QueryValue's result as an integer. Every caller passes a count(*) query, so this is a
    // row count.
    int rows(const QString &sql) { return QueryValue(sql).toInt(); }
    // Fills all five required fields. The goods text lets a test tell its own record apart in
    // later count queries.
    void fillRequired(QWidget *w, const QString &goods)
    {
        type(w, QStringLiteral("edtSendGoods"), goods);
        type(w, QStringLiteral("edtSendSjComp"), QStringLiteral("上海收件公司"));
        type(w, QStringLiteral("edtSendComp"), QStringLiteral("顺丰速运"));
        type(w, QStringLiteral("edtSendNo"), QStringLiteral("SF100"));
        type(w, QStringLiteral("edtSendType"), QStringLiteral("文件"));
    }

private slots:
    // Runs before every slot. A new ScratchDb means the count(*) == 0 checks start from empty
    // tables.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_messages.clear();
        m_answer = true;
        // The hook records each box and answers with the current m_answer.
        SetMessageHook([this](const MessageRecord &m) {
            m_messages << m;
            return m_answer;
        });
        InstallAuthorityMessages();
        // Operator 0001 named Admin; browseAndEditStates relies on this operator holding the print
        // code.
        loginAs(QStringLiteral("0001"), QStringLiteral("Admin"));
    }
    void cleanup()
    {
        // Clears the hook before dropping the database, so no later box reaches this test object.
        SetMessageHook({});
        m_db.reset();
    }

    void browseAndEditStates()
    {
        RecordWindow w(shipmentSpec());
        w.show();
        QCOMPARE(w.objectName(), QStringLiteral("TfrmSend"));
        QVERIFY(w.findChild<DataGrid *>(QStringLiteral("dbgrdhTSend")));
        // Browse state: every command that works on the list or the current record is enabled.
        for (const char *b : {"btnNew", "btnCopy", "btnEdit", "btnDel", "btnAudit", "btnRefresh", "btnExport", "btnClose", "btnFirst", "btnLast"})
            QVERIFY2(btn(&w, b)->isEnabled(), b);
        // Save and Cancel stay disabled until a new record or an edit begins.
        for (const char *b : {"btnSave", "btnCancel"})
            QVERIFY2(!btn(&w, b)->isEnabled(), b);
        QVERIFY(btn(&w, "btnPrint")->isEnabled()); // Admin holds the print code
        auto *goods = w.findChild<QLineEdit *>(QStringLiteral("edtSendGoods"));
        QVERIFY(goods->isReadOnly());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblSendGoods"))->text(), QStringLiteral("包裹货物："));

        click(&w, "btnNew");
        QVERIFY(w.isEditing());
        // Commands that would leave or act outside the record being edited are disabled while
        // editing. Close stays enabled.
        for (const char *b : {"btnNew", "btnEdit", "btnDel", "btnAudit", "btnExport", "btnRefresh", "btnPrint"})
            QVERIFY2(!btn(&w, b)->isEnabled(), b);
        QVERIFY(btn(&w, "btnSave")->isEnabled());
        QVERIFY(btn(&w, "btnClose")->isEnabled());
        QVERIFY(!goods->isReadOnly());
        // Number, date and maker are filled and never editable.
        auto *code = w.findChild<QLineEdit *>(QStringLiteral("edtSendCode"));
        QVERIFY(!code->text().isEmpty());
        QVERIFY(code->isReadOnly());
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("edtSendMaker"))->isReadOnly());
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtSendMaker"))->text(), QStringLiteral("Admin"));
        // The date field takes the session business date set in loginAs, not today's date.
        QCOMPARE(w.data()->field(QStringLiteral("SendDate")).toDate(), QDate(2026, 12, 14));

        // Required fields: message, still editing, nothing written.
        type(&w, QStringLiteral("edtSendGoods"), QStringLiteral("样品"));
        // Only SendGoods is filled, so the four other required fields are still empty and the save
        // is refused.
        click(&w, "btnSave");
        QCOMPARE(lastMessage(), QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！"));
        QCOMPARE(m_messages.last().title, QStringLiteral("提示"));
        QVERIFY(w.isEditing());
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 0);

        // Retypes goods as well. type() selects all first, so the value is replaced, not doubled.
        fillRequired(&w, QStringLiteral("样品"));
        click(&w, "btnSave");
        QVERIFY(!w.isEditing());
        // Matching on SendMaker = 'Admin' shows the maker came from the session operator.
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend where SendGoods = '样品' and SendMaker = 'Admin'")), 1);
        QVERIFY(goods->isReadOnly());

        // Cancel drops a new record.
        click(&w, "btnNew");
        type(&w, QStringLiteral("edtSendGoods"), QStringLiteral("作废"));
        click(&w, "btnCancel");
        QVERIFY(!w.isEditing());
        // The unsaved new row is dropped and the saved row remains. The goods box shows that row's
        // value again.
        QCOMPARE(w.data()->rowCount(), 1);
        QCOMPARE(goods->text(), QStringLiteral("样品"));
    }

    void numberDrawnAgainOnSave()
    {
        RecordWindow w(shipmentSpec());
        w.show();
        click(&w, "btnNew");
        // The number drawn when btnNew was clicked.
        const QString shown = w.data()->field(QStringLiteral("SendCode")).toString();
        // Another operator stores that number meanwhile.
        Query(QStringLiteral("insert into TSend (SendCode, SendMaker) values (?, '别人')"), {shown});
        fillRequired(&w, QStringLiteral("书"));
        click(&w, "btnSave");
        QVERIFY(!w.isEditing());
        // Save draws a fresh number because the one shown is now taken. Two rows result: the other
        // operator's and ours.
        const QString saved = w.data()->field(QStringLiteral("SendCode")).toString();
        QVERIFY(saved != shown);
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 2);
    }

    void failedSaveKeepsTheEdits()
    {
        FailingWindow w(shipmentSpec());
        w.show();
        click(&w, "btnNew");
        fillRequired(&w, QStringLiteral("易碎品"));
        // Set only after the fields are filled, so required-field validation passes and the
        // failure comes from beforeWrite.
        w.fail = true;
        click(&w, "btnSave");
        // A thrown Error surfaces in a 错误 box, unlike the 提示 box used for missing required fields.
        QCOMPARE(m_messages.last().title, QStringLiteral("错误"));
        QCOMPARE(lastMessage(), QStringLiteral("写入被拒绝"));
        QVERIFY(w.isEditing());
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 0);
        // The typed values survive the failed save in the widgets.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtSendGoods"))->text(), QStringLiteral("易碎品"));
        w.fail = false;
        // Retrying in the same window succeeds without retyping anything.
        click(&w, "btnSave");
        QVERIFY(!w.isEditing());
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend where SendGoods = '易碎品'")), 1);
    }

    void auditEditDelete()
    {
        // One row made by Admin and one by another operator. The list query filters by maker, so
        // only the first is loaded.
        Query(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values ('JS-0001', ?, 'Admin', '箱子')"), {QDate(2026, 12, 1)});
        Query(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values ('JS-0002', ?, '别人', '别人的')"), {QDate(2026, 12, 2)});
        RecordWindow w(shipmentSpec());
        w.show();
        QCOMPARE(w.data()->rowCount(), 1); // only the operator's own

        // Auditing writes the session operator name and business date into the auditor fields, and
        // the button caption switches to 反审.
        click(&w, "btnAudit");
        QCOMPARE(btn(&w, "btnAudit")->text(), QStringLiteral("反审 &A"));
        QCOMPARE(QueryValue(QStringLiteral("select SendAuditor from TSend where SendCode = 'JS-0001'")).toString(), QStringLiteral("Admin"));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select SendAuditDate from TSend where SendCode = 'JS-0001'"))), QDate(2026, 12, 14));
        // An audited record refuses edit with a message and stays in browse mode.
        click(&w, "btnEdit");
        QCOMPARE(lastMessage(), QStringLiteral("单据已经被审核，不能进行编辑！"));
        QVERIFY(!w.isEditing());
        // The second click un-audits: the caption returns to 审核, the auditor is emptied and the
        // audit date becomes null.
        click(&w, "btnAudit");
        QCOMPARE(btn(&w, "btnAudit")->text(), QStringLiteral("审核 &A"));
        QVERIFY(QueryValue(QStringLiteral("select SendAuditor from TSend where SendCode = 'JS-0001'")).toString().isEmpty());
        QVERIFY(QueryValue(QStringLiteral("select SendAuditDate from TSend where SendCode = 'JS-0001'")).isNull());
        click(&w, "btnEdit");
        QVERIFY(w.isEditing());
        click(&w, "btnCancel");

        // Delete asks first; Cancel keeps the record.
        m_answer = false;
        // The hook answers no, so the confirmation is declined and nothing is deleted.
        click(&w, "btnDel");
        QCOMPARE(m_messages.last().title, QStringLiteral("询问"));
        QCOMPARE(lastMessage(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
        // Counts the whole table, including the other operator's row, so 2 means nothing was
        // removed.
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 2);
        m_answer = true;
        click(&w, "btnDel");
        // The one remaining row is the other operator's, which this list never showed, so the list
        // is now empty.
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 1);
        QCOMPARE(w.data()->rowCount(), 0);
        click(&w, "btnDel");
        // With nothing in the list, btnDel reports 没有可删除的数据 instead of asking.
        QCOMPARE(lastMessage(), QStringLiteral("没有可删除的数据！"));
    }

    void authorityGuardsCommands()
    {
        // A fresh operator 0300 whose only grant, inserted next, is the new-record code
        // O02Y02A1B01.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorEnabled) values ('0300', '新手', '操作员', ?)"), {true});
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0300', 'O02Y02A1B01', '新建', 2)"));
        loginAs(QStringLiteral("0300"), QStringLiteral("新手"));
        // A row made by 新手, so the list has a current record for Edit and Copy to act on.
        Query(QStringLiteral("insert into TSend (SendCode, SendMaker, SendGoods, SendSjComp) values ('JS-0009', '新手', '信', '甲公司')"));
        RecordWindow w(shipmentSpec());
        w.show();
        QVERIFY(!btn(&w, "btnPrint")->isEnabled()); // silent check refused
        // SysLog row count taken before any command, to prove refused commands log nothing.
        const int logBefore = rows(QStringLiteral("select count(*) from SysLog"));
        click(&w, "btnEdit");
        QCOMPARE(lastMessage(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QVERIFY(!w.isEditing());
        // Copy needs its own code before the new-record code.
        click(&w, "btnCopy");
        QVERIFY(!w.isEditing());
        // Neither refused command, Edit nor Copy, added a log row.
        QCOMPARE(rows(QStringLiteral("select count(*) from SysLog")), logBefore);
        click(&w, "btnNew");
        QVERIFY(w.isEditing());
        // The allowed btnNew writes exactly one log row with its authority code and the operator's
        // name.
        QCOMPARE(rows(QStringLiteral("select count(*) from SysLog where LogACode = 'O02Y02A1B01' and LogOName = '新手'")), 1);
    }

    void copyCarriesChosenFields()
    {
        Query(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendGoods, SendSjComp, SendComp, SendType, SendNo) "
                             "values ('JS-0001', ?, 'Admin', '箱子', '乙公司', '圆通', '包裹', 'YT1')"),
              {QDate(2026, 12, 1)});
        RecordWindow w(shipmentSpec());
        w.show();
        // Copies from the current row, the single JS-0001 record.
        click(&w, "btnCopy");
        QVERIFY(w.isEditing());
        QCOMPARE(w.data()->field(QStringLiteral("SendSjComp")).toString(), QStringLiteral("乙公司"));
        QCOMPARE(w.data()->field(QStringLiteral("SendComp")).toString(), QStringLiteral("圆通"));
        QVERIFY(w.data()->field(QStringLiteral("SendGoods")).isNull());
        // The copy gets a freshly drawn number, not the source's JS-0001.
        QVERIFY(w.data()->field(QStringLiteral("SendCode")).toString() != QStringLiteral("JS-0001"));
    }

    void documentHeaderAndLines()
    {
        // A header spec with no listParams: its listSql has no placeholder, so every header row is
        // listed.
        RecordSpec s;
        s.objectName = QStringLiteral("TfrmSignInvoice");
        s.caption = QStringLiteral("发票签收");
        s.table = QStringLiteral("TSignInvoice");
        s.listSql = QStringLiteral("select * from TSignInvoice order by SiID");
        s.numberField = QStringLiteral("SiCode");
        s.dateField = QStringLiteral("SiDate");
        s.makerField = QStringLiteral("SiMaker");
        s.auditorField = QStringLiteral("SiAuditor");
        s.auditDateField = QStringLiteral("SiAuditDate");
        s.numberRule = 7;
        s.fields = {{QStringLiteral("SiCode"), QStringLiteral("单据编号："), FieldSpec::Kind::Edit},
                    {QStringLiteral("SiComp"), QStringLiteral("往来单位："), FieldSpec::Kind::Edit}};
        // Lines live in TSignInvoices and are tied to the header by SiCode. The ? in sql takes the
        // current header's number.
        LinesSpec l;
        l.table = QStringLiteral("TSignInvoices");
        l.linkField = QStringLiteral("SiCode");
        l.sql = QStringLiteral("select * from TSignInvoices where SiCode = ? order by SisID");
        l.gridName = QStringLiteral("dbgrdhTSignInvoices");
        l.emptyText = QStringLiteral("当前单据暂无明细");
        DocumentWindow w(s, l);
        w.resize(900, 600);
        w.show();
        click(&w, "btnNew");
        // Passes whether the window has no btnUpLine at all or has one that is enabled in edit
        // mode.
        QVERIFY(!btn(&w, "btnUpLine") || btn(&w, "btnUpLine")->isEnabled());
        click(&w, "btnNewLine");
        // setField writes to the current line, the one btnNewLine just added.
        w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("No.1"));
        // Down on the last line appends another.
        DataGrid *lines = w.findChild<DataGrid *>(QStringLiteral("dbgrdhTSignInvoices"));
        QVERIFY(lines);
        lines->setFocus();
        // Makes the first and only line current, so the Down key below starts on the last line.
        lines->setCurrentIndex(lines->model()->index(0, 0));
        QTest::keyClick(lines, Qt::Key_Down);
        QCOMPARE(w.lines()->rowCount(), 2);
        w.lines()->setField(QStringLiteral("SisInvNo"), QStringLiteral("No.2"));
        type(&w, QStringLiteral("edtSiComp"), QStringLiteral("丙公司"));
        // Save writes the header and both lines. The lines carry the header number drawn for this
        // document.
        click(&w, "btnSave");
        QVERIFY(!w.isEditing());
        const QString number = w.data()->field(QStringLiteral("SiCode")).toString();
        // The saved header number selects its lines. Two rows means both edited lines were
        // written.
        QCOMPARE(rows(QStringLiteral("select count(*) from TSignInvoices where SiCode = '%1'").arg(number)), 2);

        // Lines removed and cancelled come back; removed and saved are gone.
        click(&w, "btnEdit");
        w.lines()->setCurrentRow(0);
        click(&w, "btnDelLine");
        QCOMPARE(w.lines()->rowCount(), 1);
        // Cancel restores the line deleted during the edit: the count goes back from 1 to 2.
        click(&w, "btnCancel");
        QCOMPARE(w.lines()->rowCount(), 2);
        click(&w, "btnEdit");
        w.lines()->setCurrentRow(0);
        click(&w, "btnDelLine");
        // This time the deletion is saved, leaving one stored line.
        click(&w, "btnSave");
        QCOMPARE(rows(QStringLiteral("select count(*) from TSignInvoices where SiCode = '%1'").arg(number)), 1);

        // Deleting the document takes its lines along.
        click(&w, "btnDel");
        // Deleting the header also removes its stored line, so both tables are empty.
        QCOMPARE(rows(QStringLiteral("select count(*) from TSignInvoice")), 0);
        QCOMPARE(rows(QStringLiteral("select count(*) from TSignInvoices")), 0);
    }

    void searchScopeAndFilters()
    {
        // Two operators share the 销售部 department and one is in 财务部. Each of the three TSend rows
        // below is made by one of them.
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) values ('0400', '同事', '操作员', '销售部', ?)"), {true});
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) values ('0401', '外人', '操作员', '财务部', ?)"), {true});
        Query(QStringLiteral("insert into DicOperator (OperatorCode, OperatorName, OperatorType, OperatorDept, OperatorEnabled) values ('0402', '我', '操作员', '销售部', ?)"), {true});
        const QDate d(2026, 12, 10);
        // All three rows share one date inside the range set below. JS-2's goods contains an
        // apostrophe for the quoting check.
        for (const auto &[code, maker, goods] : {std::tuple{"JS-1", "我", "图纸"}, std::tuple{"JS-2", "同事", "样品 O'Neil"}, std::tuple{"JS-3", "外人", "发票"}})
            Query(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendGoods) values (?, ?, ?, ?)"),
                  {QLatin1String(code), d, QString::fromUtf8(maker), QString::fromUtf8(goods)});
        loginAs(QStringLiteral("0402"), QStringLiteral("我"));
        QVariantMap shown;
        SearchSpec s;
        s.objectName = QStringLiteral("TfrmSearchSend");
        s.caption = QStringLiteral("查询货物寄送记录");
        // The join carries the maker's operator row, including OperatorDept, into each result. The
        // always-true condition lets further conditions follow with and.
        s.baseSql = QStringLiteral("select * from TSend b left join DicOperator on DicOperator.OperatorName = b.SendMaker where 1=1");
        // Appended after the conditions, hence the leading space.
        s.orderBy = QStringLiteral(" order by SendID");
        s.dateField = QStringLiteral("SendDate");
        s.makerField = QStringLiteral("SendMaker");
        s.codes = {QStringLiteral("O02Y02A1B10B1"), QStringLiteral("O02Y02A1B10B2"), QStringLiteral("O02Y02A1B10B3"),
                   QStringLiteral("O02Y02A1B10B4"), QStringLiteral("O02Y02A1B10B5")};
        // SendGoods gets a plain text filter; SendMaker uses an operator picker.
        s.filters = {{QStringLiteral("SendGoods"), QStringLiteral("包裹货物：")},
                     {QStringLiteral("SendMaker"), QStringLiteral("制单人："), SearchFilter::Kind::Operators}};
        // Captures the row handed to the show callback, so the test can see whether btnShow
        // reached it.
        s.show = [&](const QVariantMap &row) { shown = row; };
        SearchWindow w(s);
        w.show();
        // The lower date bound defaults to thirty days before today.
        QCOMPARE(w.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        w.dateFrom()->setValue(QDate(2026, 12, 1));
        w.dateTo()->setValue(QDate(2026, 12, 31));

        // Clicks Search and returns the SendCode of each result row in list order.
        auto found = [&] {
            click(&w, "btnSearch");
            QStringList codes;
            for (int r = 0; r < w.results()->rowCount(); ++r)
                codes << w.results()->value(r, QStringLiteral("SendCode")).toString();
            return codes;
        };
        // Neither B5 nor B4: own records only.
        QCOMPARE(found(), QStringList{QStringLiteral("JS-1")});
        // B4: the department's records.
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0402', 'O02Y02A1B10B4', '本部门', 2)"));
        // JS-2's maker shares the login's department; JS-3's maker is in 财务部 and stays hidden.
        QCOMPARE(found(), (QStringList{QStringLiteral("JS-1"), QStringLiteral("JS-2")}));
        // B5: everything.
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0402', 'O02Y02A1B10B5', '全部', 2)"));
        // Every row, whoever made it.
        QCOMPARE(found().size(), 3);
        // A quote in the filter text is only text.
        type(&w, QStringLiteral("edtSendGoods"), QStringLiteral("O'Neil"));
        // O'Neil is only part of JS-2's goods text, so the filter matches text contained in the
        // field.
        QCOMPARE(found(), QStringList{QStringLiteral("JS-2")});
        type(&w, QStringLiteral("edtSendGoods"), QString());
        // Clears the box outright as well, so no filter text is left for the date checks.
        qobject_cast<QLineEdit *>(w.filterBox(QStringLiteral("SendGoods")))->clear();
        // Dates outside the range find nothing.
        w.dateFrom()->setValue(QDate(2026, 12, 11));
        // The lower bound is after the rows' shared date, so none match.
        QVERIFY(found().isEmpty());
        // An empty lower bound drops that limit, and all three rows return.
        w.dateFrom()->setValue(QVariant());
        QCOMPARE(found().size(), 3);

        // 删行 only takes the row off the list.
        w.results()->setCurrentRow(0);
        // Takes the current row out of the results only; TSend still holds all three.
        click(&w, "btnDelRow");
        QCOMPARE(w.results()->rowCount(), 2);
        QCOMPARE(rows(QStringLiteral("select count(*) from TSend")), 3);
        // 显示 needs its code.
        click(&w, "btnShow");
        QCOMPARE(lastMessage(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        // The refused show never reached the callback.
        QVERIFY(shown.isEmpty());
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0402', 'O02Y02A1B10B1', '显示', 2)"));
        click(&w, "btnShow");
        // The row passed to the callback is the current result row.
        QCOMPARE(shown.value(QStringLiteral("SendCode")).toString(), w.results()->field(QStringLiteral("SendCode")).toString());

        // The year quick range sets the bounds to the first and last day of the current year.
        w.setQuickRange(QStringLiteral("mniYear"));
        QCOMPARE(w.dateFrom()->value().toDate(), QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(w.dateTo()->value().toDate(), QDate(QDate::currentDate().year(), 12, 31));
    }

    // Pictures of the three window kinds, to look at: QUOVIX_RENDER_DIR=dir.
    void renderScreens()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped unless a directory is given, so normal runs write no files.
        if (dir.isEmpty())
            QSKIP("QUOVIX_RENDER_DIR not set");
        // For i = 3: the number ends in 3-0003, the goods read 合同文件第3批, SendNo is SF100003 and
        // SendNumber is 4.5.
        for (int i = 1; i <= 12; ++i)
            Query(QStringLiteral("insert into TSend (SendCode, SendDate, SendMaker, SendGoods, SendSjComp, SendComp, SendType, SendNo, SendNumber) "
                                 "values (?, ?, 'Admin', ?, '上海明光电器有限公司', '顺丰速运', '文件', ?, ?)"),
                  {QStringLiteral("JS-2026121%1-%2").arg(i % 10).arg(i, 4, 10, QLatin1Char('0')), QDate(2026, 12, i), QStringLiteral("合同文件第%1批").arg(i),
                   QStringLiteral("SF%1").arg(100000 + i), i * 1.5});
        // Grid settings row for GridID 6, the gridId in shipmentSpec, so the window picks up these
        // column settings.
        Query(QStringLiteral("insert into DicGrid (GridID, ShowText, EhSumList, EhFootText, EhRowHighlight, EhShowRecNo) values (6, '货物寄送', 0, '合计', 1, 1)"));
        // Each entry holds field name, caption, width and a sum flag. Only SendNumber is summed.
        const QList<std::tuple<const char *, const char *, int, int>> cols{
            {"SendCode", "单据编号", 150, 0}, {"SendDate", "单据日期", 90, 0}, {"SendGoods", "包裹货物", 160, 0}, {"SendNumber", "包裹数量", 80, 1},
            {"SendSjComp", "收件单位", 200, 0}, {"SendComp", "寄送单位", 100, 0}, {"SendNo", "单据号", 100, 0}, {"SendMaker", "制单人", 70, 0}};
        // ShowID runs 1 to 8 in the listed order.
        int order = 1;
        // Summed columns get DotSize 2, all others 0.
        for (const auto &[f, c, width, sum] : cols)
            Query(QStringLiteral("insert into DicGrids (GridID, FieldName, Caption, Width, Show, ShowID, SumField, DotSize, GridUser) "
                                 "values (6, ?, ?, ?, 1, ?, ?, ?, '系统默认')"),
                  {QLatin1String(f), QString::fromUtf8(c), width, order++, sum, sum ? 2 : 0});
        RecordWindow w(shipmentSpec());
        w.resize(1280, 720);
        w.show();
        // Gives the window time to lay out and paint before grabbing.
        QTest::qWait(50);
        // save() returns false if the file cannot be written, which fails the check.
        QVERIFY(w.grab().save(dir + QStringLiteral("/record-window.png")));
        click(&w, "btnNew");
        QVERIFY(w.grab().save(dir + QStringLiteral("/record-window-edit.png")));
        // Leaves edit mode, so the window is not still editing an unsaved record when it closes.
        click(&w, "btnCancel");
    }

    void boxesAndBinding()
    {
        // A number box edits the plain number and shows it formatted.
        NumberBox number;
        number.setFormat(QStringLiteral("#,##0.00"));
        number.setValue(1234.5);
        // 1234.5 under #,##0.00 shows a thousands separator and two decimals.
        QCOMPARE(number.text(), QStringLiteral("1,234.50"));
        // The value stays the plain number, not the formatted text.
        QCOMPARE(number.value().toDouble(), 1234.5);
        // A null value empties the text.
        number.setValue(QVariant());
        QVERIFY(number.text().isEmpty());

        // Pick lists refill on entry, not while read-only.
        Query(QStringLiteral("insert into DicOther (OtherType, OtherName) values ('寄送单位', '测试快递')"));
        QWidget host;
        // Parented to host, which owns it and deletes it.
        auto *combo = new LookupCombo(LookupCombo::Source::PickList, QStringLiteral("寄送单位"), &host);
        host.show();
        combo->setReadOnly(true);
        combo->refill();
        // A read-only combo does not refill, so it stays empty.
        QCOMPARE(combo->count(), 0);
        combo->setReadOnly(false);
        combo->refill();
        // After refilling, item 0 is an empty entry and the list values follow it, which is why
        // findText must return above 0.
        QCOMPARE(combo->itemText(0), QString());
        QVERIFY(combo->findText(QStringLiteral("测试快递")) > 0);

        // The date box can be empty.
        DateBox date;
        // A new date box starts null, not on a default date.
        QVERIFY(date.value().isNull());
        date.setValue(QDate(2026, 1, 2));
        QCOMPARE(date.value().toDate(), QDate(2026, 1, 2));
        date.setValue(QVariant());
        // A null value empties the box again.
        QVERIFY(date.isEmpty());
    }
};

QXTEST_REGISTER(RecordWindowTests, true);

} // namespace

#include "RecordWindowTests.moc"

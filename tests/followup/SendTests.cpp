// 货物寄送 and its search: numbering, the firm as sender, 交换, required
// fields, copy and audit rights, deletes, the search's conditions and scope.
#include "FollowupFixture.h"

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {
// Writes a TSend row straight into the table without going through the form. Recipient and goods
// have defaults, and the courier and kind are fixed. The waybill is "SF" followed by the code, so
// JS-1 gets SFJS-1. The date is parsed as ISO, so a string in another format gives an invalid
// QDate.
void insertSend(const QString &code, const QString &maker, const QString &date, const QString &recipient = QStringLiteral("华东机电设备有限公司"),
                const QString &goods = QStringLiteral("样品"))
{
    InsertRow(QStringLiteral("TSend"), {{"SendCode", code}, {"SendMaker", maker}, {"SendDate", QDate::fromString(date, Qt::ISODate)},
                                         {"SendSjComp", recipient}, {"SendGoods", goods}, {"SendComp", "顺丰速运"}, {"SendNo", QString(QStringLiteral("SF") + code)},
                                         {"SendType", "快递"}});
}
// Fills the five fields that saveRequires treats as required. The goods value is the marker that
// saveRequires and renumberedAndFailedSave later count rows by.
void fillRequired(DataSet *d)
{
    d->setField(QStringLiteral("SendGoods"), QStringLiteral("防爆配电箱样品"));
    d->setField(QStringLiteral("SendSjComp"), QStringLiteral("华东机电设备有限公司"));
    d->setField(QStringLiteral("SendComp"), QStringLiteral("顺丰速运"));
    d->setField(QStringLiteral("SendNo"), QStringLiteral("SF1234567890"));
    d->setField(QStringLiteral("SendType"), QStringLiteral("快递"));
}
} // namespace

class SendTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // Runs before each test. It builds a fresh scratch database, so TSend starts empty;
    // renumberedAndFailedSave depends on that when it counts exactly one row. It logs in as Admin
    // and fixes the business date to 2026-12-13, which the new-shipment tests expect as SendDate
    // and as the numbering date.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        session().CurrentOperatorDept = QStringLiteral("总经理办公室");
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    // Dropping the database here means no row from one test can leak into the next.
    void cleanup() { m_db.reset(); }

    // Only the operator's own shipments, newest first.
    void listsOwnNewestFirst()
    {
        insertSend(QStringLiteral("JS-1"), QStringLiteral("Admin"), QStringLiteral("2026-11-01"));
        insertSend(QStringLiteral("JS-2"), QStringLiteral("张三"), QStringLiteral("2026-12-01"));
        insertSend(QStringLiteral("JS-3"), QStringLiteral("Admin"), QStringLiteral("2026-12-05"));
        Window<TfrmSend> win;
        // Two of the three rows are Admin's. JS-3 (2026-12-05) must come before JS-1 (2026-11-01),
        // and 张三's JS-2 must not appear even though it is the newest.
        QCOMPARE(win.data()->rowCount(), 2);
        QCOMPARE(textOf(win.data(), "SendCode"), QStringLiteral("JS-3"));
        QVERIFY(win.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTSend")));
    }

    // 新建 takes the firm as sender; 交换 turns it into the recipient; the
    // number comes from the table's rule with the business date.
    void newShipmentAndExchange()
    {
        // Captures every dialog shown while it lives. The check at the end asserts that creating
        // and swapping produced no message at all.
        mdtest::Messages m;
        Window<TfrmSend> win;
        // Before 新建 there is no shipment being edited, so 交换 starts disabled.
        QVERIFY(!enabled(&win.w, "btnExchange"));
        click(&win.w, "btnNew");
        DataSet *d = win.data();
        // The sender values are those of the firm set up by seedFirm in init.
        QCOMPARE(textOf(d, "SendJjComp"), QStringLiteral("杭州启明电气有限公司"));
        QCOMPARE(textOf(d, "SendJjPerson"), QStringLiteral("陈晓"));
        QCOMPARE(textOf(d, "SendJjMobile"), QStringLiteral("13900001111"));
        QCOMPARE(textOf(d, "SendJjTel"), QStringLiteral("0571-8888 6666"));
        QCOMPARE(textOf(d, "SendJjZip"), QStringLiteral("310051"));
        QCOMPARE(textOf(d, "SendJjCountry"), QStringLiteral("中国"));
        QCOMPARE(textOf(d, "SendMaker"), QStringLiteral("Admin"));
        QCOMPARE(d->field(QStringLiteral("SendDate")).toDate(), QDate(2026, 12, 13));
        // The expected number is built from the same rule with only BillDate set. A different
        // business date would give a different number.
        TvnRecNo rec;
        rec.BillDate = session().BusinessDate;
        QCOMPARE(textOf(d, "SendCode"), MakeBillNo(rec, QStringLiteral("TSend")));
        d->setField(QStringLiteral("SendSjComp"), QStringLiteral("华东机电设备有限公司"));
        d->setField(QStringLiteral("SendSjCity"), QStringLiteral("上海市"));
        // The swap moves whole address sets, not just names. SendJjCountry ends up empty because
        // the recipient's country was never filled before the swap.
        click(&win.w, "btnExchange");
        QCOMPARE(textOf(d, "SendSjComp"), QStringLiteral("杭州启明电气有限公司"));
        QCOMPARE(textOf(d, "SendSjCountry"), QStringLiteral("中国"));
        QCOMPARE(textOf(d, "SendSjAddress"), QStringLiteral("杭州市滨江区江南大道 88 号"));
        QCOMPARE(textOf(d, "SendJjComp"), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(textOf(d, "SendJjCity"), QStringLiteral("上海市"));
        QCOMPARE(textOf(d, "SendJjCountry"), QString());
        // A city of the postal areas fills an empty postal code.
        d->setField(QStringLiteral("SendSjZip"), QString());
        d->setField(QStringLiteral("SendSjCity"), QStringLiteral("苏州市"));
        QCOMPARE(textOf(d, "SendSjZip"), QStringLiteral("215000"));
        QVERIFY(m.texts.isEmpty());
    }

    // Each row names the one required field to blank. The last row's empty string blanks nothing
    // and checks the successful save.
    void saveRequires_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("goods") << "SendGoods";
        QTest::newRow("recipient") << "SendSjComp";
        QTest::newRow("courier") << "SendComp";
        QTest::newRow("waybill") << "SendNo";
        QTest::newRow("kind") << "SendType";
        QTest::newRow("all there") << QString();
    }
    void saveRequires()
    {
        QFETCH(QString, empty);
        mdtest::Messages m;
        Window<TfrmSend> win;
        click(&win.w, "btnNew");
        fillRequired(win.data());
        if (!empty.isEmpty())
            win.data()->setField(empty, QString());
        click(&win.w, "btnSave");
        // A missing field must show the combined warning, keep the form in edit mode and write
        // nothing to the table.
        if (!empty.isEmpty()) {
            QCOMPARE(m.last(), QStringLiteral("寄送类型、包裹货物、收寄件单位、寄送单位及单号为必填项目！"));
            QCOMPARE(m.titles.last(), QStringLiteral("提示"));
            QVERIFY(win.w.isEditing());
            QCOMPARE(count(QStringLiteral("select count(*) from TSend")), 0);
            return;
        }
        QVERIFY(!win.w.isEditing());
        // Counting by goods and maker checks that the saved row is the one typed, stamped with the
        // operator as maker.
        QCOMPARE(count(QStringLiteral("select count(*) from TSend where SendGoods = ? and SendMaker = 'Admin'"), {QStringLiteral("防爆配电箱样品")}), 1);
    }

    // A number stored meanwhile by someone else is not reused; a refused
    // write leaves the database as it was and the edits on screen.
    void renumberedAndFailedSave()
    {
        // Here 张三's row takes the code the form is already showing, so the form's number is
        // occupied before it is saved.
        mdtest::Messages m;
        Window<TfrmSend> win;
        click(&win.w, "btnNew");
        const QString shown = textOf(win.data(), "SendCode");
        insertSend(shown, QStringLiteral("张三"), QStringLiteral("2026-12-13"));
        fillRequired(win.data());
        // Makes the next insert into TSend fail when SendGoods equals the marker value. After the
        // failed save only 张三's row exists, and the typed goods are still on screen.
        mdtest::refuse(QStringLiteral("TSend"), QStringLiteral("insert"), QStringLiteral("SendGoods"), QStringLiteral("防爆配电箱样品"));
        click(&win.w, "btnSave");
        QVERIFY(win.w.isEditing());
        QCOMPARE(textOf(win.data(), "SendGoods"), QStringLiteral("防爆配电箱样品"));
        QCOMPARE(count(QStringLiteral("select count(*) from TSend")), 1);
        // With inserts allowed again, the save succeeds. The stored code must differ from the one
        // shown, since that code was taken.
        mdtest::allow(QStringLiteral("TSend"), QStringLiteral("insert"));
        click(&win.w, "btnSave");
        QVERIFY(!win.w.isEditing());
        const QString saved = textOf(win.data(), "SendCode");
        QVERIFY(saved != shown);
        QCOMPARE(count(QStringLiteral("select count(*) from TSend where SendCode = ? and SendMaker = 'Admin'"), {saved}), 1);
    }

    // 复制 asks its own code, then that of 新建; the copy carries both
    // addresses, the courier and the kind, nothing else.
    void copyRights_data()
    {
        // Copying needs both the copy code and the new code; either one alone gives kNoRight and
        // no edit mode.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("copied");
        QTest::newRow("both") << QStringList{"O02Y02A1B03", "O02Y02A1B01"} << true;
        QTest::newRow("copy only") << QStringList{"O02Y02A1B03"} << false;
        QTest::newRow("new only") << QStringList{"O02Y02A1B01"} << false;
    }
    void copyRights()
    {
        QFETCH(QStringList, codes);
        QFETCH(bool, copied);
        // The source row carries goods, a waybill, a shipping charge of 23.5 and an auditor. The
        // copy must drop all of these while keeping the addresses, courier and kind.
        InsertRow(QStringLiteral("TSend"), {{"SendCode", "JS-9"}, {"SendMaker", "路人"}, {"SendDate", QDate(2026, 12, 1)},
                                             {"SendSjComp", "华东机电设备有限公司"}, {"SendSjCity", "上海市"}, {"SendJjComp", "杭州启明电气有限公司"},
                                             {"SendGoods", "样品"}, {"SendComp", "顺丰速运"}, {"SendNo", "SF9"}, {"SendType", "快递"},
                                             {"SendShipping", 23.5}, {"SendAuditor", "Admin"}});
        loginWith(codes);
        mdtest::Messages m;
        Window<TfrmSend> win;
        click(&win.w, "btnCopy");
        if (!copied) {
            QCOMPARE(m.last(), kNoRight);
            QVERIFY(!win.w.isEditing());
            return;
        }
        QVERIFY(win.w.isEditing());
        DataSet *d = win.data();
        QCOMPARE(textOf(d, "SendSjComp"), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(textOf(d, "SendSjCity"), QStringLiteral("上海市"));
        QCOMPARE(textOf(d, "SendComp"), QStringLiteral("顺丰速运"));
        QCOMPARE(textOf(d, "SendType"), QStringLiteral("快递"));
        QCOMPARE(textOf(d, "SendGoods"), QString());
        QCOMPARE(textOf(d, "SendNo"), QString());
        QVERIFY(d->field(QStringLiteral("SendShipping")).isNull());
        QCOMPARE(textOf(d, "SendAuditor"), QString());
        // The copy is given a fresh number rather than the source's JS-9.
        QVERIFY(textOf(d, "SendCode") != QStringLiteral("JS-9"));
    }

    // Audit and unaudit share one code; an audited shipment refuses 编辑
    // but can be deleted, after the question.
    void auditEditDelete()
    {
        insertSend(QStringLiteral("JS-1"), QStringLiteral("Admin"), QStringLiteral("2026-12-01"));
        mdtest::Messages m;
        Window<TfrmSend> win;
        // One button toggles: its caption reads 审核 for an unaudited row and 反审 after auditing.
        QCOMPARE(win.text("btnAudit"), QStringLiteral("审核 &A"));
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("反审 &A"));
        QCOMPARE(count(QStringLiteral("select count(*) from TSend where SendAuditor = 'Admin' and SendAuditDate is not null")), 1);
        // Editing an audited shipment is refused with kAudited and edit mode is not entered.
        click(&win.w, "btnEdit");
        QCOMPARE(m.last(), kAudited);
        QVERIFY(!win.w.isEditing());
        // Rights are changed while the window stays open, so the next click is checked against the
        // new login and not the one the window was opened with.
        setRight(QStringLiteral("O02Y02A1B05"), true, QStringLiteral("9999"));
        loginWith({QStringLiteral("O02Y02A1B05"), QStringLiteral("O02Y02A1B04")});
        click(&win.w, "btnAudit");
        QCOMPARE(win.text("btnAudit"), QStringLiteral("审核 &A"));
        QCOMPARE(count(QStringLiteral("select count(*) from TSend where SendAuditor is null and SendAuditDate is null")), 1);
        // The row is audited again so that the deletes below run against an audited shipment.
        click(&win.w, "btnAudit");
        // A "no" answer to the 询问 question must leave the row in place. Only the second, answered
        // delete removes it.
        m.answer = false;
        click(&win.w, "btnDel");
        QCOMPARE(m.last(), kDeleteQuestion);
        QCOMPARE(m.titles.last(), QStringLiteral("询问"));
        QCOMPARE(count(QStringLiteral("select count(*) from TSend")), 1);
        m.answer = true;
        click(&win.w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from TSend")), 0);
        // Clearing the captured messages makes last() reflect only the third delete, which finds
        // no row left.
        m.clear();
        click(&win.w, "btnDel");
        QCOMPARE(m.last(), kNothingToDelete);
    }

    // The search's conditions: texts anywhere and literally, the maker as
    // typed, the scope by the B4/B5 codes, the four date conditions.
    void searchConditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        // This code gives a scope over every maker. Rows that test other conditions use it so that
        // scope never hides a match.
        const QStringList all{"O02Y02A1B10B5"};
        QTest::newRow("recipient part") << "SendSjComp" << "远大贸易" << all << "" << "" << QStringList{"JS-3"};
        // 100% must match JS-2 ("100%羊毛样布") but not JS-3 ("1000羊毛"). A wildcard % would match
        // both.
        QTest::newRow("percent literal") << "SendGoods" << "100%" << all << "" << "" << QStringList{"JS-2"};
        // Likewise A_1 matches JS-4's 型号A_1 but not JS-5's 型号AB1.
        QTest::newRow("underscore literal") << "SendGoods" << "A_1" << all << "" << "" << QStringList{"JS-4"};
        // 张 finds nothing although 张三 made two rows, so the maker is compared whole and not as a
        // fragment.
        QTest::newRow("maker whole") << "SendMaker" << "张" << all << "" << "" << QStringList{};
        QTest::newRow("maker") << "SendMaker" << "张三" << all << "" << "" << QStringList{"JS-2", "JS-3"};
        // With no codes the result is only JS-1, the row made by 路人. With the B4 code, JS-5 by 王五
        // is the row left out.
        QTest::newRow("own only") << "" << "" << QStringList{} << "" << "" << QStringList{"JS-1"};
        QTest::newRow("department") << "" << "" << QStringList{"O02Y02A1B10B4"} << "" << "" << QStringList{"JS-1", "JS-2", "JS-3", "JS-4"};
        QTest::newRow("everyone") << "" << "" << all << "" << "" << QStringList{"JS-1", "JS-2", "JS-3", "JS-4", "JS-5"};
        // Both bounds are inclusive by day. 11-02 to 12-02 keeps JS-2 (11-20) and JS-3 (12-01),
        // and a one-day range of 12-05 still finds JS-4.
        QTest::newRow("between") << "" << "" << all << "2026-11-02" << "2026-12-02" << QStringList{"JS-2", "JS-3"};
        QTest::newRow("from") << "" << "" << all << "2026-12-02" << "" << QStringList{"JS-4", "JS-5"};
        QTest::newRow("to") << "" << "" << all << "" << "2026-11-01" << QStringList{"JS-1"};
        QTest::newRow("one day") << "" << "" << all << "2026-12-05" << "2026-12-05" << QStringList{"JS-4"};
    }
    void searchConditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        insertSend(QStringLiteral("JS-1"), QStringLiteral("路人"), QStringLiteral("2026-11-01"));
        insertSend(QStringLiteral("JS-2"), QStringLiteral("张三"), QStringLiteral("2026-11-20"), QStringLiteral("华东机电设备有限公司"), QStringLiteral("100%羊毛样布"));
        insertSend(QStringLiteral("JS-3"), QStringLiteral("张三"), QStringLiteral("2026-12-01"), QStringLiteral("苏州远大贸易行"), QStringLiteral("1000羊毛"));
        insertSend(QStringLiteral("JS-4"), QStringLiteral("李四"), QStringLiteral("2026-12-05"), QStringLiteral("华东机电设备有限公司"), QStringLiteral("型号A_1"));
        insertSend(QStringLiteral("JS-5"), QStringLiteral("王五"), QStringLiteral("2026-12-10"), QStringLiteral("华东机电设备有限公司"), QStringLiteral("型号AB1"));
        loginWith(codes);
        mdtest::Messages m;
        TfrmSearchSend w;
        w.show();
        // The search opens limited to the last 30 days of the real clock, so the limits are
        // cleared before the fixed 2026 dates are searched.
        noDates(&w);
        if (!from.isEmpty())
            w.dateFrom()->setValue(QDate::fromString(from, Qt::ISODate));
        if (!to.isEmpty())
            w.dateTo()->setValue(QDate::fromString(to, Qt::ISODate));
        if (!field.isEmpty()) {
            // A field with no line edit is treated as a combo box with typed text. qobject_cast
            // returns null for any other widget type.
            if (auto *e = box(&w, field))
                e->setText(text);
            else
                qobject_cast<QComboBox *>(w.filterBox(field))->setEditText(text);
        }
        click(&w, "btnSearch");
        QStringList got;
        // Codes are collected in result order. The list comparison therefore checks ordering as
        // well as membership.
        for (int r = 0; r < w.results()->rowCount(); ++r)
            got << w.results()->value(r, w.results()->fieldIndex(QStringLiteral("SendCode"))).toString();
        QCOMPARE(got, found);
        // No message may appear. If one does, its last text is printed in the failure.
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.last()));
    }

    // A company typed in the search fills that side's boxes from the
    // partner when exactly one matches, the name staying as typed; 交换
    // swaps the two names.
    void searchLooksUpPartners()
    {
        TfrmSearchSend w;
        w.show();
        // The default range is today's system date back 30 days, not the session's business date.
        QCOMPARE(w.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(w.dateTo()->value().toDate(), QDate::currentDate());
        // A partial name still fills the recipient's person, phones, zip and country from the
        // matching partner, while the box keeps the text as typed.
        box(&w, QStringLiteral("SendSjComp"))->setText(QStringLiteral("华东机电"));
        QCOMPARE(box(&w, QStringLiteral("SendSjComp"))->text(), QStringLiteral("华东机电"));
        QCOMPARE(box(&w, QStringLiteral("SendSjPerson"))->text(), QStringLiteral("王经理"));
        QCOMPARE(box(&w, QStringLiteral("SendSjMobile"))->text(), QStringLiteral("13800002222"));
        QCOMPARE(box(&w, QStringLiteral("SendSjTel"))->text(), QStringLiteral("021-5555 0101"));
        QCOMPARE(box(&w, QStringLiteral("SendSjZip"))->text(), QStringLiteral("201203"));
        QCOMPARE(box(&w, QStringLiteral("SendSjCountry"))->text(), QStringLiteral("中国"));
        // After 交换 the sender side holds the typed name and the filled details, and the recipient
        // side is left empty.
        click(&w, "btnExchange");
        QCOMPARE(box(&w, QStringLiteral("SendJjComp"))->text(), QStringLiteral("华东机电"));
        QCOMPARE(box(&w, QStringLiteral("SendJjPerson"))->text(), QStringLiteral("王经理"));
        QCOMPARE(box(&w, QStringLiteral("SendSjPerson"))->text(), QString());
        // Typing the shorter 华 on the sender side clears the details the earlier lookup had
        // filled.
        box(&w, QStringLiteral("SendJjComp"))->setText(QStringLiteral("华"));
        QCOMPARE(box(&w, QStringLiteral("SendJjPerson"))->text(), QString());
        QCOMPARE(box(&w, QStringLiteral("SendJjCountry"))->text(), QString());
    }

    // 显示 opens the register on the chosen row; 查找 opens the search.
    void showAndFind()
    {
        insertSend(QStringLiteral("JS-7"), QStringLiteral("张三"), QStringLiteral("2026-12-01"));
        mdtest::Messages m;
        Window<TfrmSend> win;
        click(&win.w, "btnFind");
        // The search is located by its tab name. The cast yields null if no such tab is open,
        // which the next check catches.
        auto *search = qobject_cast<TfrmSearchSend *>(FindTab(QStringLiteral("TsSearchSend")));
        QVERIFY(search);
        noDates(search);
        click(search, "btnSearch");
        QCOMPARE(search->results()->rowCount(), 1);
        // 显示 replaces the register's rows with the chosen shipment, even though JS-7 belongs to 张三
        // and the register otherwise lists only the operator's own rows.
        click(search, "btnShow");
        QCOMPARE(win.data()->rowCount(), 1);
        QCOMPARE(textOf(win.data(), "SendCode"), QStringLiteral("JS-7"));
        // Logging in with no codes makes the same 显示 click fail with kNoRight.
        loginWith({});
        click(search, "btnShow");
        QCOMPARE(m.last(), kNoRight);
        // The search tab was opened by the form rather than by this test, so it is deleted here
        // explicitly.
        delete search;
    }
};

QXTEST_REGISTER(SendTests, true);

#include "SendTests.moc"

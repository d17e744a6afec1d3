// Leave, travel and car-use records share one pattern: each case below runs
// over all three kinds, then each kind's own differences follow.
#include "RecordsFixture.h"

#include "shell/ModuleTabs.h"
#include "support/Mouse.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qx;
using namespace qx::records;
using namespace rtest;

namespace {

// One record kind, described as data: its table, its column names, its messages, its authority
// roots and its two window factories. Every data-driven case below reads the names it needs from
// here, so one test body serves leave, travel and car use alike.
struct Kind {
    // code is the number column, date and maker are stamped by 新建, auditor and auditDate are
    // filled by 审核 and cleared by 反审, and begin is the start time that 新建 sets to kBusiness.
    QString table, code, date, maker, auditor, auditDate, begin;
    // Columns that block a save when empty. required_data makes one row for each entry, and
    // clearing any one of them must bring up requiredMessage.
    QStringList required;
    QString requiredMessage;
    // Begin and end column pairs, each with the message shown when the end is earlier than the
    // begin. The car kind has two pairs and the others have one, so periods_data makes four rows
    // for car and two for each of the others.
    QList<ui::PeriodSpec> periods;
    QString root;       // authority root of the record window
    QString searchRoot; // of the search window's codes
    bool deptScope;     // the search's B4 means the department (else everyone)
    bool makerFragment; // the search's maker box matches anywhere
    QVariantMap valid;  // fills a record that saves
    // Name of the shell tab that holds the record window. cleanup deletes these tabs, and
    // showFromSearch looks the opened window up by this name.
    QString tab;
    // Each call builds a fresh window, and the caller owns it; the tests usually hand it straight
    // to shown().
    std::function<ui::RecordWindow *()> record;
    std::function<ui::SearchWindow *()> search;
};

// Any name other than leave or travel falls through to the car kind.
Kind kind(const QString &name)
{
    // The braced lists fill Kind by member order, so reordering or inserting members in Kind
    // shifts every value in these three returns.
    if (name == QLatin1String("leave"))
        return {"TLeave", "LCode", "LDate", "LMaker", "LAuditor", "LAuditDate", "LBeginTime",
                {"LCardID", "LName", "LSubject", "LType"}, QStringLiteral("请假类型、职工编号、职工名称、事由为必填项目！"),
                {{"LBeginTime", "LEndTime", QStringLiteral("请假止于不能早于请假起于！")}},
                "O02Y02A3", "O02Y02A3B11B", false, false,
                {{"LCardID", "E001"}, {"LName", "陈晓"}, {"LSubject", "家中有事"}, {"LType", "事假"}}, "TsLeave",
                [] { return new TfrmLeave; }, [] { return new TfrmSearchLeave; }};
    if (name == QLatin1String("travel"))
        return {"TTravel", "TCode", "TDate", "TMaker", "TAuditor", "TAuditDate", "TBeginTime",
                {"TCardID", "TName", "TSubject", "TType"}, QStringLiteral("出差类型、职工编号及姓名、事由为必填项目！"),
                {{"TBeginTime", "TEndTime", QStringLiteral("出差止于不能早于出差起于！")}},
                "O02Y02A4", "O02Y02A4B11B", true, false,
                {{"TCardID", "E002"}, {"TName", "王强"}, {"TSubject", "拜访华东机电"}, {"TType", "国内出差"}}, "TsTravel",
                [] { return new TfrmTravel; }, [] { return new TfrmSearchTravel; }};
    return {"TPrivateCar", "PCarCode", "PCarDate", "PCarMaker", "PCarAuditor", "PCarAuditDate", "PCarBeginTime",
            {"PCarType", "PCarPlate"}, QStringLiteral("用车类型、车牌号码为必填项目！"),
            {{"PCarBeginFTime", "PCarEndFTime", QStringLiteral("预回程时不能早于预出车时！")},
             {"PCarBeginTime", "PCarEndTime", QStringLiteral("回程时间不能早于出车时间！")}},
            "O02Y02A2", "O02Y02A2B10B", true, true,
            {{"PCarType", "公务用车"}, {"PCarPlate", "浙A·12345"}}, "TsPrivateCar",
            [] { return new TfrmPrivateCar; }, [] { return new TfrmSearchPrivateCar; }};
}

// Data rows are named after these entries. The last entry reaches kind() only through its
// fallthrough return.
const QStringList kKinds{QStringLiteral("leave"), QStringLiteral("travel"), QStringLiteral("car")};

template <class W>
std::unique_ptr<W> shown(W *w)
{
    // Every window is laid out at the same 1366×640 size before it is shown.
    w->resize(1366, 640);
    w->show();
    // Ownership passes to the unique_ptr, so the window is destroyed when the test function
    // returns.
    return std::unique_ptr<W>(w);
}

// Writes a row straight to the table, bypassing the window. The number, maker and date given here
// always win over anything in more.
void insertRecord(const Kind &k, const QString &code, const QString &maker, const QDate &date, QVariantMap more = {})
{
    more.insert(k.code, code);
    more.insert(k.maker, maker);
    more.insert(k.date, date);
    // The valid fields are added only where more lacks the key, so a caller can override any one
    // of them. searchTexts uses this to set TApplicant on travel rows.
    for (auto it = k.valid.cbegin(); it != k.valid.cend(); ++it)
        if (!more.contains(it.key()))
            more.insert(it.key(), it.value());
    InsertRow(k.table, more);
}

// Sets the values through the window's data set rather than by typing, so editor input handling is
// not involved.
void fill(DataSet *d, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        d->setField(it.key(), it.value());
}

// One row per kind, named leave, travel and car.
void addKinds()
{
    QTest::addColumn<QString>("name");
    for (const QString &n : kKinds)
        QTest::newRow(qPrintable(n)) << n;
}

} // namespace

class AdminRecordTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // Each test function starts on its own scratch database.
    void init() { m_db = freshDb(); }
    void cleanup()
    {
        // Record windows that a search opened live in shell tabs, not in the test's unique_ptrs.
        // They are deleted here, before the database goes away. delete is a no-op for a tab that
        // was never opened.
        for (const char *tab : {"TsLeave", "TsTravel", "TsPrivateCar"})
            delete shell::FindTab(QLatin1String(tab));
        m_db.reset();
    }

    void listsOwnNewestFirst_data() { addKinds(); }
    // The window lists only its operator's records, newest first.
    void listsOwnNewestFirst()
    {
        QFETCH(QString, name);
        const Kind k = kind(name);
        // Two of the three rows are Admin's. 张三's A-2 must not be listed, and A-3, dated 12-05,
        // must come before A-1, dated 11-01.
        insertRecord(k, "A-1", "Admin", QDate(2026, 11, 1));
        insertRecord(k, "A-2", "张三", QDate(2026, 12, 1));
        insertRecord(k, "A-3", "Admin", QDate(2026, 12, 5));
        auto w = shown(k.record());
        QCOMPARE(column(w->data(), k.code), (QStringList{"A-3", "A-1"}));
        // The count label counts only the listed rows, so it reads 2, not 3.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblRecNo"))->text(), QStringLiteral("记录总数：2 条"));
    }

    void newAndRenumber_data() { addKinds(); }
    // 新建 stamps number, date, maker and start time; a number taken
    // meanwhile is drawn again on saving; a refused write loses nothing.
    void newAndRenumber()
    {
        QFETCH(QString, name);
        const Kind k = kind(name);
        // m collects the text and title of every message box shown while it exists.
        mdtest::Messages m;
        auto w = shown(k.record());
        click(w.get(), "btnNew");
        DataSet *d = w->data();
        const QString shownNo = textOf(d, k.code);
        // The number offered by 新建 must equal what numberFor gives for the table, which is still
        // empty at this point.
        QCOMPARE(shownNo, numberFor(k.table));
        QCOMPARE(d->field(k.date).toDate(), kBusiness.date());
        QCOMPARE(textOf(d, k.maker), QStringLiteral("Admin"));
        QCOMPARE(toDateTime(d->field(k.begin)), kBusiness);
        // While a new record is being edited, 新建 and 审核 are off and 保存 is on.
        QVERIFY(!enabled(w.get(), "btnNew") && !enabled(w.get(), "btnAudit") && enabled(w.get(), "btnSave"));
        // Another operator's row now holds the number that the window is showing.
        insertRecord(k, shownNo, "张三", kBusiness.date());
        fill(d, k.valid);
        // Admin's insert is made to fail. The save must then leave the window editing, with all
        // its fields, while the table still holds only 张三's row.
        mdtest::refuse(k.table, QStringLiteral("insert"), k.maker, QStringLiteral("Admin"));
        click(w.get(), "btnSave");
        QVERIFY(w->isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 1);
        mdtest::allow(k.table, QStringLiteral("insert"));
        // Once inserts are allowed again, the save has to draw a number other than the one already
        // taken.
        click(w.get(), "btnSave");
        QVERIFY2(!w->isEditing(), qPrintable(m.last()));
        const QString saved = textOf(d, k.code);
        QVERIFY(saved != shownNo);
        // Exactly one row carries the new number, and Admin made it.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = ? and %3 = 'Admin'").arg(k.table, k.code, k.maker), {saved}), 1);
    }

    // One row for each kind and each of its required columns, named like "leave LCardID". That
    // gives 4 + 4 + 2 = 10 rows.
    void required_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        for (const QString &n : kKinds)
            for (const QString &f : kind(n).required)
                QTest::newRow(qPrintable(n + u' ' + f)) << n << f;
    }
    // Each required field refuses the save with the kind's own message.
    void required()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        const Kind k = kind(name);
        mdtest::Messages m;
        auto w = shown(k.record());
        click(w.get(), "btnNew");
        fill(w->data(), k.valid);
        // Only this one field is cleared; all the others keep their valid values, so the message
        // can only come from it.
        w->data()->setField(field, QString());
        click(w.get(), "btnSave");
        QCOMPARE(m.last(), k.requiredMessage);
        QCOMPARE(m.titles.last(), QStringLiteral("提示"));
        QVERIFY(w->isEditing());
        // Nothing is written when the save is refused.
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 0);
    }

    // Each period gets two rows: the end one minute before the start (-1) and the end at the start
    // (0).
    void periods_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("endAfterMinutes");
        for (const QString &n : kKinds)
            for (int p = 0; p < kind(n).periods.size(); ++p) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 end before").arg(n).arg(p))) << n << p << -1;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 same time").arg(n).arg(p))) << n << p << 0;
            }
    }
    // A period that ends before it starts is refused; an instant one is not.
    void periods()
    {
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(int, endAfterMinutes);
        const Kind k = kind(name);
        const ui::PeriodSpec p = k.periods.at(period);
        mdtest::Messages m;
        auto w = shown(k.record());
        click(w.get(), "btnNew");
        fill(w->data(), k.valid);
        // With -1 the end is 08:29 on 2026-12-14 against a start of 08:30; with 0 both are 08:30.
        const QDateTime start(QDate(2026, 12, 14), QTime(8, 30));
        w->data()->setField(p.begin, start);
        w->data()->setField(p.end, start.addSecs(60 * endAfterMinutes));
        click(w.get(), "btnSave");
        // A negative offset must be refused with this period's own message; an equal time must
        // save.
        if (endAfterMinutes < 0) {
            QCOMPARE(m.last(), p.message);
            QVERIFY(w->isEditing());
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 0);
        } else {
            QVERIFY2(!w->isEditing(), qPrintable(m.last()));
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 1);
        }
    }

    // Readings are typed as strings, and an empty string leaves the box blank. Only an end below
    // the start is refused. The pair 12580.5 and 12580.4 shows that a difference of a tenth
    // already counts, while an equal reading saves.
    void mileage_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("saved");
        QTest::newRow("back below the start") << "12580.5" << "12480" << false;
        QTest::newRow("a tenth below") << "12580.5" << "12580.4" << false;
        QTest::newRow("not moved") << "12580.5" << "12580.5" << true;
        QTest::newRow("a trip") << "12580.5" << "12736" << true;
        QTest::newRow("no start reading") << "" << "12736" << true;
        QTest::newRow("no return reading yet") << "12580.5" << "" << true;
    }
    // A return reading below the start is refused in plain words: the
    // record stays open with all that was typed and nothing is written;
    // put right, it saves.
    void mileage()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, saved);
        mdtest::Messages m;
        Window<TfrmPrivateCar> win;
        // The window is activated so that the real mouse and key events below reach its editors.
        QVERIFY(qxtest::activate(&win.w));
        QTest::mouseClick(win.w.button(QStringLiteral("btnNew")), Qt::LeftButton);
        fill(win.data(), kind(QStringLiteral("car")).valid);
        // Types the way a user does: click into the box, select all, delete, then type. The value
        // therefore passes through the editor's own input handling instead of going in through
        // setField.
        auto type = [&](const char *field, const QString &text) {
            auto *box = qobject_cast<QLineEdit *>(win.w.editor(QLatin1String(field)));
            QVERIFY(box && !box->isReadOnly());
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, text);
        };
        type("PCarBeginMileage", begin);
        type("PCarEndMileage", end);
        // Fuel costs are typed as well, so the check can show that a refused save keeps every
        // typed value, not only the mileage.
        type("PCarFuelCosts", QStringLiteral("320"));
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        // A row marked saved ends here after checking for one stored row.
        if (saved) {
            QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
            QCOMPARE(count(QStringLiteral("select count(*) from TPrivateCar")), 1);
            return;
        }
        // Comparing whole lists proves that exactly one message was shown, with this title.
        QCOMPARE(m.texts, QStringList{QStringLiteral("回程里程不能小于开始里程！")});
        QCOMPARE(m.titles, QStringList{QStringLiteral("提示")});
        QVERIFY(win.w.isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from TPrivateCar")), 0);
        // Every typed value is still in the data set after the refusal, including the plate that
        // fill() set.
        QCOMPARE(win.data()->field(QStringLiteral("PCarBeginMileage")).toDouble(), begin.toDouble());
        QCOMPARE(win.data()->field(QStringLiteral("PCarEndMileage")).toDouble(), end.toDouble());
        QCOMPARE(win.data()->field(QStringLiteral("PCarFuelCosts")).toDouble(), 320.0);
        QCOMPARE(textOf(win.data(), QStringLiteral("PCarPlate")), QStringLiteral("浙A·12345"));
        // With the end corrected to 12736, which is above 12580.5, the same open record saves, and
        // the start reading is stored unchanged.
        type("PCarEndMileage", QStringLiteral("12736"));
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(QueryValue(QStringLiteral("select PCarEndMileage from TPrivateCar")).toDouble(), 12736.0);
        QCOMPARE(QueryValue(QStringLiteral("select PCarBeginMileage from TPrivateCar")).toDouble(), begin.toDouble());
    }

    void auditEditDelete_data() { addKinds(); }
    // 审核/反审 toggle on one code; an audited record refuses 编辑 but is
    // deleted after the question; Cancel keeps it.
    void auditEditDelete()
    {
        QFETCH(QString, name);
        const Kind k = kind(name);
        insertRecord(k, "A-1", "Admin", QDate(2026, 12, 1));
        mdtest::Messages m;
        auto w = shown(k.record());
        // The caption is read afresh at each call, because 审核 and 反审 swap the same button's text.
        auto caption = [&w] { return w->button(QStringLiteral("btnAudit"))->text(); };
        QCOMPARE(caption(), QStringLiteral("审核 &A"));
        click(w.get(), "btnAudit");
        QCOMPARE(caption(), QStringLiteral("反审 &A"));
        // Auditing writes Admin into the auditor column and the business date into the audit-date
        // column.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = 'Admin' and %3 = ?").arg(k.table, k.auditor, k.auditDate),
                       {kBusiness.date()}),
                 1);
        // An audited record refuses 编辑 with kAudited and does not enter editing.
        click(w.get(), "btnEdit");
        QCOMPARE(m.last(), kAudited);
        QVERIFY(!w->isEditing());
        click(w.get(), "btnAudit");
        QCOMPARE(caption(), QStringLiteral("审核 &A"));
        // 反审 sets both audit columns back to null.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 is null and %3 is null").arg(k.table, k.auditor, k.auditDate)), 1);
        // The record is audited again, so the delete below is tried on an audited record.
        click(w.get(), "btnAudit");
        // Answering No to the question keeps the row.
        m.answer = false;
        click(w.get(), "btnDel");
        QCOMPARE(m.last(), kDeleteQuestion);
        QCOMPARE(m.titles.last(), QStringLiteral("询问"));
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 1);
        // Answering Yes deletes it.
        m.answer = true;
        click(w.get(), "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 0);
    }

    void deleteOnEmptyList_data() { addKinds(); }
    // With no records listed, 删除 shows only kNothingToDelete.
    void deleteOnEmptyList()
    {
        QFETCH(QString, name);
        mdtest::Messages m;
        auto w = shown(kind(name).record());
        click(w.get(), "btnDel");
        QCOMPARE(m.texts, QStringList{kNothingToDelete});
    }

    // Six commands for each kind give 18 rows.
    void rights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("button");
        for (const QString &n : kKinds)
            for (const char *b : {"btnNew", "btnEdit", "btnCopy", "btnDel", "btnAudit", "btnExport"})
                QTest::newRow(qPrintable(n + u' ' + QLatin1String(b))) << n << QString::fromLatin1(b);
    }
    // Without its code a command says so and changes nothing; print is
    // simply off.
    void rights()
    {
        QFETCH(QString, name);
        QFETCH(QString, button);
        const Kind k = kind(name);
        // The row lets the checks below show that the table is unchanged: still one row, and still
        // unaudited.
        insertRecord(k, "A-1", "路人", QDate(2026, 12, 1));
        // The operator holds no authority codes at all.
        actAs({});
        mdtest::Messages m;
        auto w = shown(k.record());
        // 打印 is simply disabled, without any message, whereas the commands below are clickable and
        // answer with kNoRight.
        QVERIFY(!enabled(w.get(), "btnPrint"));
        click(w.get(), qPrintable(button));
        QCOMPARE(m.texts, QStringList{kNoRight});
        QVERIFY(!w->isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 is null").arg(k.table, k.auditor)), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(k.table)), 1);
    }

    // Four records by four makers are searched under three levels of code: none, the one ending in
    // 4, and the one ending in 5.
    void searchScope_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("held"); // "", "B4", "B5"
        QTest::addColumn<QStringList>("found");
        for (const QString &n : kKinds) {
            const Kind k = kind(n);
            // With no code held only S-1 is found, so S-1's maker is the operator that actAs sets.
            QTest::newRow(qPrintable(n + u" own")) << n << QString() << QStringList{"S-1"};
            // For department-scoped kinds the code ending in 4 adds S-2. For leave the same code
            // finds all four records.
            QTest::newRow(qPrintable(n + u" B4")) << n << QStringLiteral("4")
                                                  << (k.deptScope ? QStringList{"S-1", "S-2"} : QStringList{"S-1", "S-2", "S-3", "S-4"});
            // Only the department-scoped kinds have a code ending in 5, and it finds all four.
            // That makes two rows for leave and three each for travel and car.
            if (k.deptScope)
                QTest::newRow(qPrintable(n + u" B5")) << n << QStringLiteral("5") << QStringList{"S-1", "S-2", "S-3", "S-4"};
        }
    }
    // The search shows the operator's own records, his department's (a
    // maker without an operator row belongs to none) or everyone's.
    void searchScope()
    {
        QFETCH(QString, name);
        QFETCH(QString, held);
        QFETCH(QStringList, found);
        const Kind k = kind(name);
        insertRecord(k, "S-1", "路人", QDate(2026, 12, 1));
        insertRecord(k, "S-2", "张三", QDate(2026, 12, 2));
        insertRecord(k, "S-3", "王五", QDate(2026, 12, 3));
        insertRecord(k, "S-4", "已离职", QDate(2026, 12, 4));
        // The held code is the search root followed by the digit, or no code at all.
        actAs(held.isEmpty() ? QStringList() : QStringList{k.searchRoot + held});
        auto s = shown(k.search());
        // The date limits are taken out of play, so only the scope decides what is found.
        noDates(s.get());
        click(s.get(), "btnSearch");
        QStringList got = column(s->results(), k.code);
        // Sorted, because the scope test checks membership, not order.
        got.sort();
        QCOMPARE(got, found);
    }

    // "50" matches X-50% and X-500 but not X-O'B. "50%" finds only X-50%, because % is literal.
    // "X_5" finds nothing, because _ is literal too. A maker fragment matches only where
    // makerFragment is set, which is the car kind.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        for (const QString &n : kKinds) {
            const Kind k = kind(n);
            QTest::newRow(qPrintable(n + u" code fragment")) << n << k.code << "50" << QStringList{"X-50%", "X-500"};
            QTest::newRow(qPrintable(n + u" % taken literally")) << n << k.code << "50%" << QStringList{"X-50%"};
            QTest::newRow(qPrintable(n + u" _ taken literally")) << n << k.code << "X_5" << QStringList();
            QTest::newRow(qPrintable(n + u" whole maker")) << n << k.maker << "张三" << QStringList{"X-500"};
            QTest::newRow(qPrintable(n + u" maker fragment")) << n << k.maker << "张"
                                                              << (k.makerFragment ? QStringList{"X-500"} : QStringList());
            QTest::newRow(qPrintable(n + u" quote in text")) << n << k.code << "O'B" << QStringList{"X-O'B"};
        }
        // One extra travel row: the applicant is matched anywhere in the text.
        QTest::newRow("travel applicant anywhere") << "travel" << "TApplicant" << "经理" << QStringList{"X-500"};
    }
    // Typed texts are values, never statement text or patterns.
    void searchTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        const Kind k = kind(name);
        insertRecord(k, "X-50%", "Admin", QDate(2026, 12, 1));
        // For travel the override goes to TApplicant. For the other kinds the key is the maker
        // column, which the maker argument sets to the same 张三 anyway.
        insertRecord(k, "X-500", "张三", QDate(2026, 12, 1), {{k.table == QLatin1String("TTravel") ? "TApplicant" : k.maker, "张三"}});
        if (k.table == QLatin1String("TTravel"))
            Query(QStringLiteral("update TTravel set TApplicant = '销售部王经理' where TCode = 'X-500'"));
        // A code containing a quote checks that typed text is bound as a value.
        insertRecord(k, "X-O'B", "Admin", QDate(2026, 12, 1));
        auto s = shown(k.search());
        noDates(s.get());
        setFilter(s.get(), field, typed);
        // Enter in the box runs the search.
        QWidget *box = s->filterBox(field);
        // A combo filter box takes the key through its line edit.
        if (auto *c = qobject_cast<QComboBox *>(box))
            box = c->lineEdit();
        QTest::keyClick(box, Qt::Key_Return);
        QStringList got = column(s->results(), k.code);
        got.sort();
        QCOMPARE(got, found);
    }

    // D-1 to D-3 are dated 12-01 to 12-03. An invalid QDate leaves that bound open. The one-day
    // row shows that both bounds are inclusive.
    void searchDates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("found");
        for (const QString &n : kKinds) {
            QTest::newRow(qPrintable(n + u" range")) << n << QDate(2026, 12, 2) << QDate(2026, 12, 3) << QStringList{"D-2", "D-3"};
            QTest::newRow(qPrintable(n + u" one day")) << n << QDate(2026, 12, 2) << QDate(2026, 12, 2) << QStringList{"D-2"};
            QTest::newRow(qPrintable(n + u" from only")) << n << QDate(2026, 12, 3) << QDate() << QStringList{"D-3"};
            QTest::newRow(qPrintable(n + u" to only")) << n << QDate() << QDate(2026, 12, 1) << QStringList{"D-1"};
        }
    }
    void searchDates()
    {
        QFETCH(QString, name);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, found);
        const Kind k = kind(name);
        for (int i = 1; i <= 3; ++i)
            insertRecord(k, QStringLiteral("D-%1").arg(i), "Admin", QDate(2026, 12, i));
        auto s = shown(k.search());
        // An open bound is passed as a null QVariant, not as an invalid date.
        s->dateFrom()->setValue(from.isValid() ? QVariant(from) : QVariant());
        s->dateTo()->setValue(to.isValid() ? QVariant(to) : QVariant());
        click(s.get(), "btnSearch");
        QStringList got = column(s->results(), k.code);
        got.sort();
        QCOMPARE(got, found);
    }

    void showFromSearch_data() { addKinds(); }
    // 显示 needs its code and then loads the chosen record, whoever made it.
    void showFromSearch()
    {
        QFETCH(QString, name);
        const Kind k = kind(name);
        insertRecord(k, "V-1", "张三", QDate(2026, 12, 1));
        insertRecord(k, "V-2", "路人", QDate(2026, 12, 2));
        // This code is enough to find both records, but it does not allow 显示.
        actAs({k.searchRoot + (k.deptScope ? u'5' : u'4')});
        mdtest::Messages m;
        auto s = shown(k.search());
        noDates(s.get());
        click(s.get(), "btnSearch");
        QCOMPARE(s->results()->rowCount(), 2);
        // Without the show right, 显示 answers kNoRight and opens no tab.
        click(s.get(), "btnShow");
        QCOMPARE(m.texts, QStringList{kNoRight});
        QVERIFY(!shell::FindTab(k.tab));
        // The results are already loaded, so 显示 is retried under the code ending in 1 without
        // searching again.
        actAs({k.searchRoot + u'1'});
        // The current row is set to V-1 by its position in the results, because the order of the
        // results is not fixed here.
        s->results()->setCurrentRow(int(column(s->results(), k.code).indexOf(QStringLiteral("V-1"))));
        click(s.get(), "btnShow");
        auto *r = qobject_cast<ui::RecordWindow *>(shell::FindTab(k.tab));
        QVERIFY(r);
        // The opened record window holds V-1 alone, even though 张三 made it.
        QCOMPARE(column(r->data(), k.code), QStringList{"V-1"});
    }
};

QXTEST_REGISTER(AdminRecordTests, true);
#include "AdminRecordTests.moc"

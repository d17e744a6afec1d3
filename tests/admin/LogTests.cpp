// The operation log: search conditions, deleting and clearing, the
// authority picker, export and the print button.
#include "AdminFixture.h"
#include "support/Mouse.h"

#include "admin/LogFrm.h"
#include "core/DataSet.h"
#include "shell/ModuleRegistry.h"
#include "widgets/FieldBinding.h"
#include "widgets/RecordCount.h"

#include <QLabel>

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using qx::admin::TfrmLog;

namespace {
// Inserts one SysLog row. The timestamp is parsed to the minute with "yyyy-MM-dd hh:mm", so seeds
// can sit at 00:00 and 23:59 and probe whether a date bound covers a whole day.
void logRow(const QString &when, const QString &code, const QString &name, const QString &dept, const QString &authority)
{
    qx::InsertRow(QStringLiteral("SysLog"), {{"LogDate", QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd hh:mm"))},
                                             {"LogOCode", code}, {"LogOName", name}, {"LogODept", dept}, {"LogACode", authority}});
}

// Five rows, LogID 1..5 in this order.
void seedLog()
{
    // Rows 1 and 4 sit at the very start and end of their days, which the date rows of search_data
    // rely on. Rows 3 and 5 carry a quote, % and _ in the authority code, and row 5 has a % in the
    // name, so the search can be checked for taking these literally.
    logRow(QStringLiteral("2026-03-01 00:00"), QStringLiteral("0001"), QStringLiteral("Admin"), QStringLiteral("总经理办公室"), QStringLiteral("S01M03"));
    logRow(QStringLiteral("2026-03-01 17:45"), QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("销售部"), QStringLiteral("S01M05E01"));
    logRow(QStringLiteral("2026-03-02 09:00"), QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("销售部"), QStringLiteral("X'9%"));
    logRow(QStringLiteral("2026-03-03 23:59"), QStringLiteral("0001"), QStringLiteral("Admin"), QStringLiteral("总经理办公室"), QStringLiteral("S01M03"));
    logRow(QStringLiteral("2026-03-04 08:00"), QStringLiteral("0003"), QStringLiteral("王%"), QStringLiteral("销售部"), QStringLiteral("X_9%"));
}

// Collects the LogID of every row in the form's data set, in display order, so a result can be
// compared with a plain id list. A set with no rows gives an empty list.
QList<int> shownNames(TfrmLog &w)
{
    QList<int> out;
    qx::DataSet *d = w.dataSet();
    for (int r = 0; r < d->rowCount(); ++r)
        out << d->value(r, QStringLiteral("LogID")).toInt();
    return out;
}
} // namespace

class LogTests : public QObject, atest::Base {
    Q_OBJECT
private slots:
    // Empties SysLog after start(), so each test sees only the rows it seeds and the rows the form
    // logs itself.
    void init()
    {
        start();
        qx::Query(QStringLiteral("delete from SysLog"));
    }
    void cleanup() { stop(); }

    // Each row gives the six filter inputs and the LogIDs the search must show. An empty string
    // leaves that input untouched, and for the dates it leaves the date box unset.
    void search_data()
    {
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("authority");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("nothing filled: everything in order") << "" << "" << "" << "" << "" << "" << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("user code") << "0002" << "" << "" << "" << "" << "" << QList<int>{2, 3};
        QTest::newRow("user name") << "" << "Admin" << "" << "" << "" << "" << QList<int>{1, 4, 6};
        QTest::newRow("name with % taken literally") << "" << "王%" << "" << "" << "" << "" << QList<int>{5};
        QTest::newRow("department and code") << "0002" << "" << "销售部" << "S01M05E01" << "" << "" << QList<int>{2};
        QTest::newRow("code with quote taken literally") << "" << "" << "" << "X'9%" << "" << "" << QList<int>{3};
        // If _ acted as a single-character wildcard, "X_9%" would also match row 3's "X'9%". Only
        // row 5 is expected.
        QTest::newRow("code with _ taken literally") << "" << "" << "" << "X_9%" << "" << "" << QList<int>{5};
        QTest::newRow("from only") << "" << "" << "" << "" << "2026-03-02" << "" << QList<int>{3, 4, 5, 6};
        // Row 4 at 23:59 on 2026-03-03 is included, so the end date reaches the day's last minute.
        // Row 5 (03-04) and row 6, logged at run time, fall after it.
        QTest::newRow("to only: the whole last day") << "" << "" << "" << "" << "" << "2026-03-03" << QList<int>{1, 2, 3, 4};
        // Rows 1 (00:00) and 2 (17:45) both lie on 03-01. A start and end on the same date must
        // therefore span that whole day.
        QTest::newRow("same day twice: that whole day") << "" << "" << "" << "" << "2026-03-01" << "2026-03-01" << QList<int>{1, 2};
        QTest::newRow("period") << "" << "" << "" << "" << "2026-03-02" << "2026-03-03" << QList<int>{3, 4};
        // No seeded user code contains "9", so the list and the record count are both empty.
        QTest::newRow("nothing matches") << "9" << "" << "" << "" << "" << "" << QList<int>{};
    }
    void search()
    {
        QFETCH(QString, userCode);
        QFETCH(QString, userName);
        QFETCH(QString, dept);
        QFETCH(QString, authority);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, ids);
        seedLog();
        TfrmLog w;
        atest::setText(&w, "edtLogOCode", userCode);
        // Name and department are typed into the LookupCombo as text, not picked from its list.
        // Picking is covered by operatorPickedWithTheMouse.
        w.findChild<qx::ui::LookupCombo *>(QStringLiteral("cbbLogOName"))->setText(userName);
        w.findChild<qx::ui::LookupCombo *>(QStringLiteral("cbbLogODept"))->setText(dept);
        atest::setText(&w, "edtLogACode", authority);
        // In the rows without dates the boxes keep their initial values. The "nothing filled" row
        // shows that these values must not restrict the search.
        if (!from.isEmpty())
            w.findChild<qx::ui::DateBox *>(QStringLiteral("dtpFrom"))->setDate(QDate::fromString(from, Qt::ISODate));
        if (!to.isEmpty())
            w.findChild<qx::ui::DateBox *>(QStringLiteral("dtpTo"))->setDate(QDate::fromString(to, Qt::ISODate));
        atest::click(&w, "btnFind");
        // The search must raise no message. If it does, the joined texts become the failure
        // message.
        QVERIFY2(msgs->texts.isEmpty(), qPrintable(msgs->texts.join(QLatin1Char('|'))));
        // The search's own check is logged first, as row 6 (Admin, now).
        QCOMPARE(shownNames(w), ids);
        // The count label must read as RecordCountText gives for the number of expected ids,
        // including zero.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblRecNo"))->text(), qx::ui::RecordCountText(ids.size()));
    }

    // An end before the start is said at once and nothing is searched.
    void reversedDatesSearchNothing()
    {
        seedLog();
        TfrmLog w;
        w.findChild<qx::ui::DateBox *>(QStringLiteral("dtpFrom"))->setDate(QDate(2026, 3, 3));
        w.findChild<qx::ui::DateBox *>(QStringLiteral("dtpTo"))->setDate(QDate(2026, 3, 1));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnFind")), Qt::LeftButton);
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("“日期止于”早于“日期始于”，这样查不到任何记录。\n请改正日期范围后再查询。")});
        // The data set stays closed, so the reversed range ran no query.
        QVERIFY(!w.dataSet()->isOpen());
        // With the end corrected, the 03-03..03-03 range matches only row 4 at 23:59. The message
        // count stays at 1, so the corrected search adds no message.
        w.findChild<qx::ui::DateBox *>(QStringLiteral("dtpTo"))->setDate(QDate(2026, 3, 3));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnFind")), Qt::LeftButton);
        QCOMPARE(msgs->texts.size(), 1);
        QCOMPARE(shownNames(w), (QList<int>{4}));
    }

    // Unknown codes have no name; logins are named though they have no
    // authority row.
    void unknownCodeHasEmptyName()
    {
        seedLog();
        // These become LogIDs 6 and 7: a failed login with no user code and a login. Their
        // authority codes have no authority row but must still get names.
        logRow(QStringLiteral("2026-03-05 08:00"), QString(), QStringLiteral("王%"), QString(), QStringLiteral("LOGIN-FAIL"));
        logRow(QStringLiteral("2026-03-05 08:01"), QStringLiteral("0003"), QStringLiteral("王%"), QString(), QStringLiteral("LOGIN"));
        TfrmLog w;
        atest::click(&w, "btnFind");
        qx::DataSet *d = w.dataSet();
        // Data-set index 0 is row 1 (S01M03), which has a name. Index 2 is row 3 ("X'9%"), an
        // unknown code, which has none.
        QCOMPARE(d->value(0, QStringLiteral("AuthorityName")).toString(), QStringLiteral("管理操作员"));
        QVERIFY(d->value(2, QStringLiteral("AuthorityName")).toString().isEmpty());
        QCOMPARE(d->value(5, QStringLiteral("AuthorityName")).toString(), QStringLiteral("登录失败"));
        QCOMPARE(d->value(6, QStringLiteral("AuthorityName")).toString(), QStringLiteral("登录系统"));
    }

    void refusedWithoutAuthority()
    {
        seedLog();
        mdtest::loginNobody();
        TfrmLog w;
        atest::click(&w, "btnFind");
        QCOMPARE(msgs->texts, QStringList{atest::kNoRight});
        QVERIFY(!w.dataSet()->isOpen());
        // The count stays at the five seeded rows, so a refused search logs no check row.
        QCOMPARE(atest::count(QStringLiteral("select count(*) from SysLog")), 5);
    }

    void deleteCurrentRow_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QList<int>>("left");
        // The delete's own check (row 7) is logged before the row goes.
        QTest::newRow("confirmed") << true << QList<int>{1, 3, 4, 5, 6, 7};
        QTest::newRow("cancelled") << false << QList<int>{1, 2, 3, 4, 5, 6, 7};
    }
    void deleteCurrentRow()
    {
        QFETCH(bool, confirm);
        QFETCH(QList<int>, left);
        seedLog();
        TfrmLog w;
        atest::click(&w, "btnFind");
        // Index 1 is LogID 2. Row 6 comes from the search and row 7 from the delete's check, and
        // both stay whether or not the delete is confirmed.
        w.dataSet()->setCurrentRow(1);
        msgs->answer = confirm;
        atest::click(&w, "btnDelete");
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("删除操作不可恢复，您确定要删除当前操作日志吗？")});
        QCOMPARE(msgs->titles, QStringList{QStringLiteral("询问")});
        QList<int> ids;
        // Reads the ids straight from the table, so this check does not depend on the form's list.
        // The final check requires the list to drop id 2 only when the delete is confirmed.
        QSqlQuery q = qx::Query(QStringLiteral("select LogID from SysLog order by LogID"));
        while (qx::NextRow(q))
            ids << q.value(0).toInt();
        QCOMPARE(ids, left);
        QCOMPARE(shownNames(w).contains(2), !confirm);
    }

    void clearEmptiesTheLog_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("left");
        // Cancelled after a search: 5 seeds + search check + clear check = 7. Without a search: 5
        // + clear check = 6. Confirmed: 0, so the clear's own check row is removed along with the
        // rest.
        QTest::newRow("confirmed after a search") << true << true << 0;
        QTest::newRow("cancelled") << true << false << 7;
        QTest::newRow("no result list open") << false << true << 6;
    }
    void clearEmptiesTheLog()
    {
        QFETCH(bool, searched);
        QFETCH(bool, confirm);
        QFETCH(int, left);
        seedLog();
        TfrmLog w;
        if (searched)
            atest::click(&w, "btnFind");
        msgs->answer = confirm;
        atest::click(&w, "btnClear");
        QCOMPARE(msgs->texts, QStringList{QStringLiteral("清空操作不可恢复，您确定要清空所有操作日志吗？")});
        QCOMPARE(atest::count(QStringLiteral("select count(*) from SysLog")), left);
        // Only after a search is the data set open to inspect. A confirmed clear must leave it
        // with no rows.
        if (searched && confirm)
            QCOMPARE(w.dataSet()->rowCount(), 0);
    }

    void pickerFillsCodeAndName_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("double click on a leaf") << true;
        QTest::newRow("OK button") << false;
    }
    void pickerFillsCodeAndName()
    {
        QFETCH(bool, doubleClick);
        TfrmLog w;
        // The runner stands in for showing the picker. It makes the item with the given label
        // current, then either emits a double-click on it or presses OK, and returns the dialog's
        // result.
        qx::ui::SetDialogRunner([doubleClick](QDialog *d) {
            auto *tree = d->findChild<QTreeWidget *>(QStringLiteral("tvAuthority"));
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->text(0) == QStringLiteral("01050402-删除")) {
                    tree->setCurrentItem(*it);
                    if (doubleClick)
                        emit tree->itemDoubleClicked(*it, 0);
                }
            if (!doubleClick)
                d->findChild<QAbstractButton *>(QStringLiteral("btnOK"))->click();
            // Returning d->result() passes on whatever accept or reject the double-click or OK
            // button set.
            return d->result();
        });
        atest::click(&w, "btnChooseAuthority");
        // Both paths must fill the authority code edit and the name edit.
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtLogACode"))->text(), QStringLiteral("S01M05E02"));
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("edtAuthorityName"))->text(), QStringLiteral("删除"));
    }

    void printButtonFollowsAuthority_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        // The state value is passed to setRight for operator 0001 and print authority S01M05E05.
        // "held" expects the print button enabled, "not held" expects it disabled.
        QTest::newRow("held") << 2 << true;
        QTest::newRow("not held") << 1 << false;
    }
    void printButtonFollowsAuthority()
    {
        QFETCH(int, state);
        QFETCH(bool, enabled);
        atest::setRight(QStringLiteral("0001"), QStringLiteral("S01M05E05"), state);
        TfrmLog w;
        // Shows the form so the button's enabled state reflects its setup.
        w.show();
        QCOMPARE(atest::enabled(&w, "btnPrint"), enabled);
        QCOMPARE(atest::count(QStringLiteral("select count(*) from SysLog")), 0); // a silent check
    }

    void exportWritesTheResult()
    {
        seedLog();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        TfrmLog w;
        atest::click(&w, "btnFind");
        // The runner answers only a QFileDialog and returns 0 for any other dialog. It accepts
        // with the csv filter and the temporary path selected.
        qx::ui::SetDialogRunner([&](QDialog *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            if (!fd)
                return 0;
            fd->selectNameFilter(fd->nameFilters().at(1)); // csv
            fd->selectFile(path);
            return int(QDialog::Accepted);
        });
        atest::click(&w, "btnExport");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The file, read as UTF-8, must contain the authority-name column header and row 5's name.
        QVERIFY(text.contains(QStringLiteral("权限名称")));
        QVERIFY(text.contains(QStringLiteral("王%")));
    }

    void menuEntriesAreRegistered()
    {
        // These registry lookups need no form.
        QVERIFY(qx::shell::HasCommand(QStringLiteral("TfrmPassWord")));
        QVERIFY(qx::shell::HasCommand(QStringLiteral("TfrmLog")));
        const qx::shell::ModuleInfo *m = qx::shell::FindModule(QStringLiteral("TsOperatorMng"));
        // The operator module must be found and must have a factory, or the check fails.
        QVERIFY(m && m->factory);
    }

    // The operator is picked from the drop-down with the mouse, and the
    // search narrows to that operator.
    void operatorPickedWithTheMouse()
    {
        seedLog();
        TfrmLog w;
        // Each helper returns false on failure, which QVERIFY turns into a test failure.
        QVERIFY(qxtest::activate(&w));
        QVERIFY(qxtest::pickWithMouse(w.findChild<qx::ui::LookupCombo *>(QStringLiteral("cbbLogOName")), QStringLiteral("Admin")));
        atest::click(&w, "btnFind");
        // These are the same ids as the typed "user name" row of search_data, so picking and
        // typing narrow the search alike.
        QCOMPARE(shownNames(w), (QList<int>{1, 4, 6}));
    }

    // Pictures to look at: QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        // Skipped when the variable is empty or when running on Postgres. Otherwise the picker is
        // saved as chooseauthority.png in that directory.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        qx::admin::TfrmChooseAuthorityForLog pick;
        pick.tree()->expandAll();
        pick.resize(640, 560);
        pick.show();
        // The wait lets pending events run before the widget is grabbed.
        QTest::qWait(50);
        QVERIFY(pick.grab().save(dir + QStringLiteral("/chooseauthority.png")));
    }
};
QXTEST_REGISTER(LogTests, true);
#include "LogTests.moc"

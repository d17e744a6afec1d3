// A clerk at the keyboard: dates typed as people write them, Tab through
// the lines of a requisition, Tab past fields that cannot be changed.
#include "RecordsFixture.h"
#include "support/Mouse.h"

#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSqlQuery>

using namespace qx;
using namespace qx::records;
using namespace rtest;

namespace {

const QString kUnreadable = QStringLiteral("无法识别的日期");

template <class T>
void activate(Window<T> &w)
{
    w.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.w));
}

// Into the text part of a box, as a mouse does.
void clickInto(QWidget *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(12, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
}

void newSample(Window<TfrmSample> &w)
{
    click(&w.w, "btnNew");
    w.data()->setField(QStringLiteral("SpType"), QStringLiteral("新品打样"));
    w.data()->setField(QStringLiteral("SpComp"), QStringLiteral("华东机电设备有限公司"));
    w.data()->setField(QStringLiteral("SpGoodsName"), QStringLiteral("防爆配电箱"));
}

} // namespace

class TypingTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init() { m_db = freshDb(); }
    void cleanup() { m_db.reset(); }

    // A date typed into an empty box is read on leaving it and saved; one
    // that cannot be read is said, keeps the focus and stops the save.
    void typedDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored"); // invalid: refused
        QTest::newRow("iso") << "2026-12-25" << QDate(2026, 12, 25);
        QTest::newRow("digits") << "20261225" << QDate(2026, 12, 25);
        QTest::newRow("slashes") << "2026/12/25" << QDate(2026, 12, 25);
        QTest::newRow("month-day, business year") << "1-8" << QDate(2026, 1, 8);
        QTest::newRow("no such day") << "2026-02-30" << QDate();
        QTest::newRow("the empty day") << "1900-01-01" << QDate();
    }
    void typedDate()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        mdtest::Messages m;
        Window<TfrmSample> w;
        activate(w);
        newSample(w);
        auto *box = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("SpRequiredDate")));
        QVERIFY(box && box->isEmpty());
        QCOMPARE(box->text().trimmed(), QString());
        clickInto(box);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);
        if (stored.isValid()) {
            QVERIFY(m.texts.isEmpty());
            QVERIFY(!box->hasFocus());
            QCOMPARE(box->text(), stored.toString(Qt::ISODate));
            QCOMPARE(toDate(w.data()->field(QStringLiteral("SpRequiredDate"))), stored);
            click(&w.w, "btnSave");
            QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
            QCOMPARE(toDate(QueryValue(QStringLiteral("select SpRequiredDate from TSample"))), stored);
            return;
        }
        QVERIFY(m.last().startsWith(kUnreadable));
        QVERIFY(m.last().contains(typed));
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), typed); // nothing typed is lost
        QVERIFY(w.data()->field(QStringLiteral("SpRequiredDate")).isNull());
        // 保存 reads the box too: refused, still editing, nothing stored.
        m.clear();
        click(&w.w, "btnSave");
        QVERIFY(m.last().startsWith(kUnreadable));
        QVERIFY(w.w.isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from TSample")), 0);
        // Typed again, it goes through.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("2026-12-31"));
        click(&w.w, "btnSave");
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select SpRequiredDate from TSample"))), QDate(2026, 12, 31));
    }

    // A date typed and saved without leaving the box counts; an emptied
    // date shows empty and is stored empty; a date-and-time box keeps its
    // time when only a date is typed.
    void typedDateWithoutLeaving()
    {
        mdtest::Messages m;
        Window<TfrmSample> w;
        activate(w);
        newSample(w);
        auto *required = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("SpRequiredDate")));
        auto *made = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("SpCreationDate")));
        clickInto(made);
        QTest::keyClicks(made, QStringLiteral("2026/12/1"));
        QTest::keyClick(made, Qt::Key_Tab);
        clickInto(required);
        QTest::keyClicks(required, QStringLiteral("20261220"));
        click(&w.w, "btnSave"); // the focus is still in the box
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select SpRequiredDate from TSample"))), QDate(2026, 12, 20));
        QCOMPARE(toDate(QueryValue(QStringLiteral("select SpCreationDate from TSample"))), QDate(2026, 12, 1));

        click(&w.w, "btnEdit");
        clickInto(made);
        QTest::keyClick(made, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(made, Qt::Key_Delete);
        QCOMPARE(made->text().trimmed(), QString());
        QTest::keyClick(made, Qt::Key_Tab);
        QCOMPARE(made->text().trimmed(), QString());
        click(&w.w, "btnSave");
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        QVERIFY(QueryValue(QStringLiteral("select SpCreationDate from TSample")).isNull());
        QCOMPARE(made->text().trimmed(), QString()); // not "1900-01-01"
    }

    void typedDateAndTime()
    {
        mdtest::Messages m;
        Window<TfrmLeave> w;
        activate(w);
        click(&w.w, "btnNew");
        auto *end = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("LEndTime")));
        clickInto(end);
        QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(end, QStringLiteral("2026-12-25 17:30"));
        QTest::keyClick(end, Qt::Key_Tab);
        QVERIFY(m.texts.isEmpty());
        QCOMPARE(toDateTime(w.data()->field(QStringLiteral("LEndTime"))), QDateTime(QDate(2026, 12, 25), QTime(17, 30)));
        // Only the day typed: the time stays.
        clickInto(end);
        QTest::keyClick(end, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(end, QStringLiteral("12-27"));
        QTest::keyClick(end, Qt::Key_Tab);
        QCOMPARE(toDateTime(w.data()->field(QStringLiteral("LEndTime"))), QDateTime(QDate(2026, 12, 27), QTime(17, 30)));
        click(&w.w, "btnCancel");
    }

    // The calendar of an empty box opens at the business date's month and
    // writes nothing until a day is picked.
    void emptyCalendarOpensAtBusinessDate()
    {
        session().BusinessDate = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
        Window<TfrmSample> w;
        activate(w);
        newSample(w);
        auto *box = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("SpCreationDate")));
        QVERIFY(box->isEmpty());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
        QCalendarWidget *cal = box->calendarWidget();
        QTRY_VERIFY(cal->isVisible());
        QCOMPARE(cal->yearShown(), 2025);
        QCOMPARE(cal->monthShown(), 6);
        QTest::keyClick(cal, Qt::Key_Escape);
        QTRY_VERIFY(!cal->isVisible());
        QVERIFY(box->isEmpty());
        QVERIFY(w.data()->field(QStringLiteral("SpCreationDate")).isNull());
        click(&w.w, "btnCancel");
    }

    // Tab and Enter go right through a requisition's lines, then to the
    // next line, and past the last one to a new line; Shift+Tab goes back.
    void tabThroughThreeLines()
    {
        mdtest::Messages m;
        Window<TfrmStockList> w;
        activate(w);
        click(&w.w, "btnNew");
        for (auto [f, v] : {std::pair{"SlDept", "生产部"}, {"SlType", "原材料"}})
            w.data()->setField(QLatin1String(f), QString::fromUtf8(v));
        w.data()->setField(QStringLiteral("SlRequiredDate"), QDate(2026, 12, 20));
        click(&w.w, "btnAddRow");
        auto *grid = w.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTStockLists"));
        QVERIFY(grid);
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        grid->setCurrentIndex(grid->model()->index(0, 0));
        const char *codes[] = {"M-01", "M-02", "M-03"};
        for (int line = 0; line < 3; ++line) {
            QCOMPARE(grid->currentIndex().row(), line);
            QCOMPARE(grid->currentIndex().column(), 0); // the line's first cell
            qxtest::typeIntoFocus(QString::fromLatin1(codes[line])); // 物料编号
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(grid->currentIndex().column(), 1);
            qxtest::typeIntoFocus(QStringLiteral("钢板%1").arg(line + 1)); // 物料名称
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(grid->currentIndex().column(), 2);
            if (line == 2)
                break;
            // On through the rest of the line to a new one.
            for (int i = 0; i < 40 && grid->currentIndex().row() == line; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(w.w.lines()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().row(), 2);
        // Back one cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(grid->currentIndex().row(), 2);
        click(&w.w, "btnSave");
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        QSqlQuery q = Query(QStringLiteral("select SlsGoodsCode, SlsGoodsName from TStockLists order by SlsGoodsCode"));
        QStringList got;
        while (q.next())
            got << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        QCOMPARE(got, (QStringList{"M-01=钢板1", "M-02=钢板2", "M-03=钢板3"}));
    }

    // Read-only fields are not Tab stops: from 所属部门 Tab goes on past
    // 审核日期 to 入职日期.
    void tabSkipsReadOnly()
    {
        Window<TfrmTravel> w;
        activate(w);
        click(&w.w, "btnNew");
        QWidget *audit = w.w.editor(QStringLiteral("TAuditDate"));
        QWidget *from = w.w.editor(QStringLiteral("TDept"));
        QVERIFY(audit && from);
        QVERIFY(audit->property("readOnlyField").toBool());
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(from->hasFocus() || from->isAncestorOf(QApplication::focusWidget()));
        QWidget *seen = nullptr;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen = QApplication::focusWidget();
            QVERIFY(seen != audit && !audit->isAncestorOf(seen));
        }
        // and the focus did move on
        QVERIFY(seen && seen != from && !from->isAncestorOf(seen));
        click(&w.w, "btnCancel");
    }
};

QXTEST_REGISTER(TypingTests, true);

#include "TypingTests.moc"

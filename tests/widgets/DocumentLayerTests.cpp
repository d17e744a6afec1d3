// A quote-shaped window made from the layer's descriptions: header, item
// lines, component lines under each item with an edit state of their own,
// and a one-row surcharge sheet per item — saved in one transaction.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "widgets/DataGrid.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

using namespace qx;
using namespace qx::ui;

namespace {

RecordSpec quoteSpec()
{
    // The header covers TQuo rows flagged 报价单, numbered in QuoACode, with maker and auditor
    // fields; only number and title get boxes.
    RecordSpec s;
    s.objectName = QStringLiteral("TfrmQuote");
    s.caption = QStringLiteral("报价管理");
    s.table = QStringLiteral("TQuo");
    s.listSql = QStringLiteral("select * from TQuo where QuoFlag = '报价单' order by QuoID");
    s.numberField = QStringLiteral("QuoACode");
    s.dateField = QStringLiteral("QuoDate");
    s.makerField = QStringLiteral("QuoMaker");
    s.auditorField = QStringLiteral("Auditer");
    s.auditDateField = QStringLiteral("AuditDate");
    s.numberRule = 2;
    s.gridName = QStringLiteral("dbgrdhTQuo");
    using K = FieldSpec::Kind;
    s.fields = {{QStringLiteral("QuoACode"), QStringLiteral("报价单号："), K::Edit},
                {QStringLiteral("QuoTitle"), QStringLiteral("报价标题："), K::Edit}};
    return s;
}

LinesSpec itemLines()
{
    // Item lines are TQuos rows of the header's number with ItemID 0. Components share the table
    // with ItemID > 0, so the line query must exclude them. The first-line and last-line messages
    // are what browseMovesPersist expects at the ends.
    LinesSpec l;
    l.table = QStringLiteral("TQuos");
    l.linkField = QStringLiteral("QuosACode");
    l.orderField = QStringLiteral("QuosShowID");
    l.sql = QStringLiteral("select * from TQuos where QuosACode = ? and ItemID = 0 order by QuosShowID, QuosItemID");
    l.gridName = QStringLiteral("dbgrdhTQuoItem");
    l.pageCaption = QStringLiteral("项目清单");
    l.firstLineMessage = QStringLiteral("当前选择的行已经显示在首行！");
    l.lastLineMessage = QStringLiteral("当前选择的行已经显示在最后行！");
    return l;
}

class QuoteShape : public DocumentWindow {
public:
    QuoteShape() : DocumentWindow(quoteSpec(), itemLines())
    {
        // Components hang on the current item: ItemID takes the item's QuosItemID and QuosACode
        // the header number, in the order of the two placeholders in sql. ownEditState gives them
        // their own commands, which the tests reach as btnNewTQuoItems, btnSaveTQuoItems and so
        // on.
        PartSpec parts;
        parts.name = QStringLiteral("TQuoItems");
        parts.table = QStringLiteral("TQuos");
        parts.sql = QStringLiteral("select * from TQuos where ItemID = ? and QuosACode = ? and ItemID > 0 order by QuosShowID, QuosItemID");
        parts.links = {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}, {QStringLiteral("QuosACode"), QStringLiteral("QuosACode")}};
        parts.orderField = QStringLiteral("QuosShowID");
        parts.pageCaption = QStringLiteral("项目构件");
        parts.ownEditState = true;
        parts.noMasterMessage = QStringLiteral("当前单据没有项目明细，不能添加项目构件。");
        parts.nothingToEditMessage = QStringLiteral("当前单据没有项目构件，不能进行编辑操作。");
        parts.nothingToDeleteMessage = QStringLiteral("当前单据没项目构件，不能进行编辑操作。");
        addPart(parts);

        // The surcharge sheet is linked to the current item by ItemID alone and has three numeric
        // boxes.
        PartSpec sheet;
        sheet.name = QStringLiteral("TPlusCharge");
        sheet.table = QStringLiteral("TPlusCharge");
        sheet.sql = QStringLiteral("select * from TPlusCharge where ItemID = ?");
        sheet.links = {{QStringLiteral("ItemID"), QStringLiteral("QuosItemID")}};
        sheet.pageCaption = QStringLiteral("附加费用");
        using K = FieldSpec::Kind;
        sheet.fields = {{QStringLiteral("QuosCost"), QStringLiteral("元件费合计："), K::Number},
                        {QStringLiteral("PP2"), QStringLiteral("管理费率："), K::Number},
                        {QStringLiteral("PP2Money"), QStringLiteral("管理费："), K::Number}};
        // Example: cost 200 and rate 15 give a fee of 200 × 15 / 100 = 30.
        addPart(sheet)->setFieldHook([](DataSet &d, const QString &field) {
            // Derived while typing: the fee follows cost and rate.
            if (field == QLatin1String("QuosCost") || field == QLatin1String("PP2"))
                d.setField(QStringLiteral("PP2Money"),
                           d.field(QStringLiteral("QuosCost")).toDouble() * d.field(QStringLiteral("PP2")).toDouble() / 100.0);
        });
    }
    DataSet *parts() const { return part(QStringLiteral("TQuoItems")); }
    DataSet *sheet() const { return part(QStringLiteral("TPlusCharge")); }

protected:
    // Sets QuoFlag so a saved header matches listSql's filter.
    void onNewRecord() override { data()->setField(QStringLiteral("QuoFlag"), QStringLiteral("报价单")); }
    // ItemID 0 marks the new row as an item, which the line query selects, rather than as a
    // component.
    void onNewLine() override { lines()->setField(QStringLiteral("ItemID"), 0); }
};

// Refuses inserts of one goods code, so a save can fail at a chosen line.
void refuseGoods(const QString &code)
{
    // PostgreSQL needs a trigger function, while SQLite puts the condition in the trigger's WHEN
    // clause. Both raise 'refused line' before the row is inserted, and the save test looks for
    // that text in the message.
    if (qxtest::isPostgres()) {
        Query(QStringLiteral("create function qx_refuse() returns trigger as $$ begin if new.BillGoodsCode = '%1' then "
                             "raise exception 'refused line'; end if; return new; end $$ language plpgsql").arg(code));
        Query(QStringLiteral("create trigger qx_refuse before insert on TQuos for each row execute function qx_refuse()"));
    } else {
        Query(QStringLiteral("create trigger qx_refuse before insert on TQuos when new.BillGoodsCode = '%1' "
                             "begin select raise(abort, 'refused line'); end").arg(code));
    }
}

// Each test gets a fresh ScratchDb and operator session from init, and every message passed to the
// hook is recorded in m_messages.
class DocumentLayerTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    QList<MessageRecord> m_messages;

    static QPushButton *btn(QWidget *w, const QString &name) { return w->findChild<QPushButton *>(name); }
    static bool enabled(QWidget *w, const QString &name)
    {
        QPushButton *b = btn(w, name);
        return b && b->isEnabled();
    }
    void click(QWidget *w, const QString &name)
    {
        QPushButton *b = btn(w, name);
        // A failing QVERIFY2 returns only from this helper; the failure is recorded, but the
        // calling test goes on.
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name));
        b->click();
    }
    // First column of the first row as an int; the count queries use it.
    static int rows(const QString &sql, const QVariantList &params = {}) { return QueryValue(sql, params).toInt(); }
    // Empty when nothing has been said yet, so a comparison with an expected message fails without
    // indexing an empty list.
    QString lastMessage() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }

    // 增行 with goods and price, then its components through the item
    // grid's part (only while the header is not edited: added after saving).
    void addItem(QuoteShape &w, const QString &goods, double price)
    {
        click(&w, QStringLiteral("btnNewLine"));
        w.lines()->setField(QStringLiteral("BillGoodsCode"), goods);
        w.lines()->setField(QStringLiteral("QuosPrice"), price);
        // The sheet follows the new current line, so this cost belongs to this item: price × 10,
        // which the save test checks.
        w.sheet()->setField(QStringLiteral("QuosCost"), price * 10);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        session().CurrentOperatorCode = QStringLiteral("0001");
        session().CurrentOperatorName = QStringLiteral("Admin");
        session().CurrentRoleCode = QStringLiteral("R001");
        m_messages.clear();
        // The hook is replaced for each test and cleared in cleanup before the database goes.
        SetMessageHook([this](const MessageRecord &r) {
            m_messages << r;
            return true;
        });
    }
    void cleanup()
    {
        SetMessageHook(nullptr);
        m_db.reset();
    }

    // One 保存 writes the header, its new items and each item's sheet; the
    // generated item keys reach the sheets; a failure anywhere writes
    // nothing and keeps everything on screen for another try.
    void headerItemsAndSheetsInOneSave_data()
    {
        QTest::addColumn<bool>("failFirst");
        QTest::newRow("saved at once") << false;
        QTest::newRow("last item refused, then saved") << true;
    }
    void headerItemsAndSheetsInOneSave()
    {
        QFETCH(bool, failFirst);
        // The trigger hits the third item, so the inserts of the first two items must be undone as
        // well.
        if (failFirst)
            refuseGoods(QStringLiteral("BAD"));
        QuoteShape w;
        w.resize(1200, 700);
        w.show();
        click(&w, QStringLiteral("btnNew"));
        addItem(w, QStringLiteral("G1"), 5);
        addItem(w, QStringLiteral("G2"), 7);
        addItem(w, failFirst ? QStringLiteral("BAD") : QStringLiteral("G3"), 9);
        if (failFirst) {
            click(&w, QStringLiteral("btnSave"));
            // After the failed save no table has rows, the window still edits, and the three lines
            // and the pending sheet stay for another try.
            QVERIFY(lastMessage().contains(QStringLiteral("refused line")));
            QVERIFY(w.isEditing());
            QCOMPARE(rows(QStringLiteral("select count(*) from TQuo")), 0);
            QCOMPARE(rows(QStringLiteral("select count(*) from TQuos")), 0);
            QCOMPARE(rows(QStringLiteral("select count(*) from TPlusCharge")), 0);
            QCOMPARE(w.lines()->rowCount(), 3);
            QVERIFY(w.sheet()->hasPendingChanges());
            // Row 2 is the refused third item; changing its goods lets the second save pass.
            w.lines()->setCurrentRow(2);
            w.lines()->edit();
            w.lines()->setField(QStringLiteral("BillGoodsCode"), QStringLiteral("G3"));
        }
        click(&w, QStringLiteral("btnSave"));
        // The last message is printed if the save left the window editing.
        QVERIFY2(!w.isEditing(), qPrintable(lastMessage()));
        const QString number = w.data()->field(QStringLiteral("QuoACode")).toString();
        // The number exists only after the save and starts with BJ.
        QVERIFY(number.startsWith(QStringLiteral("BJ")));
        QCOMPARE(rows(QStringLiteral("select count(*) from TQuos where QuosACode = ? and ItemID = 0"), {number}), 3);
        // Each sheet row hangs on its own item, with the item's figures.
        QCOMPARE(rows(QStringLiteral("select count(*) from TPlusCharge p join TQuos q on q.QuosItemID = p.ItemID "
                                     "where q.QuosACode = ? and p.QuosCost = q.QuosPrice * 10"),
                      {number}),
                 3);
        // ShowIDs 1, 2 and 3 follow the order in which the items were added.
        QCOMPARE(rows(QStringLiteral("select count(*) from TQuos where QuosACode = ? and QuosShowID in (1, 2, 3)"), {number}), 3);
    }

    // Components have an edit state of their own: it blocks the header's
    // commands and the other way round; 保存 writes only the components,
    // in the order shown; a deleted saved component is gone even if the
    // component edit is then cancelled; cascades take an item's components
    // and sheet with it.
    void componentsEditOnTheirOwn()
    {
        QuoteShape w;
        w.resize(1200, 700);
        w.show();
        click(&w, QStringLiteral("btnNew"));
        // While a new header is edited the component commands stay off; components are added only
        // after the header is saved.
        QVERIFY(!enabled(&w, QStringLiteral("btnNewTQuoItems")));
        addItem(w, QStringLiteral("G1"), 5);
        addItem(w, QStringLiteral("G2"), 6);
        click(&w, QStringLiteral("btnSave"));
        const QString number = w.data()->field(QStringLiteral("QuoACode")).toString();

        w.lines()->setCurrentRow(0);
        // The first item's key, which its components carry in ItemID.
        const QVariant item = w.lines()->field(QStringLiteral("QuosItemID"));
        click(&w, QStringLiteral("btnEditTQuoItems"));
        // With no components, edit is refused with the part's nothingToEditMessage.
        QCOMPARE(lastMessage(), QStringLiteral("当前单据没有项目构件，不能进行编辑操作。"));
        for (const char *g : {"P1", "P2", "P3"}) {
            // Each new component joins the component edit, whose state blocks the header's
            // commands.
            click(&w, QStringLiteral("btnNewTQuoItems"));
            w.parts()->setField(QStringLiteral("BillGoodsCode"), QLatin1String(g));
        }
        // While components are edited the header and the items wait.
        QVERIFY(!enabled(&w, QStringLiteral("btnEdit")));
        QVERIFY(!enabled(&w, QStringLiteral("btnNew")));
        QVERIFY(!w.linesGrid()->isEditable());
        QVERIFY(enabled(&w, QStringLiteral("btnSaveTQuoItems")));
        click(&w, QStringLiteral("btnSaveTQuoItems"));
        // Saving the components gives the header commands back.
        QVERIFY(enabled(&w, QStringLiteral("btnEdit")));
        QCOMPARE(rows(QStringLiteral("select count(*) from TQuos where ItemID = ? and QuosACode = ?"), {item, number}), 3);
        // P3 was added third, so its QuosShowID is 3.
        QCOMPARE(rows(QStringLiteral("select QuosShowID from TQuos where ItemID = ? and BillGoodsCode = 'P3'"), {item}), 3);

        // Delete at once; only 保存 ends the edit, numbering what is left.
        w.parts()->setCurrentRow(0);
        // Once a component is deleted its cancel is off, so only save ends the edit. Save
        // renumbers the two left as 1 and 2.
        click(&w, QStringLiteral("btnDelTQuoItems"));
        QVERIFY(!enabled(&w, QStringLiteral("btnCancelTQuoItems")));
        click(&w, QStringLiteral("btnSaveTQuoItems"));
        QCOMPARE(rows(QStringLiteral("select max(QuosShowID) from TQuos where ItemID = ?"), {item}), 2);
        QCOMPARE(rows(QStringLiteral("select count(*) from TQuos where ItemID = ?"), {item}), 2);
        QCOMPARE(w.parts()->rowCount(), 2);

        // The other item has its own (no) components.
        w.lines()->setCurrentRow(1);
        // The component list reloads for the current item: the second item has none.
        QCOMPARE(w.parts()->rowCount(), 0);
        w.lines()->setCurrentRow(0);
        QCOMPARE(w.parts()->rowCount(), 2);

        // Deleting the item line takes its components and sheet along.
        click(&w, QStringLiteral("btnEdit"));
        // Editing the header turns the component commands off again.
        QVERIFY(!enabled(&w, QStringLiteral("btnNewTQuoItems")));
        w.lines()->setCurrentRow(0);
        click(&w, QStringLiteral("btnDelLine"));
        click(&w, QStringLiteral("btnSave"));
        // Neither the item (its QuosItemID) nor its components (their ItemID) are left, and only
        // the second item's sheet remains.
        QCOMPARE(rows(QStringLiteral("select count(*) from TQuos where ItemID = ? or QuosItemID = ?"), {item, item}), 0);
        QCOMPARE(rows(QStringLiteral("select count(*) from TPlusCharge where ItemID = ?"), {item}), 0);
        QCOMPARE(rows(QStringLiteral("select count(*) from TPlusCharge")), 1);
    }

    // Moving an item line while browsing is written at once and survives a
    // reload; beyond the ends only a word is said.
    void browseMovesPersist()
    {
        QString number;
        {
            // The first window lives in its own block, so it is destroyed before the second one
            // reads the data back.
            QuoteShape w;
            w.show();
            click(&w, QStringLiteral("btnNew"));
            for (const char *g : {"G1", "G2", "G3"})
                addItem(w, QLatin1String(g), 1);
            click(&w, QStringLiteral("btnSave"));
            number = w.data()->field(QStringLiteral("QuoACode")).toString();
            w.lines()->setCurrentRow(0);
            // Up on the first row only shows the first-line message; down then moves G1 below G2.
            click(&w, QStringLiteral("btnUpLine"));
            QCOMPARE(lastMessage(), QStringLiteral("当前选择的行已经显示在首行！"));
            click(&w, QStringLiteral("btnDownLine"));
            w.lines()->setCurrentRow(2);
            // Cleared so that the last message can only come from the next click.
            m_messages.clear();
            click(&w, QStringLiteral("btnDownLine"));
            QCOMPARE(lastMessage(), QStringLiteral("当前选择的行已经显示在最后行！"));
        }
        QuoteShape again;
        again.show();
        // The new window finds the saved header and loads its lines in the stored order G2, G1,
        // G3.
        QVERIFY(again.data()->locate({{QStringLiteral("QuoACode"), number}}));
        QStringList order;
        for (int i = 0; i < again.lines()->rowCount(); ++i)
            order << again.lines()->value(i, QStringLiteral("BillGoodsCode")).toString();
        QCOMPARE(order, (QStringList{QStringLiteral("G2"), QStringLiteral("G1"), QStringLiteral("G3")}));
    }

    // A window's own command goes where its description puts it; a locked
    // field is unlocked again for a rule that needs it typed.
    void commandPlacementAndFieldUnlock()
    {
        QuoteShape w;
        w.show();
        int ran = 0;
        // The last argument names the button the new command goes before; When::Browse lets it run
        // while browsing.
        w.addCommand(QStringLiteral("btnCalc"), QStringLiteral("汇算"), QString(), When::Browse, [&] { ++ran; }, QStringLiteral("btnRefresh"));
        auto *bar = qobject_cast<QToolBar *>(btn(&w, QStringLiteral("btnRefresh"))->parentWidget());
        QVERIFY(bar);
        QStringList order;
        for (QAction *a : bar->actions())
            if (QWidget *b = bar->widgetForAction(a))
                order << b->objectName();
        // btnCalc must sit directly before btnRefresh among the bar's widgets.
        QCOMPARE(order.indexOf(QStringLiteral("btnCalc")) + 1, order.indexOf(QStringLiteral("btnRefresh")));
        click(&w, QStringLiteral("btnCalc"));
        QCOMPARE(ran, 1);

        DataSet d;
        d.setQuery(QStringLiteral("select QuoACode, QuoTitle from TQuo"));
        d.open();
        QLineEdit box;
        FieldBinder binder(&d);
        binder.bind(&box, QStringLiteral("QuoTitle"));
        // A locked field stays read-only when the binder becomes editable. unlock makes it
        // editable, and setEditable(false) makes it read-only again.
        binder.lock(QStringLiteral("QuoTitle"));
        binder.setEditable(true);
        QVERIFY(box.isReadOnly());
        binder.unlock(QStringLiteral("QuoTitle"));
        QVERIFY(!box.isReadOnly());
        binder.setEditable(false);
        QVERIFY(box.isReadOnly());
    }

    // A field derived by the set's hook shows in its box while typing.
    void derivedFieldShownAtOnce()
    {
        QuoteShape w;
        w.resize(1200, 700);
        w.show();
        click(&w, QStringLiteral("btnNew"));
        addItem(w, QStringLiteral("G1"), 20); // cost 200
        // The sheet's boxes are named edt plus the field name.
        auto *rate = w.findChild<QLineEdit *>(QStringLiteral("edtPP2"));
        auto *fee = w.findChild<QLineEdit *>(QStringLiteral("edtPP2Money"));
        QVERIFY(rate && fee);
        QVERIFY(!rate->isReadOnly());
        rate->setFocus();
        rate->setText(QStringLiteral("15"));
        // setText does not emit textEdited, so the signal is sent by hand, as typing would send
        // it.
        emit rate->textEdited(rate->text());
        // 200 × 15 / 100 = 30, both in the data set and in the fee box.
        QCOMPARE(w.sheet()->field(QStringLiteral("PP2Money")).toDouble(), 30.0);
        QCOMPARE(fee->text(), QStringLiteral("30"));
        click(&w, QStringLiteral("btnCancel"));
        // Cancel ends the edit and makes the boxes read-only again.
        QVERIFY(rate->isReadOnly());
    }
};

// Registered as a database test, so it runs on each back end.
QXTEST_REGISTER(DocumentLayerTests, true);

} // namespace

#include "DocumentLayerTests.moc"

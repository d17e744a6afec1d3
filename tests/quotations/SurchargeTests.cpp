// The surcharge sheet of an item line and the rates window: the worked
// cost build-up, flags, default rates, rate sets, and a failing formula
// that changes nothing.
#include "QuoteFixture.h"

#include "core/Config.h"
#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/QuoteFrm.h"
#include "quotations/KetiFrm.h"
#include "quotations/Surcharge.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;
using mdtest::count;
using qtest::num;

class SurchargeTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;
    // Key of the single item line, set again before every test by oneItem.
    qint64 m_item = 0;

    using Window = qtest::QuoteWindow;
    // An item whose component total (by the default expression, its cost
    // per unit) is 1000.
    void oneItem()
    {
        // One item line G01 at 3000 × 1 under quote BJ-S.
        m_item = qtest::insertQuote(QStringLiteral("BJ-S"), {{QStringLiteral("G01"), 3000, 1}}).first();
        // QuosInPrice 1000 becomes the sheet's QuosCost of 1000 that every worked number below
        // starts from.
        Query(QStringLiteral("update TQuos set QuosInPrice = 1000 where QuosItemID = ?"), {m_item});
    }
    // Reads the column from the TPlusCharge row stored for m_item, so it sees only what has been
    // written, not values typed into the open sheet; only constant column names are formatted into
    // the query.
    double sheetValue(const QString &column) const
    {
        return num(QStringLiteral("select %1 from TPlusCharge where ItemID = ?").arg(column), {m_item});
    }
    // The text of the last message the scratch set recorded.
    QString said() const { return m_s.said->last(); }

private slots:
    void init()
    {
        m_s.start();
        oneItem();
    }
    void cleanup() { m_s.stop(); }

    // The worked build-up with the delivered rates and formulas; a row
    // whose flag is off keeps its typed value and later rows use it.
    void computeSheet_data()
    {
        // On: IsCalc3 is switched off and row (3) typed as 300.
        QTest::addColumn<bool>("manufacturingByHand");
        QTest::addColumn<QList<double>>("values"); // rows (2)…(11)
        // Cost 1000: (2) = 100, (3) = 200, (4) typed 500, (5) = 1000 + 100 + 200 + 500 = 1800, (6)
        // = 90 and (7) = 54 (5 % and 3 % of 1800), (8) = 1944, (9) = 155.52 (8 %), (10) = 252.72
        // (13 %), (11) = 1944 + 155.52 + 252.72 = 2352.24.
        QTest::newRow("every row computed") << false
                                            << QList<double>{100, 200, 500, 1800, 90, 54, 1944, 155.52, 252.72, 2352.24};
        // The typed 300 replaces 200 and every later row follows: (5) = 1900, (8) = 2052, (11) =
        // 2052 + 164.16 + 266.76 = 2482.92.
        QTest::newRow("(3) typed") << true << QList<double>{100, 300, 500, 1900, 95, 57, 2052, 164.16, 266.76, 2482.92};
    }
    void computeSheet()
    {
        QFETCH(bool, manufacturingByHand);
        QFETCH(QList<double>, values);
        Window win;
        click(&win.w, "btnNewPlusCharge");
        // 新建 starts editing and has already stored a row holding the default rates PP2 0.1 and
        // PP10 0.13.
        QVERIFY(win.w.partController(QStringLiteral("PlusCharge"))->isEditing());
        QCOMPARE(sheetValue(QStringLiteral("PP2")), 0.1);
        QCOMPARE(sheetValue(QStringLiteral("PP10")), 0.13);
        DataSet *r = win.w.sheet();
        r->setField(QStringLiteral("KeTi"), QStringLiteral("标准机柜 800×600"));
        r->setField(QStringLiteral("PP4Money"), 500.0);
        if (manufacturingByHand) {
            r->setField(QStringLiteral("IsCalc3"), false);
            r->setField(QStringLiteral("PP3Money"), 300.0);
        }
        click(&win.w, "btnCalcPlusCharge");
        // The calculation stores its result, so sheetValue already sees the cost and every row.
        QCOMPARE(sheetValue(QStringLiteral("QuosCost")), 1000.0);
        for (int n = 2; n <= 11; ++n)
            QCOMPARE(qRound64(sheetValue(SheetValueColumn(n)) * 100), qRound64(values.at(n - 2) * 100));
        QCOMPARE(r->field(QStringLiteral("PP11Money")).toDouble(), values.last());
        // Calculating keeps the sheet in editing; only saving ends it.
        QVERIFY(win.w.partController(QStringLiteral("PlusCharge"))->isEditing());
        click(&win.w, "btnSavePlusCharge");
        QVERIFY(!win.w.partController(QStringLiteral("PlusCharge"))->isEditing());
    }

    // A formula that does not compile names its row (or setting) and
    // formula and leaves the stored sheet as it was; the typed values stay
    // typed; nothing else changes.
    void failingFormulaChangesNothing_data()
    {
        QTest::addColumn<QString>("setting"); // empty: row (9) of the sheet
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("message");
        // The error position is the 5th character, where NoSuchColumn begins after "pc8*".
        QTest::newRow("unknown name") << "" << "pc8*NoSuchColumn" << "附加费用第(9)行的公式“pc8*NoSuchColumn”有误：第 5 个字符处";
        // The 8th character is where "select" begins.
        QTest::newRow("reads another table") << "" << "pc8 + (select max(OperatorPassWord) from DicOperator)"
                                             << "有误：第 8 个字符处不能使用“select”";
        // The 12th character is the ';' after QuosInPrice.
        QTest::newRow("component total with a second statement")
            << "Y01QP005" << "QuosInPrice; update DicAuthoritys set AuthorityCode = 'x'" << "汇算元件合计金额公式（Y01QP005）有误：第 12 个字符处";
        QTest::newRow("component total calling the server") << "Y01QP005" << "QuosInPrice + pg_sleep(3)" << "不能使用函数“pg_sleep”";
    }
    void failingFormulaChangesNothing()
    {
        QFETCH(QString, setting);
        QFETCH(QString, formula);
        QFETCH(QString, message);
        Window win;
        click(&win.w, "btnNewPlusCharge");
        click(&win.w, "btnCalcPlusCharge");
        // The stored total after a first calculation, and the rights row count, so any statement
        // run from the formula would show.
        const double before = sheetValue(QStringLiteral("PP11Money"));
        const int rights = count(QStringLiteral("select count(*) from DicAuthoritys"));
        // An empty setting puts the formula into row (9) of DicFjCaption; otherwise the named
        // setting is changed.
        if (setting.isEmpty())
            Query(QStringLiteral("update DicFjCaption set FjGS09 = ?"), {formula});
        else
            SetConfigText(setting, formula);
        // Typed but not yet stored; a failed calculation must leave it in the window and out of
        // the table.
        win.w.sheet()->setField(QStringLiteral("PP4Money"), 700.0);
        click(&win.w, "btnCalcPlusCharge");
        QVERIFY2(said().contains(message), qPrintable(said()));
        QCOMPARE(count(QStringLiteral("select count(*) from DicAuthoritys")), rights);
        QCOMPARE(sheetValue(QStringLiteral("PP11Money")), before);
        // From the first calculation with nothing typed: (4) stored as 0 and (5) = 1000 + 100 +
        // 200 + 0 = 1300.
        QCOMPARE(sheetValue(QStringLiteral("PP4Money")), 0.0);
        QCOMPARE(sheetValue(QStringLiteral("PP5Money")), 1300.0);
        QCOMPARE(win.w.sheet()->field(QStringLiteral("PP4Money")).toDouble(), 700.0);
    }

    // 新建 on a sheet resets only rates and flags; without a default rate
    // set they become 0 and off. A chosen rate set leaves the rows without
    // rates of their own alone.
    void ratesAndFlags()
    {
        Window win;
        click(&win.w, "btnNewPlusCharge");
        click(&win.w, "btnCancelPlusCharge");
        // A stored rate, an amount and an off flag for row (2), to see which of them 新建 resets.
        Query(QStringLiteral("update TPlusCharge set PP2 = 0.5, PP2Money = 77, IsCalc2 = ?"), {false});
        click(&win.w, "btnNewPlusCharge");
        // Rate and flag are back to the defaults, the amount keeps 77, and the sheet is still the
        // only row.
        QCOMPARE(sheetValue(QStringLiteral("PP2")), 0.1);
        QCOMPARE(sheetValue(QStringLiteral("PP2Money")), 77.0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where IsCalc2 = ?"), {true}), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 1);

        click(&win.w, "btnCancelPlusCharge");
        Query(QStringLiteral("update TPlusCharge set PP4 = 1, PP11 = 2"));
        // PP4 and PP11 are set in the table; refresh loads them into the sheet before editing.
        win.w.sheet()->refresh();
        click(&win.w, "btnEditPlusCharge");
        // A rate set that is not the default, with 9 for PP4, PP5 and PP11 and IsCalc2 off.
        InsertRow(QStringLiteral("DicCalc"), {{"CName", "加急"}, {"Tdefault", false}, {"PP2", 0.3}, {"PP3", 0.4}, {"PP4", 9.0},
                                               {"PP5", 9.0}, {"PP6", 0.07}, {"PP11", 9.0}, {"IsCalc2", false}});
        ui::SetDialogRunner([](QDialog *d) {
            // Inside the rates window the last rate set is chosen and selected; the runner returns
            // 0 for every dialog.
            if (auto *rates = qobject_cast<TfrmFjCalc *>(d)) {
                rates->rateSets()->last();
                rates->cmdSelect();
            }
            return 0;
        });
        click(&win.w, "btnRatePlusCharge");
        // PP2 and PP6 come from the chosen set, and so does the IsCalc2 flag, while PP4 and PP11
        // keep the 1 and 2 written above instead of the set's 9.
        QCOMPARE(sheetValue(QStringLiteral("PP2")), 0.3);
        QCOMPARE(sheetValue(QStringLiteral("PP6")), 0.07);
        QCOMPARE(sheetValue(QStringLiteral("PP4")), 1.0);
        QCOMPARE(sheetValue(QStringLiteral("PP11")), 2.0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where IsCalc2 = ?"), {false}), 1);

        click(&win.w, "btnCancelPlusCharge");
        // With no default rate set, a sheet made later has 0 rates and flags off; the confirmation
        // is answered yes.
        Query(QStringLiteral("update DicCalc set Tdefault = ?"), {false});
        m_s.said->answer = true;
        click(&win.w, "btnEditPlusCharge");
        click(&win.w, "btnDelPlusCharge");
        QCOMPARE(said(), QStringLiteral("删除操作不可恢复，您确定要删除当前记录吗？"));
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 0);
        click(&win.w, "btnCancelPlusCharge");
        // 编辑 without a sheet makes one.
        click(&win.w, "btnEditPlusCharge");
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge")), 1);
        QCOMPARE(sheetValue(QStringLiteral("PP2")), 0.0);
        QCOMPARE(count(QStringLiteral("select count(*) from TPlusCharge where IsCalc5 = ?"), {false}), 1);
    }

    // The enclosure field's button picks from the catalogue into row (4),
    // only while the sheet is edited.
    void enclosurePicked()
    {
        // A catalogue entry priced 1850 with an empty KtModel.
        InsertRow(QStringLiteral("TKeTi"), {{"KtCode", "KT-01"}, {"KtName", "标准机柜"}, {"KtSpec", "800×600×2200"}, {"KtModel", ""},
                                             {"KtPrice", 1850.0}, {"KtType", "01"}});
        int opened = 0;
        // Counts how often the catalogue opens and picks through mniNameModel; every other dialog
        // gets 0.
        ui::SetDialogRunner([&](QDialog *d) {
            auto *catalogue = qobject_cast<TfrmKeTi *>(d);
            if (!catalogue)
                return 0;
            ++opened;
            catalogue->pick(QStringLiteral("mniNameModel"));
            return int(QDialog::Accepted);
        });
        Window win;
        auto *button = win.w.findChild<QAction *>(QStringLiteral("btnKeTi"));
        // The button exists but is disabled until the sheet is being edited.
        QVERIFY(button && !button->isEnabled());
        click(&win.w, "btnNewPlusCharge");
        QVERIFY(button->isEnabled());
        button->trigger();
        QCOMPARE(opened, 1);
        // KtName followed by '/', with nothing after it since KtModel is empty.
        QCOMPARE(win.w.sheet()->field(QStringLiteral("KeTi")).toString(), QStringLiteral("标准机柜/"));
        QCOMPARE(win.w.sheet()->field(QStringLiteral("PP4Money")).toDouble(), 1850.0);
        click(&win.w, "btnSavePlusCharge");
        // The picked price reaches the table only with the save.
        QCOMPARE(sheetValue(QStringLiteral("PP4Money")), 1850.0);
    }

    // The rates window's texts page: 默认 and 确定 with their messages; a
    // formula that is not one expression is refused before it is kept;
    // deleting a rate set asks with its warning.
    void ratesWindow()
    {
        TfrmFjCalc w;
        w.show();
        auto *name = w.findChild<QLineEdit *>(QStringLiteral("edtFjXM02"));
        auto *formula = w.findChild<QLineEdit *>(QStringLiteral("edtFjGS02"));
        QVERIFY(name && formula);
        // A fresh rates window shows the delivered name of row (2).
        QCOMPARE(name->text(), QStringLiteral("(2).辅助材料费"));
        name->setText(QStringLiteral("(2).辅材"));
        formula->setText(QStringLiteral("pc1*pp2*2"));
        w.cmdApplyTexts();
        QCOMPARE(said(), QStringLiteral("保存设置成功！公式的引用即时有效。"));
        // Index 1 of names and formulas holds row (2).
        QCOMPARE(ReadSheetTexts().names.at(1), QStringLiteral("(2).辅材"));
        QCOMPARE(ReadSheetTexts().formulas.at(1), QStringLiteral("pc1*pp2*2"));
        // Not one expression: refused, and the last kept formula stays.
        formula->setText(QStringLiteral("pc1; delete from TQuo"));
        w.cmdApplyTexts();
        QVERIFY(said() != QStringLiteral("保存设置成功！公式的引用即时有效。"));
        QCOMPARE(ReadSheetTexts().formulas.at(1), QStringLiteral("pc1*pp2*2"));
        w.cmdDefaults();
        QCOMPARE(said(), QStringLiteral("恢复默认设置成功！公式的引用即时有效。"));
        // Defaults restore row (2) to pc1*pp2 and its name, in the window too, leaving
        // DicFjCaption a single row.
        QCOMPARE(ReadSheetTexts().formulas.at(1), QStringLiteral("pc1*pp2"));
        QCOMPARE(name->text(), QStringLiteral("(2).辅助材料费"));
        QCOMPARE(count(QStringLiteral("select count(*) from DicFjCaption")), 1);

        m_s.said->answer = false;
        // Answered no: the delete asks under the title 警告 and the one rate set stays.
        click(&w, "btnEdit");
        click(&w, "btnDel");
        QCOMPARE(m_s.said->titles.last(), QStringLiteral("警告"));
        QCOMPARE(said(), QStringLiteral("此操作不可逆转。您确定要删除当前的费率设置吗？"));
        QCOMPARE(count(QStringLiteral("select count(*) from DicCalc")), 1);
        m_s.said->answer = true;
        click(&w, "btnEdit");
        click(&w, "btnDel");
        QCOMPARE(count(QStringLiteral("select count(*) from DicCalc")), 0);
        // After the last rate set is deleted, 新建 is still available.
        QVERIFY(mdtest::enabled(&w, "btnNew"));
    }
};

QXTEST_REGISTER(SurchargeTests, true);

#include "SurchargeTests.moc"

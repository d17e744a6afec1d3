// 票据管理: upper-case amounts, required fields, copy, the password kept
// off lists, the search's partner look-up and amount; a cheque printed to
// PDF reads as the record.
#include "FollowupFixture.h"

#include "core/ReportSource.h"
#include "masterdata/ChooseFrm.h"
#include "reports/CnFunctions.h"
#include "reports/PrintMenu.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"
#include "widgets/Export.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {
void insertCheck(const QString &code, const QString &maker, double money, const QString &payee = QStringLiteral("华东机电设备有限公司"))
{
    InsertRow(QStringLiteral("TCheck"), {{"PjACode", code}, {"PjMaker", maker}, {"PjDate", QDate(2026, 12, 8)}, {"PjSCode", "XII 04581207"},
                                          {"PjType", "转账支票"}, {"PjMoney", money}, {"PjCnMoney", FloatToCnMoney(money)},
                                          {"PjFkComp", "杭州启明电气有限公司"}, {"PjFkBank", "建设银行滨江支行"}, {"PjFkZh", "3305 0161 6200"},
                                          {"PjSkComp", payee}, {"PjUse", "货款"}, {"PjPassword", "7391 0264 5518 3307"}});
}
QString pdfText(const QByteArray &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("c.pdf")));
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    QProcess p;
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out.fileName(), QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class CheckTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    void cleanup() { m_db.reset(); }

    void upperCase_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("upper");
        QTest::newRow("0") << 0.0 << "整";
        QTest::newRow("0.01") << 0.01 << "壹分";
        QTest::newRow("10.5") << 10.5 << "壹拾元零伍角";
        QTest::newRow("100100") << 100100.0 << "壹拾万零壹佰元整";
        QTest::newRow("1234567890.12") << 1234567890.12 << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零壹角贰分";
        QTest::newRow("-10.5") << -10.5 << "（负）壹拾元零伍角";
    }
    // The conversion, and the form: a positive amount typed fills 大写金额,
    // zero and negatives empty it.
    void upperCase()
    {
        QFETCH(double, amount);
        QFETCH(QString, upper);
        QCOMPARE(FloatToCnMoney(amount), upper);
        Window<TfrmCheck> win;
        click(&win.w, "btnNew");
        win.data()->setField(QStringLiteral("PjCnMoney"), QStringLiteral("手写"));
        win.data()->setField(QStringLiteral("PjMoney"), amount);
        QCOMPARE(textOf(win.data(), "PjCnMoney"), amount > 0 ? upper : QString());
    }

    // Typed by hand, 大写金额 stays until the amount changes; nothing is
    // recomputed while browsing.
    void upperCaseByHand()
    {
        Window<TfrmCheck> win;
        click(&win.w, "btnNew");
        auto *money = qobject_cast<ui::NumberBox *>(win.w.editor(QStringLiteral("PjMoney")));
        QVERIFY(money);
        money->setFocus();
        QTest::keyClicks(money, QStringLiteral("1.5"));
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("壹元伍角"));
        win.data()->setField(QStringLiteral("PjCnMoney"), QStringLiteral("壹元伍角正"));
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("壹元伍角正"));
        win.data()->setField(QStringLiteral("PjMoney"), 2.0);
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("贰元整"));
    }

    void saveRequires_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("own number") << "PjSCode";
        QTest::newRow("kind") << "PjType";
        QTest::newRow("payer") << "PjFkComp";
        QTest::newRow("payee") << "PjSkComp";
        QTest::newRow("all there") << QString();
    }
    void saveRequires()
    {
        QFETCH(QString, empty);
        mdtest::Messages m;
        Window<TfrmCheck> win;
        click(&win.w, "btnNew");
        for (auto [f, v] : {std::pair{"PjSCode", "XII 0001"}, {"PjType", "转账支票"}, {"PjFkComp", "杭州启明电气有限公司"}, {"PjSkComp", "华东机电设备有限公司"}})
            win.data()->setField(QLatin1String(f), QString::fromUtf8(v));
        if (!empty.isEmpty())
            win.data()->setField(empty, QString());
        click(&win.w, "btnSave");
        if (!empty.isEmpty()) {
            QCOMPARE(m.last(), QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！"));
            QVERIFY(win.w.isEditing());
            QCOMPARE(count(QStringLiteral("select count(*) from TCheck")), 0);
            return;
        }
        QVERIFY(!win.w.isEditing());
        QCOMPARE(count(QStringLiteral("select count(*) from TCheck where PjACode like 'PJ%'")), 1);
    }

    // A copy of an audited instrument: new, unaudited, renumbered, same
    // parties and password, no amount; 复制 asks only 新建's code.
    void copyOfAudited()
    {
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("路人"), 5000);
        Query(QStringLiteral("update TCheck set PjAuditor = 'Admin', PjMemo = '说明'"));
        loginWith({});
        mdtest::Messages m;
        Window<TfrmCheck> win;
        click(&win.w, "btnCopy");
        QCOMPARE(m.last(), kNoRight);
        QVERIFY(!win.w.isEditing());
        setRight(QStringLiteral("O03Y03A1B01"), true, QStringLiteral("9999"));
        click(&win.w, "btnCopy");
        QVERIFY(win.w.isEditing());
        DataSet *d = win.data();
        QVERIFY(textOf(d, "PjACode") != QStringLiteral("PJ-1"));
        QCOMPARE(textOf(d, "PjAuditor"), QString());
        QCOMPARE(textOf(d, "PjSkComp"), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(textOf(d, "PjFkBank"), QStringLiteral("建设银行滨江支行"));
        QCOMPARE(textOf(d, "PjPassword"), QStringLiteral("7391 0264 5518 3307"));
        QVERIFY(d->field(QStringLiteral("PjMoney")).isNull());
        QCOMPARE(textOf(d, "PjCnMoney"), QString());
        QCOMPARE(textOf(d, "PjSCode"), QString());
        QCOMPARE(textOf(d, "PjMemo"), QString());
        click(&win.w, "btnCancel");
        click(&win.w, "btnEdit");
        QCOMPARE(m.last(), kNoRight);
    }

    // The password is masked on screen, absent from the list, the search
    // results and the export.
    void passwordStaysOffLists()
    {
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 5000);
        Window<TfrmCheck> win;
        auto *pw = qobject_cast<QLineEdit *>(win.w.editor(QStringLiteral("PjPassword")));
        QVERIFY(pw);
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        for (const ui::GridColumn &c : win.w.grid()->columns())
            QVERIFY(c.field != QLatin1String("PjPassword"));
        TfrmSearchCheck search;
        search.show();
        noDates(&search);
        click(&search, "btnSearch");
        QCOMPARE(search.results()->rowCount(), 1);
        for (const ui::GridColumn &c : search.grid()->columns())
            QVERIFY(c.field != QLatin1String("PjPassword"));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        ui::ExportGridTo(win.w.grid(), csv, ui::ExportFormat::Csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("华东机电设备有限公司")));
        QVERIFY(!text.contains(QStringLiteral("7391")));
    }

    // The search: a payer typed fills its bank and account when one partner
    // matches, the name staying as typed; the amount is compared as a number.
    void searchLookUpAndAmount()
    {
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 5000);
        insertCheck(QStringLiteral("PJ-2"), QStringLiteral("Admin"), 12345.6, QStringLiteral("宁波精工五金制造厂"));
        TfrmSearchCheck w;
        w.show();
        noDates(&w);
        box(&w, QStringLiteral("PjSkComp"))->setText(QStringLiteral("宁波精工"));
        QCOMPARE(box(&w, QStringLiteral("PjSkComp"))->text(), QStringLiteral("宁波精工"));
        QCOMPARE(box(&w, QStringLiteral("PjSkBank"))->text(), QStringLiteral("宁波银行北仑支行"));
        QCOMPARE(box(&w, QStringLiteral("PjSkZh"))->text(), QStringLiteral("6222 0000 1111"));
        box(&w, QStringLiteral("PjSkComp"))->setText(QStringLiteral("华"));
        QCOMPARE(box(&w, QStringLiteral("PjSkBank"))->text(), QString());
        // The payer box's drop-down button picks a partner, who brings bank and account.
        auto *pick = w.findChild<QAction *>(QStringLiteral("btnPickPjFkComp"));
        QVERIFY(pick);
        pick->trigger();
        masterdata::PickerPanel *p = OpenPicker();
        QVERIFY(p && p->data()->locate({{QStringLiteral("ClientName"), QStringLiteral("宁波精工五金制造厂")}}));
        QVERIFY(p->acceptCurrent());
        QCOMPARE(box(&w, QStringLiteral("PjFkComp"))->text(), QStringLiteral("宁波精工五金制造厂"));
        QCOMPARE(box(&w, QStringLiteral("PjFkBank"))->text(), QStringLiteral("宁波银行北仑支行"));
        box(&w, QStringLiteral("PjFkComp"))->clear();
        box(&w, QStringLiteral("PjSkComp"))->clear();
        box(&w, QStringLiteral("PjMoney"))->setText(QStringLiteral("12345.6"));
        click(&w, "btnSearch");
        QCOMPARE(w.results()->rowCount(), 1);
        QCOMPARE(textOf(w.results(), "PjACode"), QStringLiteral("PJ-2"));
    }

    void instrumentPrintsTheRecord_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QStringList>("texts");
        const QStringList common{"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分", "华东机电设备有限公司", "贰零贰陆", "壹拾贰", "零捌"};
        // The cheque's stub and face, the figures boxed; the template asks for the password.
        QTest::newRow("cheque") << 1 << QSizeF(175, 80) << common + QStringList{"¥123456789", "73910264"};
        QTest::newRow("wire") << 2 << QSizeF(210, 101) << common + QStringList{"杭州启明电气有限公司", "33050161", "货款"};
        QTest::newRow("draft") << 4 << QSizeF(210, 101) << common + QStringList{"杭州启明电气有限公司", "XII04581207", "¥123456789"};
    }
    // Print menu 9: each instrument at its real size, reading as the record
    // (amount in figures and upper case, parties, date in upper case).
    void instrumentPrintsTheRecord()
    {
        QFETCH(int, entry);
        QFETCH(QSizeF, size);
        QFETCH(QStringList, texts);
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 1234567.89);
        Window<TfrmCheck> win;
        std::optional<ReportTemplate> t = LoadPrintTemplate(9, entry, true);
        QVERIFY(t);
        ReportSources::global().setRunOwner(&win.w);
        const PreparedReport r = PrepareReport(*t, registryLookup());
        ReportSources::global().setRunOwner(nullptr);
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(r.pages.first().size, size);
        const QString text = pdfText(PdfBytes(r));
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QString flat = text;
        flat.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &want : texts)
            QVERIFY2(flat.contains(want), qPrintable(want + QStringLiteral(" not in: ") + text));
        if (entry != 1)
            QVERIFY(!flat.contains(QStringLiteral("73910264"))); // the password only where a template names it
    }
};

QXTEST_REGISTER(CheckTests, true);

#include "CheckTests.moc"

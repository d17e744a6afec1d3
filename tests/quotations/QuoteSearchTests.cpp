// 报价查询: periods, header and line conditions, the maker scope, 显示 on
// the quote window, the header pop-up and the count line.
#include "QuoteFixture.h"

#include "core/DataSet.h"
#include "core/Session.h"
#include "quotations/QuoteFrm.h"
#include "quotations/SeachQuoteFrm.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace qx;
using namespace qx::quotations;
using mdtest::click;

namespace {

QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

QStringList codes(DataSet *d)
{
    QStringList out;
    for (int r = 0; r < d->rowCount(); ++r) {
        const QString c = d->value(r, QStringLiteral("QuoACode")).toString();
        if (!out.contains(c))
            out << c;
    }
    out.sort();
    return out;
}

void setBox(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
}

void addOperator(const QString &code, const QString &name, const QString &dept)
{
    Query(QStringLiteral("delete from DicOperator where OperatorName = ?"), {name});
    InsertRow(QStringLiteral("DicOperator"), {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorDept", dept}});
}

} // namespace

class QuoteSearchTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    std::unique_ptr<mdtest::Messages> m_said;
    std::unique_ptr<TfrmQuote> m_quote; // what 显示 opened
    int m_opened = 0;

    struct Window {
        TfrmSeachQuote w;
        Window()
        {
            w.resize(1366, 640);
            w.show();
        }
        DataSet *heads() const { return w.results(TfrmSeachQuote::HeaderPage); }
        DataSet *lines() const { return w.results(TfrmSeachQuote::LinePage); }
        QString countLine() const { return w.findChild<QLabel *>(QStringLiteral("lblCount"))->text(); }
    };

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_said = std::make_unique<mdtest::Messages>();
        mdtest::loginAdmin();
        session().CurrentOperatorDept = QStringLiteral("销售部");
        qtest::seedFirm();
        addOperator(QStringLiteral("0001"), QStringLiteral("Admin"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0002"), QStringLiteral("张三"), QStringLiteral("销售部"));
        addOperator(QStringLiteral("0003"), QStringLiteral("李四"), QStringLiteral("工程部"));
        for (const char *code : {"Y02Y01A4B01", "Y02Y01A4B02", "Y02Y01A4B03", "Y02Y01A4B05"})
            qtest::setRight(QLatin1String(code), true);
        m_opened = 0;
        SetQuoteWindowOpener([this](QWidget *) {
            ++m_opened;
            if (!m_quote) {
                m_quote = std::make_unique<TfrmQuote>();
                m_quote->show();
            }
            return m_quote.get();
        });
    }
    void cleanup()
    {
        SetQuoteWindowOpener(nullptr);
        m_quote.reset();
        m_said.reset();
        m_db.reset();
    }

    // The tab is registered; boxes, commands, pages and the pop-up carry
    // their captions.
    void layout()
    {
        const shell::ModuleInfo *m = shell::FindModule(QStringLiteral("TsSeachQuote"));
        QVERIFY(m && m->factory);
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("报价查询"));
        const QList<QPair<const char *, const char *>> buttons = {{"btnSearch", "查询 &F"}, {"btnShow", "显示 &V"}, {"btnExport", "导出 &E"},
                                                                  {"btnPrint", "打印 &P"}, {"btnClose", "关闭 &C"}, {"btnPeriod", "期间 &D"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = win.w.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromUtf8(caption));
        }
        QVERIFY(win.w.button(QStringLiteral("btnPrint"))->isEnabled());
        auto *tabs = win.w.findChild<QTabWidget *>(QStringLiteral("pgcResults"));
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QStringLiteral("表头"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("明细"));
        QVERIFY(win.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTQuo")));
        QVERIFY(win.w.findChild<ui::DataGrid *>(QStringLiteral("dbgrdhTQuos")));
        auto *pop = win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"));
        QVERIFY(pop);
        QCOMPARE(pop->text(), QStringLiteral("查询当前报价单"));
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：0"));
        const QStringList fields = {"QuoTitle", "ClientName", "QuoSCode", "QuoType", "QuoEstate", "QuoOperation", "Quoter", "QuoACode", "GoodsCode",
                                    "GoodsSpec", "GoodsName", "GoodsModel", "QuoPayMode", "QuoPayPlace", "QuoDeliverMode", "QuoDeliverPlace",
                                    "GoodsSupplier", "GoodsProduct", "QuoMaker"};
        for (const QString &f : fields)
            QVERIFY2(win.w.filterBox(f), qPrintable(f));
        // Without the print code the button stays off.
        qtest::setRight(QStringLiteral("Y02Y01A4B03"), false);
        Window other;
        QVERIFY(!other.w.button(QStringLiteral("btnPrint"))->isEnabled());
    }

    // The window opens on the last 30 days; cleared boxes find every date.
    void period_data()
    {
        QTest::addColumn<QString>("from"); // "default", "" (cleared) or a day offset
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("default 30 days") << "default" << "default" << QStringList{"Q-30", "Q-5", "Q0"};
        QTest::newRow("both cleared") << "" << "" << QStringList{"Q-30", "Q-40", "Q-5", "Q0"};
        QTest::newRow("same day") << "-5" << "-5" << QStringList{"Q-5"};
        QTest::newRow("start only") << "-6" << "" << QStringList{"Q-5", "Q0"};
        QTest::newRow("end only") << "" << "-31" << QStringList{"Q-40"};
        QTest::newRow("quick range 今天") << "mniToday" << "mniToday" << QStringList{"Q0"};
    }
    void period()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        for (int d : {0, -5, -30, -40})
            qtest::insertQuote(QStringLiteral("Q%1").arg(d), {{QStringLiteral("G01"), 100, 1}}, QStringLiteral("Admin"), day(d));
        Window win;
        QCOMPARE(win.w.dateFrom()->value().toDate(), QDate::currentDate().addDays(-30));
        QCOMPARE(win.w.dateTo()->value().toDate(), QDate::currentDate());
        auto set = [](ui::DateBox *box, const QString &v) {
            if (v.isEmpty())
                box->setValue(QVariant());
            else if (v != QLatin1String("default") && !v.startsWith(QLatin1String("mni")))
                box->setValue(QDate::currentDate().addDays(v.toInt()));
        };
        if (from.startsWith(QLatin1String("mni")))
            win.w.setQuickRange(from);
        set(win.w.dateFrom(), from);
        set(win.w.dateTo(), to);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        QCOMPARE(codes(win.lines()), found);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(found.size()));
    }

    // Header conditions narrow both pages; goods conditions only the lines.
    // Typed "%" is a plain character.
    void conditions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<int>("lines");
        const QStringList all = {"Q1", "Q2", "Q3"};
        QTest::newRow("nothing") << QString() << QString() << all << 5;
        QTest::newRow("goods code") << "GoodsCode" << "G02" << all << 2;
        QTest::newRow("goods name") << "GoodsName" << "铜排" << all << 1;
        QTest::newRow("goods nowhere") << "GoodsCode" << "G99" << all << 0;
        QTest::newRow("client name") << "ClientName" << "华南" << QStringList{"Q2"} << 1;
        QTest::newRow("title with %") << "QuoTitle" << "100%" << QStringList{"Q3"} << 1;
        QTest::newRow("title with _") << "QuoTitle" << "_" << QStringList{"Q1"} << 3;
        QTest::newRow("number") << "QuoACode" << "Q2" << QStringList{"Q2"} << 1;
    }
    void conditions()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, heads);
        QFETCH(int, lines);
        qtest::insertQuote(QStringLiteral("Q1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}, {QStringLiteral("G03"), 6, 4}},
                           QStringLiteral("Admin"), day(-1));
        qtest::insertQuote(QStringLiteral("Q2"), {{QStringLiteral("G02"), 12, 3}}, QStringLiteral("Admin"), day(-1));
        qtest::insertQuote(QStringLiteral("Q3"), {}, QStringLiteral("Admin"), day(-1));
        Query(QStringLiteral("update TQuo set BillClientCode = ? where QuoACode = ?"), {QStringLiteral("C002"), QStringLiteral("Q2")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("配电_柜"), QStringLiteral("Q1")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("100%完工"), QStringLiteral("Q3")});
        Query(QStringLiteral("update TQuo set QuoTitle = ? where QuoACode = ?"), {QStringLiteral("1000台"), QStringLiteral("Q2")});
        Window win;
        if (!field.isEmpty())
            setBox(win.w.filterBox(field), text);
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), heads);
        QCOMPARE(win.lines()->rowCount(), lines);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(heads.size()));
        win.w.setCurrentPage(TfrmSeachQuote::LinePage);
        QCOMPARE(win.countLine(), QStringLiteral("符合条件的记录数为：%1").arg(lines));
    }

    // Own quotes, the department's, or everyone's — on both pages.
    void visibility_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("dept");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("own") << false << false << QStringList{"A1"};
        QTest::newRow("department") << false << true << QStringList{"A1", "Z1"};
        QTest::newRow("everyone") << true << false << QStringList{"A1", "L1", "Z1"};
        QTest::newRow("everyone and department") << true << true << QStringList{"A1", "L1", "Z1"};
    }
    void visibility()
    {
        QFETCH(bool, all);
        QFETCH(bool, dept);
        QFETCH(QStringList, found);
        qtest::insertQuote(QStringLiteral("A1"), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        qtest::insertQuote(QStringLiteral("Z1"), {{QStringLiteral("G01"), 1, 1}, {QStringLiteral("G02"), 1, 1}}, QStringLiteral("张三"), day(0));
        qtest::insertQuote(QStringLiteral("L1"), {}, QStringLiteral("李四"), day(0));
        qtest::setRight(QStringLiteral("Y02Y01A4B05"), all);
        qtest::setRight(QStringLiteral("Y02Y01A4B04"), dept);
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(codes(win.heads()), found);
        QCOMPARE(codes(win.lines()), found);
        QVERIFY(m_said->texts.isEmpty()); // both codes are asked silently
    }

    // 显示 opens the quote of the chosen row — from a line, the quote the
    // line belongs to — and lists only that quote.
    void show_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened");
        QTest::newRow("first header") << 0 << 0 << "BJ-1";
        QTest::newRow("second header") << 0 << 1 << "BJ-2";
        QTest::newRow("item line of BJ-1") << 1 << 0 << "BJ-1";
        QTest::newRow("component line of BJ-1") << 1 << 1 << "BJ-1";
        QTest::newRow("last line, of BJ-2") << 1 << 3 << "BJ-2";
    }
    void show()
    {
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(QString, opened);
        qtest::insertQuote(QStringLiteral("BJ-1"), {{QStringLiteral("G01"), 100, 1, {{QStringLiteral("G02"), 7, 10, 2}}}}, QStringLiteral("Admin"), day(0));
        qtest::insertQuote(QStringLiteral("BJ-2"), {{QStringLiteral("G03"), 6, 4}, {QStringLiteral("G04"), 1, 9}}, QStringLiteral("张三"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        win.w.setCurrentPage(page);
        win.w.results(page)->setCurrentRow(row);
        click(&win.w, "btnShow");
        QCOMPARE(m_opened, 1);
        QVERIFY(m_quote);
        QCOMPARE(m_quote->data()->rowCount(), 1);
        QCOMPARE(m_quote->data()->field(QStringLiteral("QuoACode")).toString(), opened);
        QCOMPARE(m_quote->data()->field(QStringLiteral("ClientName")).toString(), QStringLiteral("华东机电设备有限公司"));
    }

    // 显示 needs rows on the page shown and the view code.
    void showRefused_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing searched") << false << true << QString();
        QTest::newRow("without B01") << true << false << "您没有该操作权限，请联系管理员！";
    }
    void showRefused()
    {
        QFETCH(bool, searched);
        QFETCH(bool, right);
        QFETCH(QString, said);
        qtest::insertQuote(QStringLiteral("BJ-1"), {}, QStringLiteral("Admin"), day(0));
        qtest::setRight(QStringLiteral("Y02Y01A4B01"), right);
        Window win;
        if (searched)
            click(&win.w, "btnSearch");
        win.w.cmdShow();
        QCOMPARE(m_opened, 0);
        QCOMPARE(m_said->last(), said);
    }

    // The header pop-up searches the current quote by its number.
    void searchCurrent()
    {
        for (const char *c : {"BJ-7", "BJ-70", "BJ-8"})
            qtest::insertQuote(QLatin1String(c), {{QStringLiteral("G01"), 1, 1}}, QStringLiteral("Admin"), day(0));
        Window win;
        click(&win.w, "btnSearch");
        QCOMPARE(win.heads()->rowCount(), 3);
        win.heads()->locate({{QStringLiteral("QuoACode"), QStringLiteral("BJ-7")}});
        win.w.grid(0)->findChild<QAction *>(QStringLiteral("mniSearchCurrent"))->trigger();
        QCOMPARE(qobject_cast<QLineEdit *>(win.w.filterBox(QStringLiteral("QuoACode")))->text(), QStringLiteral("BJ-7"));
        // The number is matched as a fragment, as every text box is.
        QCOMPARE(codes(win.heads()), (QStringList{"BJ-7", "BJ-70"}));
    }
};

QXTEST_REGISTER(QuoteSearchTests, true);

#include "QuoteSearchTests.moc"

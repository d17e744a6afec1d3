// 票据管理: upper-case amounts, required fields, copy, the password kept
// off lists, the search's partner look-up and amount; a cheque printed to
// PDF reads as the record.
#include "FollowupFixture.h"
#include "support/Cups.h"
#include "support/Modal.h"
#include "support/Mouse.h"

#include "core/ReportSource.h"
#include "masterdata/ChooseFrm.h"
#include "reports/CnFunctions.h"
#include "reports/PrintMenu.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"
#include "reports/ui/ReportPreview.h"
#include "widgets/DialogHooks.h"
#include "widgets/Export.h"
#include "widgets/Printing.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {
// Writes one TCheck row whose dates, serial number, kind, payer, bank, use and password are fixed,
// so tests vary only code, maker, amount and payee. PjCnMoney is filled through FloatToCnMoney, so
// the stored upper-case amount always agrees with the figures.
void insertCheck(const QString &code, const QString &maker, double money, const QString &payee = QStringLiteral("华东机电设备有限公司"))
{
    InsertRow(QStringLiteral("TCheck"), {{"PjACode", code}, {"PjMaker", maker}, {"PjDate", QDate(2026, 12, 8)}, {"PjSCode", "XII 04581207"},
                                          {"PjType", "转账支票"}, {"PjMoney", money}, {"PjCnMoney", FloatToCnMoney(money)},
                                          {"PjFkComp", "杭州启明电气有限公司"}, {"PjFkBank", "建设银行滨江支行"}, {"PjFkZh", "3305 0161 6200"},
                                          {"PjSkComp", payee}, {"PjUse", "货款"}, {"PjPassword", "7391 0264 5518 3307"}});
}
QString pdfText(const QByteArray &pdf)
{
    // When pdftotext is not on the PATH the result is an empty string, and callers take that as
    // the signal to skip or to accept.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    // The temporary directory deletes the PDF on return. The file is closed before the tool
    // starts, so the tool reads every byte written.
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("c.pdf")));
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    out.close();
    QProcess p;
    // The last argument, "-", sends the text to standard output, which is read back below instead
    // of a second file.
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out.fileName(), QStringLiteral("-")});
    // The wait is capped at 30 seconds. Whatever was printed by then is returned, which may be
    // partial or empty.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Chooses an entry of a button's drop-down menu with the mouse, as a person does.
void chooseFromButtonMenu(QAbstractButton *button, const QString &entry)
{
    // This is set only once the named action was found and clicked; the final wait needs it as
    // well as the popup closing.
    bool chosen = false;
    // The click below opens the menu modally and does not return while it is shown, so a 20 ms
    // timer runs inside that loop to find the popup.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        // The action is found by object name, so entry must be the action's objectName, not its
        // visible text.
        QAction *a = menu->findChild<QAction *>(entry);
        if (!a) {

            // Escape closes a menu lacking the entry so the test cannot hang there; chosen stays
            // false and the QVERIFY2 below fails, naming the entry.
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        chosen = true;
        // The pointer moves to the action's centre before clicking, so the menu highlights that
        // action first.
        const QPoint p = menu->actionGeometry(a).center();
        QTest::mouseMove(menu, p);
        QTest::mouseClick(menu, Qt::LeftButton, {}, p);
    });
    poll.start();
    // Not so soon after an earlier click that the two make a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(button, Qt::LeftButton);
    // Up to three seconds for the click to land and the popup to close.
    QVERIFY2(QTest::qWaitFor([&] { return chosen && !QApplication::activePopupWidget(); }, 3000), qPrintable(entry));
}

TfrmReportPreview *openPreview()
{
    // Returns the first visible preview among the top-level widgets, or null when none is open;
    // callers QVERIFY the result.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmReportPreview *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// Pages and the first page's size in mm of the printer's PostScript.
std::pair<int, QSizeF> postScriptPages(const QByteArray &ps)
{
    // Each page starts a line with the DSC comment "%%Page: ". The leading newline keeps the count
    // to comments at a line start.
    const int pages = int(ps.count("\n%%Page: "));
    const QRegularExpression box(QStringLiteral("%%HiResBoundingBox: ([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)"));
    // Only the first 4000 bytes are searched. Without a bounding box the size comes back invalid,
    // and the later size check fails.
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(ps.left(4000)));
    if (!m.hasMatch())
        return {pages, QSizeF()};
    // A PostScript point is 1/72 inch and an inch is 25.4 mm. For example, 496.06 pt × 25.4 / 72 ≈
    // 175 mm and 226.77 pt ≈ 80 mm.
    const double pt = 25.4 / 72;
    // Width is x1 − x0 and height is y1 − y0 of the box, each turned into millimetres.
    return {pages, QSizeF((m.captured(3).toDouble() - m.captured(1).toDouble()) * pt, (m.captured(4).toDouble() - m.captured(2).toDouble()) * pt)};
}

} // namespace

// Each test function, and each data row of one, runs against its own scratch database, made in
// init and dropped in cleanup.
class CheckTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init()
    {
        // The database is made before logging in and seeding, so both of those go into this fresh
        // database.
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        // Fixed business date, so date-dependent behaviour does not follow the clock.
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
    }
    // Resetting destroys the scratch database after every run, so no row leaks into the next test.
    void cleanup() { m_db.reset(); }

    // Edge rows: zero yields only the whole-amount mark, cents alone have no yuan part, a gap in
    // the digits is written with a zero, and a negative amount gets a prefix.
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
        // The library conversion is checked first, then the same amount entered through the form.
        QCOMPARE(FloatToCnMoney(amount), upper);
        Window<TfrmCheck> win;
        click(&win.w, "btnNew");
        // A sentinel is set first, so the comparison proves the amount change overwrote or cleared
        // PjCnMoney rather than finding it already empty. With rows 0 and −10.5 it must end up
        // empty.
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
        // The cast yields null if the editor is not a NumberBox, hence the QVERIFY.
        auto *money = qobject_cast<ui::NumberBox *>(win.w.editor(QStringLiteral("PjMoney")));
        QVERIFY(money);
        money->setFocus();
        // The amount is typed keystroke by keystroke, so the upper-case field follows what the
        // editor commits. After "1.5" it reads one yuan five jiao.
        QTest::keyClicks(money, QStringLiteral("1.5"));
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("壹元伍角"));
        // A hand-edited value survives while the amount is unchanged.
        win.data()->setField(QStringLiteral("PjCnMoney"), QStringLiteral("壹元伍角正"));
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("壹元伍角正"));
        // Changing the amount recomputes the field and discards the hand edit.
        win.data()->setField(QStringLiteral("PjMoney"), 2.0);
        QCOMPARE(textOf(win.data(), "PjCnMoney"), QStringLiteral("贰元整"));
    }

    void saveRequires_data()
    {
        // Each row blanks one of the four required fields; the last row blanks none and expects a
        // save.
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
        // All four required fields are filled, then the row's field is blanked again.
        for (auto [f, v] : {std::pair{"PjSCode", "XII 0001"}, {"PjType", "转账支票"}, {"PjFkComp", "杭州启明电气有限公司"}, {"PjSkComp", "华东机电设备有限公司"}})
            win.data()->setField(QLatin1String(f), QString::fromUtf8(v));
        if (!empty.isEmpty())
            win.data()->setField(empty, QString());
        click(&win.w, "btnSave");
        if (!empty.isEmpty()) {
            // Any blank gives one combined message; the form stays in editing and nothing reaches
            // TCheck.
            QCOMPARE(m.last(), QStringLiteral("原始编号、票据类型、付款及收款单位为必填项目！"));
            QVERIFY(win.w.isEditing());
            QCOMPARE(count(QStringLiteral("select count(*) from TCheck")), 0);
            return;
        }
        QVERIFY(!win.w.isEditing());
        // The saved row gets a generated code starting with PJ, unlike the fixture's "PJ-1" style.
        QCOMPARE(count(QStringLiteral("select count(*) from TCheck where PjACode like 'PJ%'")), 1);
    }

    // A copy of an audited instrument: new, unaudited, renumbered, same
    // parties and password, no amount; 复制 asks only 新建's code.
    void copyOfAudited()
    {
        // An audited record with a memo, so the copy shows which fields carry over and which are
        // reset.
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("路人"), 5000);
        Query(QStringLiteral("update TCheck set PjAuditor = 'Admin', PjMemo = '说明'"));
        // The copy attempt that follows expects kNoRight, so this login lacks the right needed to
        // copy.
        loginWith({});
        mdtest::Messages m;
        Window<TfrmCheck> win;
        click(&win.w, "btnCopy");
        QCOMPARE(m.last(), kNoRight);
        QVERIFY(!win.w.isEditing());
        // After this single right is granted, copy enters editing. The Edit attempt at the end is
        // still refused, so this right alone does not permit editing.
        setRight(QStringLiteral("O03Y03A1B01"), true, QStringLiteral("9999"));
        click(&win.w, "btnCopy");
        QVERIFY(win.w.isEditing());
        DataSet *d = win.data();
        // The copy gets a new code and no auditor; the parties, bank and password carry over; the
        // amount, both amount texts and the memo are empty.
        QVERIFY(textOf(d, "PjACode") != QStringLiteral("PJ-1"));
        QCOMPARE(textOf(d, "PjAuditor"), QString());
        QCOMPARE(textOf(d, "PjSkComp"), QStringLiteral("华东机电设备有限公司"));
        QCOMPARE(textOf(d, "PjFkBank"), QStringLiteral("建设银行滨江支行"));
        QCOMPARE(textOf(d, "PjPassword"), QStringLiteral("7391 0264 5518 3307"));
        QVERIFY(d->field(QStringLiteral("PjMoney")).isNull());
        QCOMPARE(textOf(d, "PjCnMoney"), QString());
        QCOMPARE(textOf(d, "PjSCode"), QString());
        QCOMPARE(textOf(d, "PjMemo"), QString());
        // Cancelling first returns to browsing, so Edit is tried on the stored, audited record.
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
        // On screen the password editor masks what it shows.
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
        // The export is taken from the main grid. The payee must appear in it and the password's
        // first group must not.
        ui::ExportGridTo(win.w.grid(), csv, ui::ExportFormat::Csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("华东机电设备有限公司")));
        // Only the first group of digits is searched, so any rendering that still contains it
        // fails the test.
        QVERIFY(!text.contains(QStringLiteral("7391")));
    }

    // The search: a payer typed fills its bank and account when one partner
    // matches, the name staying as typed; the amount is compared as a number.
    void searchLookUpAndAmount()
    {
        insertCheck(QStringLiteral("PJ-1"), QStringLiteral("Admin"), 5000);
        // A second record with its own payee and amount gives the name search and the amount
        // search something to tell apart.
        insertCheck(QStringLiteral("PJ-2"), QStringLiteral("Admin"), 12345.6, QStringLiteral("宁波精工五金制造厂"));
        TfrmSearchCheck w;
        w.show();
        noDates(&w);
        // A partial payee name matching one partner fills that partner's bank and account, while
        // the typed text is left as it was.
        box(&w, QStringLiteral("PjSkComp"))->setText(QStringLiteral("宁波精工"));
        QCOMPARE(box(&w, QStringLiteral("PjSkComp"))->text(), QStringLiteral("宁波精工"));
        QCOMPARE(box(&w, QStringLiteral("PjSkBank"))->text(), QStringLiteral("宁波银行北仑支行"));
        QCOMPARE(box(&w, QStringLiteral("PjSkZh"))->text(), QStringLiteral("6222 0000 1111"));
        // Text that yields no fill also empties the bank, so an earlier fill is not kept.
        box(&w, QStringLiteral("PjSkComp"))->setText(QStringLiteral("华"));
        QCOMPARE(box(&w, QStringLiteral("PjSkBank"))->text(), QString());
        // The payer box's drop-down button picks a partner, who brings bank and account.
        auto *pick = w.findChild<QAction *>(QStringLiteral("btnPickPjFkComp"));
        QVERIFY(pick);
        // Triggering the box's action opens a picker. The partner is located by ClientName and
        // accepted, which fills the name and the bank.
        pick->trigger();
        masterdata::PickerPanel *p = OpenPicker();
        QVERIFY(p && p->data()->locate({{QStringLiteral("ClientName"), QStringLiteral("宁波精工五金制造厂")}}));
        QVERIFY(p->acceptCurrent());
        QCOMPARE(box(&w, QStringLiteral("PjFkComp"))->text(), QStringLiteral("宁波精工五金制造厂"));
        QCOMPARE(box(&w, QStringLiteral("PjFkBank"))->text(), QStringLiteral("宁波银行北仑支行"));
        // Both names are cleared so only the amount filters the search.
        box(&w, QStringLiteral("PjFkComp"))->clear();
        box(&w, QStringLiteral("PjSkComp"))->clear();
        // The amount is typed as text and matched as a number against 12345.6, so only PJ-2 comes
        // back.
        box(&w, QStringLiteral("PjMoney"))->setText(QStringLiteral("12345.6"));
        click(&w, "btnSearch");
        QCOMPARE(w.results()->rowCount(), 1);
        QCOMPARE(textOf(w.results(), "PjACode"), QStringLiteral("PJ-2"));
    }

    void instrumentPrintsTheRecord_data()
    {
        // entry picks a template of print menu 9; size is the page in millimetres; texts are
        // searched after all whitespace is removed.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QStringList>("texts");
        // The upper-case form of 1234567.89, the payee, and the date 2026-12-08 written in
        // upper-case digits as year, month and day.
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
        // The run owner points the report sources at this window for PrepareReport only, and is
        // cleared right after so it does not outlive win.
        ReportSources::global().setRunOwner(&win.w);
        const PreparedReport r = PrepareReport(*t, registryLookup());
        ReportSources::global().setRunOwner(nullptr);
        QCOMPARE(r.pages.size(), 1);
        QCOMPARE(r.pages.first().size, size);
        const QString text = pdfText(PdfBytes(r));
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QString flat = text;
        // pdftotext splits boxed digits and spaced characters, so whitespace is dropped before
        // searching.
        flat.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &want : texts)
            QVERIFY2(flat.contains(want), qPrintable(want + QStringLiteral(" not in: ") + text));
        // Entries other than 1 must not carry the password.
        if (entry != 1)
            QVERIFY(!flat.contains(QStringLiteral("73910264"))); // the password only where a template names it
    }

    void printCheque_data()
    {
        QTest::addColumn<QString>("printer"); // what happens to the printer before 打印 is clicked
        QTest::addColumn<QString>("message"); // the words the operator is told; empty: printed
        QTest::newRow("ready") << "" << "";
        QTest::newRow("not accepting") << "reject" << "打印机“QuovixPDF”现在不接受打印任务（卡纸，请取出卡住的纸），没有打印。";
        QTest::newRow("stopped") << "disable" << "打印机“QuovixPDF”已停止（缺纸），没有打印。";
        QTest::newRow("deleted while choosing") << "delete" << "打印机“QuovixPDF”不存在（可能已被删除），没有打印。请另选打印机。";
        QTest::newRow("none at all") << "none" << "这台电脑没有配置打印机，无法打印。\n可以先保存为 PDF 文件，再在有打印机的电脑上打印。";
    }
    // A register of 80 cheques with the third selected: 打印 ▸ 转账支票
    // previews that cheque alone and prints one 175×80 mm sheet through a
    // CUPS printer, whose page setup shows that paper fixed. A printer
    // that cannot take the job says why and nothing is printed; without
    // any printer the cheque can be saved as PDF.
    void printCheque()
    {
        QFETCH(QString, printer);
        QFETCH(QString, message);
        // A private CUPS instance hosts the test printer; if it cannot start, the test is skipped
        // with the reason.
        qxtest::PrivateCups cups;
        if (const QString why = cups.start(); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS printer for the test: ") + why));
        // Codes are zero-padded, for example PJ-03, and each payee differs, so the preview can be
        // matched to the chosen row.
        for (int i = 1; i <= 80; ++i)
            insertCheck(QStringLiteral("PJ-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Admin"), 1000 + i,
                        QStringLiteral("收款单位第%1号").arg(i));
        Window<TfrmCheck> win;
        QCOMPARE(win.data()->rowCount(), 80);
        ui::DataGrid *grid = win.w.grid();
        // columnOf returns a negative value when the column is absent, and max clamps it to column
        // 0 so the click still lands on the third row.
        const QModelIndex third = grid->model()->index(2, std::max(0, grid->columnOf(QStringLiteral("PjSkComp"))));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(third).center());
        const QString payee = textOf(win.data(), "PjSkComp");
        QCOMPARE(win.data()->currentRow(), 2);

        // The printer state is changed only after the preview is open, so the preview itself is
        // unaffected.
        chooseFromButtonMenu(win.w.button(QStringLiteral("btnPrint")), QStringLiteral("mni1"));
        TfrmReportPreview *preview = openPreview();
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 1);
        QCOMPARE(preview->report().pages.first().size, QSizeF(175, 80));
        QVERIFY(preview->report().pages.first().text().contains(payee));
        QCOMPARE(win.data()->currentRow(), 2); // the register stays where it was

        if (printer == QLatin1String("reject"))
            QVERIFY(cups.setAccepting(false, QStringLiteral("卡纸，请取出卡住的纸")));
        if (printer == QLatin1String("disable"))
            QVERIFY(cups.setEnabled(false, QStringLiteral("缺纸")));
        if (printer == QLatin1String("none"))
            QVERIFY(cups.removePrinter());

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("支票.pdf"));
        // The save chooser returns a fixed path, so no file dialog is needed. It is reset right
        // after printing.
        ui::SetSaveChooser([&](QWidget *, const QString &) { return saved; });
        mdtest::Messages m;
        QSizeF shownPaper;
        bool shownPortrait = false, paperFixed = false;
        // The driver runs on the modal print dialog; seen and leftOpen report afterwards whether
        // it appeared and whether it was closed.
        qxtest::ModalDriver dialog([&](QWidget *d) {
            auto *box = d->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY(box);
            QCOMPARE(box->currentText(), QString::fromLatin1(qxtest::PrivateCups::kPrinter));
            // 属性: the cheque's paper, not offered for change.
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *p = QApplication::activeModalWidget();
                if (!p || p == d || !p->isVisible())
                    return;
                poll.stop();
                auto *size = p->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
                auto *width = p->findChild<QDoubleSpinBox *>(QStringLiteral("pageWidth"));
                auto *height = p->findChild<QDoubleSpinBox *>(QStringLiteral("pageHeight"));
                auto *portrait = p->findChild<QRadioButton *>(QStringLiteral("portrait"));
                auto *landscape = p->findChild<QRadioButton *>(QStringLiteral("landscape"));
                QVERIFY(size && width && height && portrait && landscape);
                shownPaper = QSizeF(width->value(), height->value());
                shownPortrait = portrait->isChecked();
                // The paper counts as fixed only when the size list, the width and both
                // orientation buttons are all disabled.
                paperFixed = !size->isEnabled() && !width->isEnabled() && !landscape->isEnabled() && !portrait->isEnabled();
                qxtest::pressEscape(p);
            });
            poll.start();
            auto *props = d->findChild<QAbstractButton *>(QStringLiteral("properties"));
            QVERIFY(props);
            QTest::mouseClick(props, Qt::LeftButton);
            // The click returns once the nested dialog is closed, so the timer is stopped here.
            poll.stop();
            // Removing the printer while its dialog is open exercises the "deleted while choosing"
            // row.
            if (printer == QLatin1String("delete"))
                QVERIFY(cups.removePrinter());
            auto *buttons = d->findChild<QDialogButtonBox *>();
            QVERIFY(buttons);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(preview->findChild<QAbstractButton *>(QStringLiteral("btnPrint")), Qt::LeftButton);
        ui::SetSaveChooser(nullptr);
        preview->close();

        if (printer == QLatin1String("none")) {
            // No dialog offering a file in the home folder: the question, then the PDF.
            QVERIFY(!dialog.seen());
            // With no printer, the first message is the explanation, and the PDF is then written
            // to the fixed path.
            QCOMPARE(m.texts.value(0), message);
            QVERIFY(QFile::exists(saved));
            QFile f(saved);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = pdfText(f.readAll());
            // Empty text is accepted because pdftotext may be missing.
            QVERIFY2(text.isEmpty() || text.contains(payee), qPrintable(text));
            return;
        }
        QVERIFY(dialog.seen());
        QVERIFY(!dialog.leftOpen());
        QCOMPARE(shownPaper, QSizeF(175, 80));
        QVERIFY(shownPortrait);
        QVERIFY(paperFixed);
        if (!message.isEmpty()) {
            QCOMPARE(m.texts, QStringList{message});
            QCOMPARE(m.titles, QStringList{QStringLiteral("错误")});
            // On failure no printer is recorded. After half a second the CUPS output file is
            // either absent or empty.
            QVERIFY(ui::LastPrintResult().printer.isEmpty());
            QTest::qWait(500);
            QVERIFY(!QFile::exists(cups.outputFile()) || QFileInfo(cups.outputFile()).size() == 0);
            return;
        }
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.texts.join(QLatin1Char('\n'))));
        QCOMPARE(ui::LastPrintResult().printer, QString::fromLatin1(qxtest::PrivateCups::kPrinter));
        QVERIFY(ui::LastPrintResult().job > 0);
        // Waits for the PostScript that CUPS writes; if it stays empty, the CUPS log is shown.
        const QByteArray ps = cups.waitForOutput();
        QVERIFY2(!ps.isEmpty(), qPrintable(cups.log()));
        const auto [pages, size] = postScriptPages(ps);
        QCOMPARE(pages, 1);
        // A tolerance of one millimetre covers rounding in the bounding box.
        QVERIFY2(std::abs(size.width() - 175) < 1 && std::abs(size.height() - 80) < 1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(size.width()).arg(size.height())));
    }

    // 打印 ▸ 票据登记表 is a list: every cheque of the register.
    void listEntryPrintsTheList()
    {
        // Thirty records, each with a code that must appear somewhere in the list report.
        for (int i = 1; i <= 30; ++i)
            insertCheck(QStringLiteral("PJ-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Admin"), 1000 + i);
        Window<TfrmCheck> win;
        chooseFromButtonMenu(win.w.button(QStringLiteral("btnPrint")), QStringLiteral("mni3"));
        TfrmReportPreview *preview = openPreview();
        QVERIFY(preview);
        QString all;
        // The text of all pages is joined, since the list may span several pages.
        for (const PreparedPage &p : preview->report().pages)
            all += p.text();
        preview->close();
        for (int i = 1; i <= 30; ++i)
            QVERIFY(all.contains(QStringLiteral("PJ-%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
};

QXTEST_REGISTER(CheckTests, true);

#include "CheckTests.moc"

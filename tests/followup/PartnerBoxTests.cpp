// Partner boxes and the partner picker as a clerk uses them: a typed
// fragment stays as typed while the matches are suggested, a suggestion
// picked writes the full name, an emptied box saves empty; the picker opens
// on the screen, writes only what is picked and titles its columns.
#include "FollowupFixture.h"
#include "support/Mouse.h"

#include "masterdata/ChooseFrm.h"

#include <QAction>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QToolButton>

using namespace qx;
using namespace qx::followup;
using namespace ftest;

namespace {

const QString kBeijing = QStringLiteral("北京华星电气有限公司");
const QString kShanghai = QStringLiteral("上海华星贸易有限公司");
const QString kRequiredInvoice = QStringLiteral("登记类型、客户名称、发票数量(不能小于1)为必填项目！");

void seedHuaxing()
{
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C101"}, {"ClientName", kBeijing}, {"ClientFlag", "客户"}});
    InsertRow(QStringLiteral("TClient"), {{"ClientCode", "S101"}, {"ClientName", kShanghai}, {"ClientFlag", "供应商"}});
}

// As a Chinese input method commits: one character at a time.
void typeChinese(QWidget *box, const QString &text)
{
    QLineEdit *e = qobject_cast<QLineEdit *>(box);
    if (auto *c = qobject_cast<QComboBox *>(box))
        e = c->lineEdit();
    QVERIFY(e);
    for (QChar ch : text) {
        QInputMethodEvent typing;
        typing.setCommitString(QString(ch));
        QApplication::sendEvent(e, &typing);
    }
}

// Clicks into a box, as the clerk does before typing.
void clickInto(QWidget *box)
{
    QWidget *target = box;
    if (auto *c = qobject_cast<QComboBox *>(box))
        target = c->lineEdit();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
    QTRY_VERIFY(box->hasFocus() || target->hasFocus());
}

QAbstractItemView *suggestionPopup(QComboBox *box)
{
    QCompleter *c = box->completer();
    return c ? c->popup() : nullptr;
}

// The names the open suggestion list offers, sorted.
QStringList suggestions(QComboBox *box)
{
    QStringList out;
    QAbstractItemView *popup = suggestionPopup(box);
    if (!popup || !popup->isVisible())
        return out;
    for (int r = 0; r < popup->model()->rowCount(); ++r)
        out << popup->model()->index(r, 0).data().toString();
    out.sort();
    return out;
}

int suggestionRow(QComboBox *box, const QString &name)
{
    QAbstractItemView *popup = suggestionPopup(box);
    for (int r = 0; popup && r < popup->model()->rowCount(); ++r)
        if (popup->model()->index(r, 0).data().toString() == name)
            return r;
    return -1;
}

// The button of a box's picker (an action inside the box).
QToolButton *pickButton(QWidget *root, const QString &action)
{
    for (QToolButton *b : root->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == action)
            return b;
    return nullptr;
}

QPoint cellCenter(ui::DataGrid *grid, int row, const QString &field)
{
    return grid->visualRect(grid->model()->index(row, grid->columnOf(field))).center();
}

int rowOf(ui::DataGrid *grid, const QString &field, const QString &value)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->displayText(r, field) == value)
            return r;
    return -1;
}

// Moves a window sideways so that `box` ends `gap` pixels before the
// screen's right edge.
void boxToRightEdge(QWidget *window, QWidget *box, int gap)
{
    const QRect screen = window->screen()->availableGeometry();
    const int boxRight = box->mapToGlobal(QPoint(box->width(), 0)).x();
    window->move(window->frameGeometry().x() + screen.right() + 1 - gap - boxRight, screen.top());
    // Within the window frame's few pixels.
    QTRY_VERIFY(qAbs(box->mapToGlobal(QPoint(box->width(), 0)).x() + gap - screen.right() - 1) <= 4);
}

} // namespace

class PartnerBoxTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

    // A new 发票签收 with its other required fields typed in.
    static void newInvoice(TfrmSignInvoice &w)
    {
        QTest::mouseClick(w.button(QStringLiteral("btnNew")), Qt::LeftButton);
        QVERIFY(w.isEditing());
        QWidget *type = w.editor(QStringLiteral("SiType"));
        clickInto(type);
        typeChinese(type, QStringLiteral("增值税发票"));
        QWidget *amount = w.editor(QStringLiteral("SiInvoiceAmount"));
        clickInto(amount);
        QTest::keyClicks(amount, QStringLiteral("2"));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        mdtest::loginAdmin();
        session().BusinessDate = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        seedFirm();
        seedHuaxing();
    }
    void cleanup()
    {
        if (masterdata::PickerPanel *p = OpenPicker())
            p->hide();
        m_db.reset();
    }

    void typedFragmentStays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("suggested");
        QTest::addColumn<QString>("way"); // how the clerk leaves the suggestions
        QTest::addColumn<QString>("saved");
        const QStringList both{kShanghai, kBeijing}; // sorted
        QTest::newRow("two 华星, picked with the mouse") << "华星" << both << "mouse" << kBeijing;
        QTest::newRow("two 华星, picked with the keys") << "华星" << both << "keys" << kShanghai;
        QTest::newRow("one match stays as typed") << "北京" << QStringList{kBeijing} << "esc" << "北京";
        QTest::newRow("one match, picked") << "北京" << QStringList{kBeijing} << "mouse" << kBeijing;
        QTest::newRow("no match") << "不存在的公司" << QStringList{} << "" << "不存在的公司";
    }
    // 发票签收's 客户名称: the fragment typed one character at a time stays as
    // typed (and is what the record holds) while the matches are offered;
    // a pick puts the full name, and what is shown is what is saved.
    void typedFragmentStays()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, suggested);
        QFETCH(QString, way);
        QFETCH(QString, saved);
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        QVERIFY(qxtest::activate(&win.w));
        newInvoice(win.w);
        if (QTest::currentTestFailed())
            return;
        auto *box = qobject_cast<ui::LookupCombo *>(win.w.editor(QStringLiteral("SiComp")));
        QVERIFY(box);
        QSignalSpy found(box, &ui::LookupCombo::partnerFound);
        clickInto(box);
        typeChinese(box, typed);
        QCOMPARE(box->currentText(), typed);
        QCOMPARE(textOf(win.data(), "SiComp"), typed);
        QTRY_COMPARE(suggestions(box), suggested);
        QAbstractItemView *popup = suggestionPopup(box);
        QVERIFY(popup);
        QCOMPARE(popup->isVisible(), !suggested.isEmpty());
        if (way == QLatin1String("mouse")) {
            const QModelIndex at = popup->model()->index(suggestionRow(box, saved), 0);
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(at).center());
        } else if (way == QLatin1String("keys")) {
            for (int i = 0; i <= suggestionRow(box, saved); ++i)
                QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        } else if (way == QLatin1String("esc")) {
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        }
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(box->currentText(), saved);
        QCOMPARE(textOf(win.data(), "SiComp"), saved);
        QCOMPARE(found.count(), saved == typed ? 0 : 1);
        if (!found.isEmpty())
            QCOMPARE(found.first().first().toString(), saved);
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(box->currentText(), saved);
        QCOMPARE(QueryValue(QStringLiteral("select SiComp from TSignInvoice")).toString(), saved);
    }

    void emptiedBoxStaysEmpty_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("select all, Delete") << "delete";
        QTest::newRow("Backspace over the name") << "backspace";
    }
    // An emptied 客户名称 holds empty on screen and in the record, through
    // leaving the box, coming back and a refused save; a name picked
    // afterwards is saved.
    void emptiedBoxStaysEmpty()
    {
        QFETCH(QString, how);
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-1"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 1)},
                                                    {"SiComp", "华东机电设备有限公司"}, {"SiType", "增值税发票"}, {"SiInvoiceAmount", 1.0}});
        mdtest::Messages m;
        Window<TfrmSignInvoice> win;
        QVERIFY(qxtest::activate(&win.w));
        QTest::mouseClick(win.w.button(QStringLiteral("btnEdit")), Qt::LeftButton);
        QVERIFY(win.w.isEditing());
        auto *box = qobject_cast<ui::LookupCombo *>(win.w.editor(QStringLiteral("SiComp")));
        QVERIFY(box);
        clickInto(box);
        if (how == QLatin1String("delete")) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
        } else {
            QTest::keyClick(box, Qt::Key_End);
            for (int i = 0; i < 12; ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
        }
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(textOf(win.data(), "SiComp"), QString());
        // Elsewhere and back again.
        clickInto(win.w.editor(QStringLiteral("SiRecipient")));
        QCOMPARE(box->currentText(), QString());
        clickInto(box);
        QCOMPARE(box->currentText(), QString());
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QCOMPARE(m.last(), kRequiredInvoice);
        QVERIFY(win.w.isEditing());
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(textOf(win.data(), "SiComp"), QString());
        QCOMPARE(QueryValue(QStringLiteral("select SiComp from TSignInvoice")).toString(), QStringLiteral("华东机电设备有限公司"));
        // A name picked now is the one saved.
        clickInto(box);
        typeChinese(box, QStringLiteral("华南"));
        QTRY_COMPARE(suggestions(box), QStringList{QStringLiteral("华南电气工程公司")});
        QAbstractItemView *popup = suggestionPopup(box);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->model()->index(0, 0)).center());
        QTRY_VERIFY(!popup->isVisible());
        QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(QueryValue(QStringLiteral("select SiComp from TSignInvoice")).toString(), QStringLiteral("华南电气工程公司"));
    }

    // Two operators: the partner another operator adds while the clerk
    // types is suggested at the next character, and the clerk's pick is
    // saved beside the other operator's change to the same record.
    void anotherOperatorMeanwhile()
    {
        InsertRow(QStringLiteral("TSignInvoice"), {{"SiCode", "FP-1"}, {"SiMaker", "Admin"}, {"SiDate", QDate(2026, 12, 1)},
                                                    {"SiComp", "华东机电设备有限公司"}, {"SiType", "增值税发票"}, {"SiInvoiceAmount", 1.0}});
        const QString other = QStringLiteral("partnerBoxOther");
        QSqlDatabase b = Db::open(m_db->params(), other);
        const auto closeOther = qScopeGuard([&] {
            b = QSqlDatabase();
            Db::close(other);
        });
        mdtest::Messages m;
        {
            Window<TfrmSignInvoice> win;
            QVERIFY(qxtest::activate(&win.w));
            QTest::mouseClick(win.w.button(QStringLiteral("btnEdit")), Qt::LeftButton);
            auto *box = qobject_cast<ui::LookupCombo *>(win.w.editor(QStringLiteral("SiComp")));
            QVERIFY(box);
            clickInto(box);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            typeChinese(box, QStringLiteral("华"));
            QTRY_VERIFY(suggestions(box).contains(kBeijing));
            const QString shenzhen = QStringLiteral("深圳华星科技有限公司");
            InsertRow(QStringLiteral("TClient"), {{"ClientCode", "C102"}, {"ClientName", shenzhen}, {"ClientFlag", "客户"}}, b);
            Query(QStringLiteral("update TSignInvoice set SiRecipient = ? where SiCode = 'FP-1'"), {QStringLiteral("李四")}, b);
            typeChinese(box, QStringLiteral("星"));
            QTRY_COMPARE(suggestions(box), (QStringList{kShanghai, kBeijing, shenzhen}));
            QAbstractItemView *popup = suggestionPopup(box);
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                              popup->visualRect(popup->model()->index(suggestionRow(box, shenzhen), 0)).center());
            QTRY_VERIFY(!popup->isVisible());
            QCOMPARE(box->currentText(), shenzhen);
            QTest::mouseClick(win.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
            QVERIFY2(!win.w.isEditing(), qPrintable(m.last()));
            QCOMPARE(QueryValue(QStringLiteral("select SiComp from TSignInvoice"), {}, b).toString(), shenzhen);
            QCOMPARE(QueryValue(QStringLiteral("select SiRecipient from TSignInvoice"), {}, b).toString(), QStringLiteral("李四"));
        }
    }

    void searchCompanyBoxes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("side"); // a box filled from the one partner found
        QTest::addColumn<QString>("filled");
        QTest::newRow("查询票据打印记录, 收款单位") << "check" << "PjSkComp" << "宁波" << "宁波精工五金制造厂" << "PjSkBank" << "宁波银行北仑支行";
        QTest::newRow("查询货物寄送记录, 收件单位") << "send" << "SendSjComp" << "华东" << "华东机电设备有限公司" << "SendSjPerson" << "王经理";
    }
    // The company boxes of two searches: typed a character at a time, the
    // fragment stays (it is what is searched for) while the one partner
    // found fills that side's boxes; the suggestion picked puts the name.
    void searchCompanyBoxes()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, partner);
        QFETCH(QString, side);
        QFETCH(QString, filled);
        std::unique_ptr<ui::SearchWindow> w;
        if (window == QLatin1String("check"))
            w = std::make_unique<TfrmSearchCheck>();
        else
            w = std::make_unique<TfrmSearchSend>();
        w->resize(1366, 700);
        QVERIFY(qxtest::activate(w.get()));
        QLineEdit *company = ftest::box(w.get(), box);
        QVERIFY(company && company->completer());
        clickInto(company);
        typeChinese(company, typed);
        QCOMPARE(company->text(), typed);
        QCOMPARE(ftest::box(w.get(), side)->text(), filled);
        QAbstractItemView *popup = company->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->rowCount(), 1);
        QCOMPARE(popup->model()->index(0, 0).data().toString(), partner);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(popup->model()->index(0, 0)).center());
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(company->text(), partner);
        QCOMPARE(ftest::box(w.get(), side)->text(), filled);
    }

    // The one partner picker serves every box: closed without a pick from
    // one window, it writes a later pick only into the box that opened it.
    void pickerServesOnlyItsBox()
    {
        mdtest::Messages m;
        TfrmPayAndRec pay;
        TfrmWriteOffsBill writeOff;
        for (ui::RecordWindow *w : {static_cast<ui::RecordWindow *>(&pay), static_cast<ui::RecordWindow *>(&writeOff)}) {
            w->resize(1366, 640);
            QVERIFY(qxtest::activate(w));
            QTest::mouseClick(w->button(QStringLiteral("btnNew")), Qt::LeftButton);
            QVERIFY(w->isEditing());
        }
        auto open = [](ui::RecordWindow *w, const QString &field) {
            QVERIFY(qxtest::activate(w));
            QToolButton *b = pickButton(w, QStringLiteral("btnPick") + field);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
            QTRY_VERIFY(OpenPicker() && OpenPicker()->isVisible());
        };
        open(&pay, QStringLiteral("PrComp"));
        masterdata::PickerPanel *p = OpenPicker();
        const QPoint beside = pay.mapToGlobal(QPoint(20, pay.height() / 2));
        QTest::mouseClick(p, Qt::LeftButton, {}, p->mapFromGlobal(beside)); // closed by a click outside
        QTRY_VERIFY(!p->isVisible());
        open(&writeOff, QStringLiteral("WobComp"));
        QCOMPARE(OpenPicker(), p);
        const int row = rowOf(p->grid(), QStringLiteral("ClientName"), kBeijing);
        QVERIFY(row >= 0);
        qxtest::doubleClick(p->grid()->viewport(), cellCenter(p->grid(), row, QStringLiteral("ClientName")));
        QTRY_VERIFY(!p->isVisible());
        QCOMPARE(writeOff.data()->field(QStringLiteral("WobComp")).toString(), kBeijing);
        QCOMPARE(pay.data()->field(QStringLiteral("PrComp")).toString(), QString());
    }

    void pickerOnScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("picks");
        for (const char *w : {"收支登记", "单据核销"}) {
            QTest::addRow("%s, Esc", w) << w << "esc" << false;
            QTest::addRow("%s, click outside", w) << w << "outside" << false;
            QTest::addRow("%s, double-click", w) << w << "dclick" << true;
            QTest::addRow("%s, Enter", w) << w << "enter" << true;
        }
    }
    // The partner picker of a box at the right edge of the screen opens on
    // the screen, titles its columns with the captions of the layouts,
    // writes nothing until a partner is picked and leaves the box as it
    // was when closed without a pick.
    void pickerOnScreen()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(bool, picks);
        mdtest::Messages m;
        std::unique_ptr<ui::RecordWindow> w;
        QString field;
        if (window == QStringLiteral("收支登记")) {
            w = std::make_unique<TfrmPayAndRec>();
            field = QStringLiteral("PrComp");
        } else {
            w = std::make_unique<TfrmWriteOffsBill>();
            field = QStringLiteral("WobComp");
        }
        w->resize(1366, 640);
        QVERIFY(qxtest::activate(w.get()));
        QTest::mouseClick(w->button(QStringLiteral("btnNew")), Qt::LeftButton);
        QVERIFY(w->isEditing());
        auto *box = qobject_cast<QComboBox *>(w->editor(field));
        QVERIFY(box);
        clickInto(box);
        typeChinese(box, QStringLiteral("华星"));
        QVERIFY(suggestionPopup(box));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape); // the suggestions
        QTRY_VERIFY(!suggestionPopup(box)->isVisible());
        boxToRightEdge(w.get(), box, 40);
        if (QTest::currentTestFailed())
            return;
        QToolButton *open = pickButton(w.get(), QStringLiteral("btnPick") + field);
        QVERIFY(open && open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(OpenPicker() && OpenPicker()->isVisible());
        masterdata::PickerPanel *p = OpenPicker();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY2(screen.contains(p->frameGeometry()),
                 qPrintable(QStringLiteral("picker at %1,%2 %3×%4, frame %5,%6 %7×%8")
                               .arg(p->geometry().x()).arg(p->geometry().y()).arg(p->width()).arg(p->height())
                               .arg(p->frameGeometry().x()).arg(p->frameGeometry().y()).arg(p->frameGeometry().width()).arg(p->frameGeometry().height())));
        QVERIFY(p->geometry().intersects(QRect(box->mapToGlobal(QPoint(0, 0)), box->size()).adjusted(-400, -400, 400, 400)));
        // Titles are captions, never field names.
        ui::DataGrid *grid = p->grid();
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(titles.contains(QStringLiteral("客户名称")), qPrintable(titles.join(QLatin1Char(','))));
        for (const QString &t : std::as_const(titles))
            QVERIFY2(!t.startsWith(QLatin1String("Client")), qPrintable(t));
        // Nothing written on opening, nor by choosing a row.
        QCOMPARE(box->currentText(), QStringLiteral("华星"));
        QCOMPARE(w->data()->field(field).toString(), QStringLiteral("华星"));
        const int row = rowOf(grid, QStringLiteral("ClientName"), kShanghai);
        QVERIFY(row >= 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, row, QStringLiteral("ClientName")));
        QCOMPARE(box->currentText(), QStringLiteral("华星"));
        QCOMPARE(w->data()->field(field).toString(), QStringLiteral("华星"));
        if (way == QLatin1String("esc"))
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
        else if (way == QLatin1String("outside")) {
            // On the window beside the panel: the open panel has the mouse, as
            // the window system gives it to a popup, and sees the click outside.
            const QPoint beside = w->mapToGlobal(QPoint(20, w->height() / 2));
            QVERIFY(!p->frameGeometry().contains(beside));
            QTest::mouseClick(p, Qt::LeftButton, {}, p->mapFromGlobal(beside));
        }
        else if (way == QLatin1String("enter"))
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        else
            qxtest::doubleClick(grid->viewport(), cellCenter(grid, row, QStringLiteral("ClientName")));
        QTRY_VERIFY(!p->isVisible());
        const QString expected = picks ? kShanghai : QStringLiteral("华星");
        QCOMPARE(box->currentText(), expected);
        QCOMPARE(w->data()->field(field).toString(), expected);
        QVERIFY2(m.texts.isEmpty(), qPrintable(m.last()));
    }
};

QXTEST_REGISTER(PartnerBoxTests, true);

#include "PartnerBoxTests.moc"

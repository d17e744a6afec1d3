// Pick-list editor, bank accounts and postal areas driven by their buttons.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Lookup.h"
#include "masterdata/DicDialog.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace qx;
using namespace qx::masterdata;
using namespace mdtest;

// Drives the pick-list editor TfrmOther, which edits DicOther rows of one OtherType, and the bank
// account and postal area dialogs through their buttons. Each test gets a fresh scratch database
// and an admin login, except where it logs in as nobody to check authority. Checks read the record
// count label, direct row counts, the window's data set and the captured messages. setText on a
// line edit does not emit textEdited, so tests emit it themselves to make the window see a user
// edit. refuse and allow make the database reject and then accept DicOther deletes for one name.
class DictionaryTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    // An empty list disables Delete and Save; New disables itself and enables Delete. After
    // saving, the name box goes read-only, and PickListItems returns an empty entry before the
    // saved value.
    void emptyListAddsFirstValue()
    {
        Messages msg;
        TfrmOther f(QStringLiteral("测试清单"), QStringLiteral("商品资料管理 - [测试清单]"));
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("商品资料管理 - [测试清单]"));
        QCOMPARE(f.findChild<QLabel *>("lblRecNo")->text(), QStringLiteral("记录总数：0 条"));
        QVERIFY(!enabled(&f, "btnDel"));
        QVERIFY(!enabled(&f, "btnSave"));
        click(&f, "btnNew");
        QVERIFY(!enabled(&f, "btnNew"));
        QVERIFY(enabled(&f, "btnDel"));
        auto *name = f.findChild<QLineEdit *>("edtOtherName");
        QVERIFY(!name->isReadOnly());
        name->setText(QStringLiteral("件"));
        emit name->textEdited(name->text());
        click(&f, "btnSave");
        QVERIFY(msg.texts.isEmpty());
        QCOMPARE(f.findChild<QLabel *>("lblRecNo")->text(), QStringLiteral("记录总数：1 条"));
        QVERIFY(name->isReadOnly());
        QCOMPARE(PickListItems(QStringLiteral("测试清单")), (QStringList{QString(), QStringLiteral("件")}));
    }

    // An empty name is refused under the title 提示 and the window stays editing; a name equal to an
    // existing one is saved, leaving two entries.
    void emptyNameRefusedAndDuplicatesKept()
    {
        Messages msg;
        TfrmOther f(QStringLiteral("商品单位"), QStringLiteral("x"));
        f.show();
        const int before = f.data()->rowCount();
        click(&f, "btnNew");
        click(&f, "btnSave");
        QCOMPARE(msg.last(), QStringLiteral("名称不能为空！"));
        QCOMPARE(msg.titles.last(), QStringLiteral("提示"));
        QVERIFY(f.isEditing());
        const QString dup = f.data()->value(0, QStringLiteral("OtherName")).toString();
        auto *name = f.findChild<QLineEdit *>("edtOtherName");
        name->setText(dup);
        emit name->textEdited(dup);
        click(&f, "btnSave");
        QCOMPARE(f.data()->rowCount(), before + 1);
        QCOMPARE(PickListItems(QStringLiteral("商品单位")).count(dup), 2);
    }

    // Delete writes to the database at once with no question, even after a TQuo row is added, and
    // the window stays in edit: Save enabled, New disabled.
    void deleteWritesAtOnceAndStaysInEdit()
    {
        Messages msg;
        ExecSql(QStringLiteral("insert into TQuo (QuoCoin) values ('人民币')"));
        TfrmOther f(QStringLiteral("交易货币"), QStringLiteral("x"));
        f.show();
        const int before = count(QStringLiteral("select count(*) from DicOther where OtherType = ?"), {QStringLiteral("交易货币")});
        QVERIFY(before > 0);
        f.data()->first();
        click(&f, "btnEdit");
        click(&f, "btnDel");
        QVERIFY(msg.texts.isEmpty()); // no question
        QCOMPARE(count(QStringLiteral("select count(*) from DicOther where OtherType = ?"), {QStringLiteral("交易货币")}), before - 1);
        QCOMPARE(f.findChild<QLabel *>("lblRecNo")->text(), QStringLiteral("记录总数：%1 条").arg(before - 1));
        QVERIFY(enabled(&f, "btnSave"));
        QVERIFY(!enabled(&f, "btnNew"));
    }

    // The refused delete leaves the row in the data set, so the later Save must write only what is
    // on screen and leave nothing pending.
    void failedDeleteIsNotRetriedBySave()
    {
        Messages msg;
        TfrmOther f(QStringLiteral("交易货币"), QStringLiteral("x"));
        f.show();
        f.data()->first();
        const QString name = f.data()->field(QStringLiteral("OtherName")).toString();
        const int before = count(QStringLiteral("select count(*) from DicOther where OtherType = ?"), {QStringLiteral("交易货币")});
        refuse(QStringLiteral("DicOther"), QStringLiteral("delete"), QStringLiteral("OtherName"), name);
        click(&f, "btnEdit");
        click(&f, "btnDel");
        QVERIFY2(msg.last().contains(QStringLiteral("refused by test")), qPrintable(msg.last()));
        QCOMPARE(f.data()->rowCount(), before);
        allow(QStringLiteral("DicOther"), QStringLiteral("delete"));
        // The next save writes what is on screen, not the refused delete.
        click(&f, "btnSave");
        QCOMPARE(count(QStringLiteral("select count(*) from DicOther where OtherType = ?"), {QStringLiteral("交易货币")}), before);
        QVERIFY(!f.data()->hasPendingChanges());
    }

    // Closing with an unsaved new row writes nothing to DicOther.
    void closeDropsPending()
    {
        auto *f = new TfrmOther(QStringLiteral("商品单位"), QStringLiteral("x"));
        f->show();
        const int before = count(QStringLiteral("select count(*) from DicOther"));
        click(f, "btnNew");
        auto *name = f->findChild<QLineEdit *>("edtOtherName");
        name->setText(QStringLiteral("未保存"));
        emit name->textEdited(name->text());
        click(f, "btnClose");
        QCOMPARE(count(QStringLiteral("select count(*) from DicOther")), before);
    }

    void bankAccountsAndPostalAreas_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("firstBox");
        QTest::newRow("bank") << "bank" << "TBankAccount" << "edtBaBankAccount";
        QTest::newRow("postal") << "postal" << "TPostalArea" << "edtPaProvince";
    }
    // One flow for both dialogs: a value with an apostrophe is saved with no required fields, the
    // count label follows, and the last row is deleted without a question.
    void bankAccountsAndPostalAreas()
    {
        QFETCH(QString, which);
        QFETCH(QString, table);
        QFETCH(QString, firstBox);
        Messages msg;
        // The cast gives the conditional operator one pointer type to hold in the unique_ptr.
        std::unique_ptr<DicDialog> f(which == QLatin1String("bank") ? static_cast<DicDialog *>(new TfrmBankAccount)
                                                                    : new TfrmPostalArea);
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        const int before = count(QStringLiteral("select count(*) from ") + table);
        QCOMPARE(f->findChild<QLabel *>("lblRecNo")->text(), QStringLiteral("记录总数：%1 条").arg(before));
        click(f.get(), "btnNew");
        auto *box = f->findChild<QLineEdit *>(firstBox);
        QVERIFY(box);
        box->setText(QStringLiteral("张三's"));
        emit box->textEdited(box->text());
        click(f.get(), "btnSave"); // nothing is required
        QCOMPARE(count(QStringLiteral("select count(*) from ") + table), before + 1);
        QCOMPARE(f->findChild<QLabel *>("lblRecNo")->text(), QStringLiteral("记录总数：%1 条").arg(before + 1));
        f->data()->last();
        click(f.get(), "btnEdit");
        click(f.get(), "btnDel");
        QVERIFY(msg.texts.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from ") + table), before);
    }

    // Without authority, New is refused and edit mode never starts; the Type button is refused
    // too, while the type combo box still exists.
    void bankCommandsNeedAuthority()
    {
        Messages msg;
        loginNobody();
        TfrmBankAccount f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        click(&f, "btnNew");
        QCOMPARE(msg.last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QVERIFY(!f.isEditing());
        msg.clear();
        click(&f, "btnType");
        QCOMPARE(msg.last(), QStringLiteral("您没有该操作权限，请联系管理员！"));
        QVERIFY(f.findChild<QComboBox *>("cbbBaType"));
    }

private:
    std::unique_ptr<qxtest::ScratchDb> m_db;
};
QXTEST_REGISTER(DictionaryTests, true);

#include "DictionaryTests.moc"

// Category codes, the category manager and the category picker.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "core/Config.h"
#include "masterdata/TypeFrm.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

using namespace qx;
using namespace qx::masterdata;
using namespace mdtest;

namespace {
// Tests category code generation, the category manager window and the category picker. seq builds
// zero-padded two-digit code runs, e.g. seq("03", 1, 9) gives 0301 to 0309, which the code tests
// use as sibling lists. CategoryCodeTests calls SameLevelCode and LowerLevelCode directly on code
// lists with no database. CategoryManagerTests opens TfrmType on a fresh scratch database for each
// test, drives its buttons and checks messages, DicType rows and the "code-name" tree captions.
// The picker test drives the shared TfrmChooseType instance and records what it writes through its
// three target callbacks.
QStringList seq(const QString &prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QString::number(i).rightJustified(2, QLatin1Char('0'));
    return out;
}
} // namespace

class CategoryCodeTests : public QObject {
    Q_OBJECT
private slots:
    // Worked cases: with 01 to 12 at the top, same level from 03 gives 13, one past the highest
    // sibling rather than the selected code. Lower from 03 with no children gives 0301; with 0301
    // to 0309 present it gives 0310, as does same level from 0305. A level holding 99 is full even
    // with gaps, as 01 and 99 alone show. The last row's 9999999902 exceeds the 2147483647 limit
    // of a 32-bit int, so codes must not be held as int.
    void codes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<QString>("expected"); // "!" = level full
        const QStringList top = seq(QString(), 1, 12);
        QTest::newRow("empty group") << QStringList() << QString() << false << "01";
        QTest::newRow("same level after 12") << top << "03" << false << "13";
        QTest::newRow("lower without children") << top << "03" << true << "0301";
        QStringList withKids = top;
        withKids << seq(QStringLiteral("03"), 1, 9);
        // Sorting places 0301 to 0309 right after 03, as codes are ordered in a tree.
        withKids.sort();
        QTest::newRow("lower after 0309") << withKids << "03" << true << "0310";
        QTest::newRow("same level inside") << withKids << "0305" << false << "0310";
        // 01 with children 0101 to 0199 fills that level, so both same level from 0150 and lower
        // from 01 are refused.
        QStringList full = QStringList{QStringLiteral("01")} + seq(QStringLiteral("01"), 1, 99);
        QTest::newRow("full under 01, same") << full << "0150" << false << "!";
        QTest::newRow("full under 01, lower") << full << "01" << true << "!";
        QTest::newRow("99 at top blocks top level") << QStringList{"01", "99"} << "01" << false << "!";
        QTest::newRow("fifth level") << QStringList{"01", "0101", "010101", "01010101", "0101010101"} << "0101010101" << false
                                     << "0101010102";
        QTest::newRow("beyond 32 bits") << QStringList{"99999999", "9999999901"} << "9999999901" << false << "9999999902";
    }
    void codes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, selected);
        QFETCH(bool, lower);
        QFETCH(QString, expected);
        // Starts empty, so the check below shows a successful call never set a refusal.
        QString refusal;
        const QString got = lower ? LowerLevelCode(codes, selected, &refusal) : SameLevelCode(codes, selected, &refusal);
        // A refusal must give both the shared kTooManyCategories text and an empty code.
        if (expected == QLatin1String("!")) {
            QCOMPARE(refusal, QString::fromUtf16(kTooManyCategories));
            QVERIFY(got.isEmpty());
        } else {
            QVERIFY(refusal.isEmpty());
            QCOMPARE(got, expected);
        }
    }
};
QXTEST_REGISTER(CategoryCodeTests, false);

class CategoryManagerTests : public QObject {
    Q_OBJECT
private slots:
    // A fresh scratch database per test keeps rows saved by one test out of the next.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        loginAdmin();
    }
    void cleanup() { m_db.reset(); }

    // The group 测试 has no categories, so lower-level and edit have no node to act on. The first
    // new code is 01, an empty name is saved, and the caption becomes "01-".
    void emptyGroup()
    {
        Messages msg;
        TfrmType f(QStringLiteral("测试"), false);
        // f lives on the stack; with delete-on-close left on, closing the window would delete a
        // stack object.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("测试类别管理"));
        QVERIFY(!f.findChild<QWidget *>("btnSelect")->isVisible());
        f.findChild<QMenu *>("pmNew")->findChild<QAction *>("mniLower")->trigger();
        QCOMPARE(msg.last(), QString::fromUtf16(kNoParentNode));
        click(&f, "btnEdit");
        QCOMPARE(msg.last(), QStringLiteral("没有任何节点可供编辑。"));
        click(&f, "btnNew");
        QCOMPARE(f.findChild<QLineEdit *>("edtTypeCode")->text(), QStringLiteral("01"));
        QVERIFY(!enabled(&f, "btnDel"));
        click(&f, "btnSave"); // an empty name is accepted
        QCOMPARE(count("select count(*) from DicType where TypeGroup = ? and TypeCode = '01' and (TypeName = '' or TypeName is null)",
                       {QStringLiteral("测试")}),
                 1);
        QCOMPARE(f.tree()->currentItem()->text(0), QStringLiteral("01-"));
    }

    // An empty message means the save must succeed. Codes are checked within one group only, so 06
    // already used by 客户 is accepted for 商品. Both an odd-length code and 0901, whose parent 09
    // does not exist, give the same message.
    void saveRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("new leaf, code used by another group") << "06" << "新类" << "";
        QTest::newRow("dash in name") << "06" << "A-B" << "类别名称不能包含“-”。";
        QTest::newRow("code exists in group") << "02" << "重复" << "您期望新建的节点的编号或名称已经存在！";
        QTest::newRow("not a code") << "7" << "x" << "类别编号必须由偶数位数字组成，且上级类别必须存在。";
        QTest::newRow("no parent") << "0901" << "x" << "类别编号必须由偶数位数字组成，且上级类别必须存在。";
    }
    void saveRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Messages msg;
        // Added before the window opens so the first row meets a code taken in another group.
        Query("insert into DicType (TypeGroup, TypeCode, TypeName) values ('客户', '06', '其他')");
        TfrmType f(QStringLiteral("商品"), false);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        click(&f, "btnNew");
        // New proposes 06 as the next free top-level code of the seeded 商品 group before the test
        // overwrites it.
        QCOMPARE(f.findChild<QLineEdit *>("edtTypeCode")->text(), QStringLiteral("06"));
        f.findChild<QLineEdit *>("edtTypeCode")->setText(code);
        f.findChild<QLineEdit *>("edtTypeName")->setText(name);
        // A successful save adds exactly one row and ends editing; a refused one adds none and
        // leaves Save enabled so the operator can correct the input.
        const int before = count("select count(*) from DicType");
        click(&f, "btnSave");
        if (message.isEmpty()) {
            QVERIFY(msg.texts.isEmpty());
            QCOMPARE(count("select count(*) from DicType"), before + 1);
            QCOMPARE(f.tree()->currentItem()->text(0), code + "-" + name);
            QVERIFY(!enabled(&f, "btnSave"));
        } else {
            QCOMPARE(msg.last(), message);
            QCOMPARE(count("select count(*) from DicType"), before);
            QVERIFY(enabled(&f, "btnSave"));
        }
    }

    // Lower under 02 proposes 0204 and locks the code. Renaming through Edit updates the same row
    // in place, so the code stays 0204.
    void lowerLevelAndRename()
    {
        Messages msg;
        TfrmType f(QStringLiteral("商品"), false);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.selectCaption(QStringLiteral("02-电气元件")));
        f.findChild<QMenu *>("pmNew")->findChild<QAction *>("mniLower")->trigger();
        QCOMPARE(f.findChild<QLineEdit *>("edtTypeCode")->text(), QStringLiteral("0204"));
        QVERIFY(f.findChild<QLineEdit *>("edtTypeCode")->isReadOnly());
        f.findChild<QLineEdit *>("edtTypeName")->setText(QStringLiteral("传感器"));
        click(&f, "btnSave");
        QCOMPARE(f.tree()->currentItem()->text(0), QStringLiteral("0204-传感器"));
        click(&f, "btnEdit");
        f.findChild<QLineEdit *>("edtTypeName")->setText(QStringLiteral("传感元件"));
        click(&f, "btnSave");
        QCOMPARE(QueryValue("select TypeName from DicType where TypeGroup = '商品' and TypeCode = '0204'").toString(), QStringLiteral("传感元件"));
        QVERIFY(msg.texts.isEmpty());
    }

    // A node with children cannot be deleted and its row remains. Deleting the leaf 0103 removes
    // only the 商品 row: 客户 01 and the goods that carry 0103 remain. Selection then moves to the
    // previous sibling 0102, out of edit mode, so Delete is disabled.
    void deleteRules()
    {
        Messages msg;
        TfrmType f(QStringLiteral("商品"), false);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.selectCaption(QStringLiteral("01-金属材料")));
        click(&f, "btnEdit");
        click(&f, "btnDel");
        QCOMPARE(msg.last(), QStringLiteral("包含子类的节点不允许删除！"));
        QCOMPARE(count("select count(*) from DicType where TypeGroup = '商品' and TypeCode = '01'"), 1);
        click(&f, "btnSave");
        QVERIFY(f.selectCaption(QStringLiteral("0103-铝型材")));
        Query("insert into TGoods (GoodsCode, GoodsName, GoodsType) values ('X1', '铝条', '0103')");
        click(&f, "btnEdit");
        click(&f, "btnDel");
        QCOMPARE(count("select count(*) from DicType where TypeGroup = '商品' and TypeCode = '0103'"), 0);
        QCOMPARE(count("select count(*) from DicType where TypeGroup = '客户' and TypeCode = '01'"), 1);
        QCOMPARE(count("select count(*) from TGoods where GoodsType = '0103'"), 1); // goods keep their code
        QCOMPARE(f.tree()->currentItem()->text(0), QStringLiteral("0102-不锈钢管"));
        QCOMPARE(f.findChild<QLineEdit *>("edtTypeCode")->text(), QStringLiteral("0102"));
        QVERIFY(!enabled(&f, "btnDel"));
    }

    // The rows expect mode 3 to fill name and code, mode 1 the name only, and mode 2 the code into
    // the name box. A read-only pick writes nothing even with goods code generation on, and a
    // generated goods code begins with the chosen category code 0102.
    void picker_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("goodsCode");
        QTest::newRow("name and code") << 3 << false << false << "不锈钢管" << "0102" << "";
        QTest::newRow("name only") << 1 << false << false << "不锈钢管" << "" << "";
        QTest::newRow("code as name") << 2 << false << false << "0102" << "" << "";
        QTest::newRow("viewing writes nothing") << 3 << true << true << "" << "" << "";
        QTest::newRow("goods code") << 3 << false << true << "不锈钢管" << "0102" << "010200001";
    }
    void picker()
    {
        QFETCH(int, mode);
        QFETCH(bool, readOnly);
        QFETCH(bool, generate);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, goodsCode);
        // The picker is shared between data rows, so every setting is assigned again before reload
        // instead of relying on a previous row.
        TfrmChooseType *p = TfrmChooseType::instance();
        QString gotName, gotCode, gotGoods;
        p->PickTypeGroup = QStringLiteral("商品");
        p->FillMode = mode;
        p->PickReadOnly = readOnly;
        p->GenerateGoodsCode = generate;
        p->TargetNameBox = [&](const QString &v) { gotName = v; };
        p->TargetCodeBox = [&](const QString &v) { gotCode = v; };
        p->TargetGoodsCodeBox = [&](const QString &v) { gotGoods = v; };
        p->reload();
        // child(1) is the second child of the expanded first top-level node, 0102; choosing it
        // hides the picker and calls the targets.
        QVERIFY(p->tree()->topLevelItem(0)->isExpanded());
        QTreeWidgetItem *node = p->tree()->topLevelItem(0)->child(1);
        QCOMPARE(node->text(0), QStringLiteral("0102-不锈钢管"));
        p->show();
        p->choose(node);
        QVERIFY(!p->isVisible());
        QCOMPARE(gotName, name);
        QCOMPARE(gotCode, code);
        QCOMPARE(gotGoods, goodsCode);
    }

private:
    std::unique_ptr<qxtest::ScratchDb> m_db;
};
QXTEST_REGISTER(CategoryManagerTests, true);

#include "CategoryTests.moc"

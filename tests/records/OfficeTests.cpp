// Each record kind's own rules (copy), the office registers (samples,
// requisitions with lines, labels, work cards) and the key the label and
// employee tables gain on upgrade.
#include "RecordsFixture.h"

#include "core/Schema.h"
#include "masterdata/ChooseFrm.h"
#include "masterdata/ImportFrm.h"
#include "shell/ModuleRegistry.h"
#include "shell/ModuleTabs.h"
#include "support/Mouse.h"
#include "widgets/FieldBinding.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSqlQuery>

using namespace qx;
using namespace qx::records;
using namespace rtest;

namespace {

// Writes a requisition header whose department, type and required date are all filled, followed by
// one line per goods name. Each line has an amount of 10 and is tied to the header through SlCode.
void insertStock(const QString &code, const QString &maker, const QStringList &lines)
{
    InsertRow(QStringLiteral("TStockList"), {{"SlCode", code}, {"SlMaker", maker}, {"SlDate", QDate(2026, 12, 1)}, {"SlDept", "生产部"},
                                              {"SlType", "原材料"}, {"SlRequiredDate", QDate(2026, 12, 20)}});
    for (const QString &l : lines)
        InsertRow(QStringLiteral("TStockLists"), {{"SlCode", code}, {"SlsGoodsName", l}, {"SlsAmount", 10.0}});
}

} // namespace

class OfficeTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    void init() { m_db = freshDb(); }
    void cleanup()
    {
        // Tabs opened through 显示 belong to the shell, so they are deleted before the database is
        // dropped.
        for (const char *tab : {"TsStockList", "TsSample", "TsSearchStockList"})
            delete shell::FindTab(QLatin1String(tab));
        m_db.reset();
    }

    // Each row gives a source record, the fields a copy must carry with equal values, and the
    // fields it must leave empty.
    void copyRecord_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QStringList>("carried");
        QTest::addColumn<QStringList>("dropped");
        const QVariantMap leave{{"LCode", "L-1"}, {"LMaker", "Admin"}, {"LDate", QDate(2026, 12, 1)}, {"LCardID", "E001"}, {"LName", "陈晓"},
                                {"LDept", "销售部"}, {"LType", "事假"}, {"LDeptHead", "李主管"}, {"LSubject", "家中有事"},
                                {"LEndTime", QDateTime(QDate(2026, 12, 2), QTime(18, 0))}, {"LDayAmount", 1.0}, {"LAuditor", "Admin"}};
        QTest::newRow("leave") << "TfrmLeave" << leave << QStringList{"LCardID", "LName", "LDept", "LType", "LDeptHead"}
                               << QStringList{"LSubject", "LEndTime", "LDayAmount", "LAuditor"};
        // The travel source is the leave source with each leading L swapped for T, so LCardID
        // becomes TCardID with the same value.
        QVariantMap travel;
        for (auto it = leave.cbegin(); it != leave.cend(); ++it)
            travel.insert(u'T' + it.key().mid(1), it.value());
        QTest::newRow("travel") << "TfrmTravel" << travel << QStringList{"TCardID", "TName", "TDept", "TType", "TDeptHead"}
                                << QStringList{"TSubject", "TEndTime", "TDayAmount", "TAuditor"};
        const QVariantMap car{{"PCarCode", "C-1"}, {"PCarMaker", "Admin"}, {"PCarDate", QDate(2026, 12, 1)}, {"PCarType", "公务用车"},
                              {"PCarPlate", "浙A·12345"}, {"PCarDept", "销售部"}, {"PCarDeptManager", "李经理"}, {"PCarHrHead", "赵人事"},
                              {"PCarSecurityGuard", "钱保安"}, {"PCarOtherPersonnel", "孙同事"}, {"PCarDestination", "上海"},
                              {"PCarStroke", "杭州—上海"}, {"PCarSubject", "送样品"}, {"PCarBeginMileage", 1200.5},
                              {"PCarFuelCosts", 320.0}, {"PCarEndTime", QDateTime(QDate(2026, 12, 1), QTime(18, 0))},
                              {"PCarAuditor", "Admin"}};
        QTest::newRow("car") << "TfrmPrivateCar" << car
                             << QStringList{"PCarType", "PCarPlate", "PCarDept", "PCarDeptManager", "PCarHrHead", "PCarSecurityGuard",
                                            "PCarOtherPersonnel", "PCarDestination", "PCarStroke", "PCarSubject"}
                             << QStringList{"PCarBeginMileage", "PCarFuelCosts", "PCarEndTime", "PCarAuditor"};
        const QVariantMap sample{{"SpCode", "YP-1"}, {"SpMaker", "Admin"}, {"SpDate", QDate(2026, 12, 1)}, {"SpType", "新品打样"},
                                 {"SpComp", "华东机电设备有限公司"}, {"SpGoodsCode", "G-100"}, {"SpGoodsName", "防爆配电箱"},
                                 {"SpApplicant", "陈晓"}, {"SpAmount", 2.0}, {"SpRequiredDate", QDate(2026, 12, 20)}, {"SpDemand", "防水等级 IP65"},
                                 {"SpAuditor", "Admin"}};
        QTest::newRow("sample") << "TfrmSample" << sample << QStringList{"SpType", "SpComp", "SpGoodsCode", "SpGoodsName", "SpApplicant"}
                                << QStringList{"SpAmount", "SpRequiredDate", "SpDemand", "SpAuditor"};
    }
    // 复制 starts a new numbered record of today by the copying operator,
    // carrying the kind's fields and nothing of the trip or the audit.
    void copyRecord()
    {
        QFETCH(QString, window);
        QFETCH(QVariantMap, source);
        QFETCH(QStringList, carried);
        QFETCH(QStringList, dropped);
        // Maps each row's window name to a factory, so one test body covers all four kinds.
        const QHash<QString, std::function<ui::RecordWindow *()>> make{{"TfrmLeave", [] { return new TfrmLeave; }},
                                                                        {"TfrmTravel", [] { return new TfrmTravel; }},
                                                                        {"TfrmPrivateCar", [] { return new TfrmPrivateCar; }},
                                                                        {"TfrmSample", [] { return new TfrmSample; }}};
        std::unique_ptr<ui::RecordWindow> w(make.value(window)());
        // The table comes from the window's spec, so the source row is written where this window
        // reads.
        const QString table = w->spec().table;
        InsertRow(table, source);
        w->show();
        click(w.get(), "btnCopy");
        QVERIFY(w->isEditing() && w->isNewRecord());
        DataSet *d = w->data();
        // Carried fields must equal the source exactly.
        for (const QString &f : carried)
            QCOMPARE(d->field(f), source.value(f));
        // A dropped field passes when it is either null or an empty string.
        for (const QString &f : dropped)
            QVERIFY2(d->field(f).isNull() || d->field(f).toString().isEmpty(), qPrintable(f));
        // The number, date and start time are set just as 新建 would set them. The start time is
        // checked only when the spec lists a start field.
        QCOMPARE(textOf(d, w->spec().numberField), numberFor(table));
        QCOMPARE(d->field(w->spec().dateField).toDate(), kBusiness.date());
        if (!w->spec().startFields.isEmpty())
            QCOMPARE(toDateTime(d->field(w->spec().startFields.value(0))), kBusiness);
    }

    // A refused 新建 inside 复制 creates nothing and changes nothing.
    void copyRefusedByNew()
    {
        // The car record is 路人's, and the operator holds a single code.
        InsertRow(QStringLiteral("TPrivateCar"), {{"PCarCode", "C-1"}, {"PCarMaker", "路人"}, {"PCarType", "公务用车"}, {"PCarPlate", "浙A·1"}});
        actAs({QStringLiteral("O02Y02A2B03")});
        mdtest::Messages m;
        Window<TfrmPrivateCar> w;
        click(&w.w, "btnCopy");
        // One no-right message appears, the list still shows only C-1, and the table still holds
        // one row.
        QCOMPARE(m.texts, QStringList{kNoRight});
        QVERIFY(!w.w.isEditing());
        QCOMPARE(column(w.data(), QStringLiteral("PCarCode")), QStringList{"C-1"});
        QCOMPARE(count(QStringLiteral("select count(*) from TPrivateCar")), 1);
    }

    // Date-time boxes read "yyyy/MM/dd HH:mm:ss"; "+" puts in the clock's
    // now only while editing.
    void nowButton()
    {
        // This window has no rows, so 取消 afterwards leaves the data set empty.
        Window<TfrmLeave> w;
        auto *box = qobject_cast<ui::DateBox *>(w.w.editor(QStringLiteral("LEndTime")));
        QCOMPARE(box->displayFormat(), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        click(&w.w, "btnNew");
        // The clock is read before and after the click, so the stored time must fall between the
        // two readings.
        const QDateTime before = ui::ClockNow();
        click(&w.w, "btnNowLEndTime");
        const QDateTime got = toDateTime(w.data()->field(QStringLiteral("LEndTime")));
        QVERIFY(got >= before && got <= ui::ClockNow());
        click(&w.w, "btnCancel");
        QVERIFY(w.data()->isEmpty());
    }

    // ---------------------------------------------------------------- samples

    void sampleRequired_data()
    {
        // One row for each required field left empty, plus a row with every field filled.
        QTest::addColumn<QString>("empty");
        for (const char *f : {"SpType", "SpComp", "SpGoodsName", "SpRequiredDate"})
            QTest::newRow(f) << QString::fromLatin1(f);
        QTest::newRow("all there") << QString();
    }
    void sampleRequired()
    {
        QFETCH(QString, empty);
        mdtest::Messages m;
        Window<TfrmSample> w;
        click(&w.w, "btnNew");
        QCOMPARE(textOf(w.data(), "SpCode"), numberFor(QStringLiteral("TSample")));
        const QVariantMap v{{"SpType", "新品打样"}, {"SpComp", "华东机电设备有限公司"}, {"SpGoodsName", "防爆配电箱"},
                            {"SpRequiredDate", QDate(2026, 12, 30)}};
        // Every field except the one this row leaves empty is set.
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            if (it.key() != empty)
                w.data()->setField(it.key(), it.value());
        click(&w.w, "btnSave");
        if (!empty.isEmpty()) {
            QCOMPARE(m.last(), QStringLiteral("需求类别、对方公司、商品名称、需求日期为必填项目！"));
            QVERIFY(w.w.isEditing());
            return;
        }
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        // The goods code is not required, so the saved row has it null.
        QCOMPARE(count(QStringLiteral("select count(*) from TSample where SpMaker = 'Admin' and SpGoodsCode is null")), 1);
    }

    // The label digits and the column numbers differ on purpose: the label 3 box writes
    // SpNumber02, and the label 4 box writes SpNumber03.
    void sampleNumberBoxes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::newRow("数字参数1") << "数字参数1：" << "SpNumber01";
        QTest::newRow("数字参数3") << "数字参数3：" << "SpNumber02";
        QTest::newRow("数字参数4") << "数字参数4：" << "SpNumber03";
    }
    // The number boxes go by the labels beside them: what is typed into the
    // box labelled "数字参数3：" is the request's second number.
    void sampleNumberBoxes()
    {
        QFETCH(QString, label);
        QFETCH(QString, column);
        mdtest::Messages m;
        Window<TfrmSample> w;
        QVERIFY(qxtest::activate(&w.w));
        QTest::mouseClick(w.w.button(QStringLiteral("btnNew")), Qt::LeftButton);
        for (auto [f, v] : {std::pair{"SpType", "新品打样"}, {"SpComp", "华东机电设备有限公司"}, {"SpGoodsName", "防爆配电箱"}})
            w.data()->setField(QLatin1String(f), QString::fromUtf8(v));
        w.data()->setField(QStringLiteral("SpRequiredDate"), QDate(2026, 12, 30));
        QLabel *beside = nullptr;
        // If several labels carry the text, the last one found is used.
        for (QLabel *l : w.w.findChildren<QLabel *>())
            if (l->text() == label)
                beside = l;
        QVERIFY(beside);
        auto *box = qobject_cast<QLineEdit *>(beside->buddy());
        QVERIFY(box);
        // The tab of the page the box is on is clicked first.
        for (QWidget *p = box; p; p = p->parentWidget())
            if (const int i = w.w.pages()->indexOf(p); i >= 0)
                QTest::mouseClick(w.w.pages()->tabBar(), Qt::LeftButton, {}, w.w.pages()->tabBar()->tabRect(i).center());
        QVERIFY(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, QStringLiteral("2.5"));
        QTest::mouseClick(w.w.button(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        QCOMPARE(QueryValue(QStringLiteral("select %1 from TSample").arg(column)).toDouble(), 2.5);
        // Only the chosen column holds 2.5; the other two number columns stay null.
        for (const char *other : {"SpNumber01", "SpNumber02", "SpNumber03"})
            if (column != QLatin1String(other))
                QVERIFY(QueryValue(QStringLiteral("select %1 from TSample").arg(QLatin1String(other))).isNull());
    }

    // The goods-code box picks from the catalogue into five columns; the
    // text boxes offer every value already used, by any operator.
    void sampleGoodsAndTexts()
    {
        InsertRow(QStringLiteral("TGoods"), {{"GoodsCode", "G-100"}, {"GoodsName", "防爆配电箱"}, {"GoodsSpec", "PXK-3"},
                                              {"GoodsModel", "BXM51"}, {"GoodsUnits", "台"}});
        // Earlier samples by two other makers supply the texts that the combo must offer.
        InsertRow(QStringLiteral("TSample"), {{"SpCode", "YP-1"}, {"SpMaker", "王五"}, {"SpText01", "加急"}});
        InsertRow(QStringLiteral("TSample"), {{"SpCode", "YP-2"}, {"SpMaker", "张三"}, {"SpText01", "常规"}});
        Window<TfrmSample> w;
        click(&w.w, "btnNew");
        // After 新建 the goods-code box carries a visible pick action.
        auto *pick = w.w.findChild<QAction *>(QStringLiteral("btnPickSpGoodsCode"));
        QVERIFY(pick && pick->isVisible());
        pick->trigger();
        masterdata::PickerPanel *p = masterdata::OpenPicker();
        QVERIFY(p);
        // QTRY_VERIFY keeps retrying until the picker's data is open with the one goods row,
        // because the loading may finish later.
        QTRY_VERIFY(p->data()->isOpen() && p->data()->rowCount() == 1);
        QVERIFY(p->acceptCurrent());
        // Accepting the pick fills all five goods columns of the sample from the catalogue row.
        for (auto [f, v] : {std::pair{"SpGoodsCode", "G-100"}, {"SpGoodsName", "防爆配电箱"}, {"SpGoodsSpec", "PXK-3"},
                            {"SpGoodsModel", "BXM51"}, {"SpGoodsUnits", "台"}})
            QCOMPARE(textOf(w.data(), QLatin1String(f)), QString::fromUtf8(v));
        auto *texts = qobject_cast<ui::LookupCombo *>(w.w.editor(QStringLiteral("SpText01")));
        // Refilling reloads the offered values before they are read.
        texts->refill();
        QStringList items;
        for (int i = 0; i < texts->count(); ++i)
            items << texts->itemText(i);
        QVERIFY(items.contains(QStringLiteral("加急")) && items.contains(QStringLiteral("常规")));
    }

    // A department code finds the requests of everyone in the department.
    void sampleSearchDepartment()
    {
        // Three requests by three makers. With the code held, YP-1 and YP-2 are found and 王五's
        // YP-3 is not.
        for (auto [code, maker] : {std::pair{"YP-1", "路人"}, {"YP-2", "张三"}, {"YP-3", "王五"}})
            InsertRow(QStringLiteral("TSample"), {{"SpCode", code}, {"SpMaker", maker}, {"SpDate", QDate(2026, 12, 1)}});
        actAs({QStringLiteral("O01Y02A1B04")});
        Window<TfrmSeachSample> s;
        noDates(&s.w);
        click(&s.w, "btnSearch");
        QStringList got = column(s.w.results(), QStringLiteral("SpCode"));
        got.sort();
        QCOMPARE(got, (QStringList{"YP-1", "YP-2"}));
    }

    // ---------------------------------------------------------------- requisitions

    // Saved while another operator took the number: the next free number,
    // carried by all three lines.
    void stockRenumberedWithLines()
    {
        mdtest::Messages m;
        Window<TfrmStockList> w;
        click(&w.w, "btnNew");
        const QString shownNo = textOf(w.data(), "SlCode");
        for (auto [f, v] : {std::pair{"SlDept", "生产部"}, {"SlType", "原材料"}})
            w.data()->setField(QLatin1String(f), QString::fromUtf8(v));
        w.data()->setField(QStringLiteral("SlRequiredDate"), QDate(2026, 12, 20));
        // Each line is added with 添加行 and then named through the current line of the lines data
        // set.
        for (const char *g : {"钢板", "螺栓", "电缆"}) {
            click(&w.w, "btnAddRow");
            w.w.lines()->setField(QStringLiteral("SlsGoodsName"), QString::fromUtf8(g));
        }
        // 张三 takes the shown number first, with a header and no lines.
        insertStock(shownNo, QStringLiteral("张三"), {});
        click(&w.w, "btnSave");
        QVERIFY2(!w.w.isEditing(), qPrintable(m.last()));
        const QString saved = textOf(w.data(), "SlCode");
        QVERIFY(saved != shownNo);
        // All three lines move to the newly drawn number, and none of them lands under 张三's
        // header.
        QCOMPARE(count(QStringLiteral("select count(*) from TStockLists where SlCode = ?"), {saved}), 3);
        QCOMPARE(count(QStringLiteral("select count(*) from TStockLists where SlCode = ?"), {shownNo}), 0);
    }

    void stockRequired()
    {
        mdtest::Messages m;
        Window<TfrmStockList> w;
        click(&w.w, "btnNew");
        click(&w.w, "btnSave");
        // An empty new requisition names its three required fields in one message.
        QCOMPARE(m.last(), QStringLiteral("申购类别、申购部门、需求日期为必填项目！"));
    }

    // Deleting a requisition leaves its lines; one without a number can be
    // neither edited nor given lines.
    void stockDeleteAndNoCode()
    {
        insertStock(QStringLiteral("SG-1"), QStringLiteral("Admin"), {"钢板", "螺栓"});
        // A header without a number, dated earlier, so it becomes the current record once SG-1 is
        // gone.
        InsertRow(QStringLiteral("TStockList"), {{"SlMaker", "Admin"}, {"SlDate", QDate(2026, 11, 1)}});
        mdtest::Messages m;
        Window<TfrmStockList> w;
        QCOMPARE(column(w.w.lines(), QStringLiteral("SlsGoodsName")), (QStringList{"钢板", "螺栓"}));
        // The question is asked and answered with the Messages default, which lets this delete go
        // ahead.
        click(&w.w, "btnDel");
        QCOMPARE(m.last(), kDeleteQuestion);
        QCOMPARE(count(QStringLiteral("select count(*) from TStockList where SlCode = 'SG-1'")), 0);
        // The lines go with their list.
        QCOMPARE(count(QStringLiteral("select count(*) from TStockLists where SlCode = 'SG-1'")), 0);
        // The record now current is the one without a number.
        QCOMPARE(textOf(w.data(), "SlCode"), QString());
        // That record can neither be edited nor given lines.
        click(&w.w, "btnEdit");
        QVERIFY(!w.w.isEditing());
        QVERIFY(!enabled(&w.w, "btnAddRow"));
    }

    // The search shows the lines of the chosen result; 显示 opens it with its lines.
    void stockSearchShow()
    {
        insertStock(QStringLiteral("SG-1"), QStringLiteral("张三"), {"钢板"});
        insertStock(QStringLiteral("SG-2"), QStringLiteral("Admin"), {"螺栓", "电缆"});
        Window<TfrmSearchStockList> s;
        noDates(&s.w);
        click(&s.w, "btnSearch");
        // The results are compared without sorting: SG-1 comes before SG-2.
        QCOMPARE(column(s.w.results(), QStringLiteral("SlCode")), (QStringList{"SG-1", "SG-2"}));
        // Moving to the last result reloads the lines shown below it.
        s.w.results()->last();
        QCOMPARE(column(s.w.lines(), QStringLiteral("SlsGoodsName")), (QStringList{"螺栓", "电缆"}));
        s.w.results()->first();
        click(&s.w, "btnShow");
        auto *r = qobject_cast<TfrmStockList *>(shell::FindTab(QStringLiteral("TsStockList")));
        QVERIFY(r);
        QCOMPARE(column(r->data(), QStringLiteral("SlCode")), QStringList{"SG-1"});
        QCOMPARE(column(r->lines(), QStringLiteral("SlsGoodsName")), QStringList{"钢板"});
    }

    // ---------------------------------------------------------------- labels and cards

    // A caption renamed in layout 25 labels the box, followed by "：".
    void labelCaptionsFromLayout()
    {
        // Only LbText01 of layout 25 for the default user is renamed. The other labels keep their
        // default captions.
        Query(QStringLiteral("update DicGrids set Caption = ? where GridID = 25 and FieldName = 'LbText01' and GridUser = ?"),
              {QStringLiteral("品名"), QStringLiteral("系统默认")});
        Window<TfrmLabel> w;
        QCOMPARE(w.w.findChild<QLabel *>(QStringLiteral("lblLbText01"))->text(), QStringLiteral("品名："));
        QCOMPARE(w.w.findChild<QLabel *>(QStringLiteral("lblLbText02"))->text(), QStringLiteral("文本0002："));
        QCOMPARE(w.w.findChild<QLabel *>(QStringLiteral("lblLbMemo02"))->text(), QStringLiteral("备注0002："));
    }

    void cardDelete_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::newRow("label") << "TfrmLabel" << "LbText01";
        QTest::newRow("card") << "TfrmEAD" << "EadCardID";
    }
    // A row without its first text / employee number is saved but cannot be
    // deleted; of two equal rows, one is changed or deleted alone.
    void cardDelete()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        mdtest::Messages m;
        // The cast gives both branches of the conditional the same pointer type.
        std::unique_ptr<ui::RecordWindow> w(window == QLatin1String("TfrmLabel") ? static_cast<ui::RecordWindow *>(new TfrmLabel)
                                                                                 : new TfrmEAD);
        w->show();
        const QString table = w->spec().table;
        // A second column, so that rows can be saved without the first one.
        const QString other = table == QLatin1String("TLabel") ? "LbText02" : "EadName";
        click(w.get(), "btnNew");
        w->data()->setField(other, QStringLiteral("无编号"));
        // The row without the first column still saves, but 删除 then finds nothing to delete.
        click(w.get(), "btnSave");
        QVERIFY2(!w->isEditing(), qPrintable(m.last()));
        click(w.get(), "btnDel");
        QCOMPARE(m.texts, QStringList{kNothingToDelete});
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        // Two identical rows are written directly; 刷新 loads them, and the last one is edited.
        for (int i = 0; i < 2; ++i)
            InsertRow(table, {{field, "A-1"}, {other, "同样"}});
        click(w.get(), "btnRefresh");
        w->data()->last();
        click(w.get(), "btnEdit");
        w->data()->setField(other, QStringLiteral("改过"));
        click(w.get(), "btnSave");
        // Only the edited row changed, so exactly one row still reads 同样.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = '同样'").arg(table, other)), 1);
        m.answer = true;
        click(w.get(), "btnDel");
        QCOMPARE(m.last(), kDeleteQuestion);
        // The delete removes one of the two A-1 rows and leaves the other.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = 'A-1'").arg(table, field)), 1);
    }

    // The age is stored as typed; the photo is stored small with the row,
    // and a file that is no picture is refused.
    void cardAgeAndPhoto()
    {
        QTemporaryDir dir;
        // A real 1200×1600 picture, and a text file that only carries a .png name.
        const QString png = dir.filePath(QStringLiteral("photo.png")), bad = dir.filePath(QStringLiteral("bad.png"));
        QImage img(1200, 1600, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(png));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a picture") > 0);
        f.close();
        mdtest::Messages m;
        Window<TfrmEAD> w;
        // 照片 is off outside editing.
        QVERIFY(!enabled(&w.w, "btnPhoto"));
        click(&w.w, "btnNew");
        w.data()->setField(QStringLiteral("EadCardID"), QStringLiteral("E001"));
        w.data()->setField(QStringLiteral("EadBDate"), QDate(1990, 5, 1));
        // An age of 99 next to a 1990 birth date is kept exactly as typed.
        w.data()->setField(QStringLiteral("EadAge"), 99.0);
        // The bad file is refused with a message, and the good one fills the photo preview.
        QVERIFY(!w.w.setPhotoFile(bad));
        QVERIFY(m.last().startsWith(QStringLiteral("无法读取图片文件")));
        QVERIFY(w.w.setPhotoFile(png));
        QVERIFY(!w.w.findChild<QLabel *>(QStringLiteral("imgEadPhoto"))->pixmap().isNull());
        click(&w.w, "btnSave");
        QCOMPARE(count(QStringLiteral("select count(*) from TEAD where EadAge = 99 and EadBDate = ?"), {QDate(1990, 5, 1)}), 1);
        QImage stored;
        QVERIFY(stored.loadFromData(QueryValue(QStringLiteral("select EadPhoto from TEAD")).toByteArray()));
        // The stored picture is 360×480, which keeps the 3:4 shape of 1200×1600.
        QCOMPARE(stored.size(), QSize(360, 480));
    }

    // Every column of the delivered layouts is a column of the table its
    // window reads, and the amounts that add up are summed.
    void layoutsPointAtRealFields()
    {
        // Each delivered layout is paired with the table that its window reads.
        const QList<QPair<int, QString>> grids{{5, "TPrivateCar"}, {25, "TLabel"}, {26, "TEAD"}, {27, "TLeave"},
                                               {28, "TTravel"}, {29, "TStockList"}, {30, "TStockLists"}, {31, "TSample"}};
        for (const auto &[grid, table] : grids) {
            QSqlQuery q = Query(QStringLiteral("select FieldName from DicGrids where GridID = ? and GridUser = ?"), {grid, QStringLiteral("系统默认")});
            int n = 0;
            while (q.next()) {
                ++n;
                QVERIFY2(Db::hasColumn(table, q.value(0).toString()), qPrintable(QStringLiteral("%1.%2").arg(grid).arg(q.value(0).toString())));
            }
            // Requiring at least one field shows that the layout exists for the default user.
            QVERIFY2(n > 0, qPrintable(table));
        }
        // Each summed amount is marked with SumField = 1 exactly once across all layouts.
        for (const char *f : {"LDayAmount", "TDayAmount", "PCarFuelCosts", "PCarRoadToll", "SlsMoney", "SpMoney"})
            QCOMPARE(count(QStringLiteral("select count(*) from DicGrids where FieldName = ? and SumField = 1"), {QString::fromLatin1(f)}), 1);
    }

    // The main window's entries open these windows once registered.
    void modulesRegistered()
    {
        // The tab names are checked exactly as registered.
        for (const char *tab : {"TsSample", "TsSeachSimple", "TsStockList", "TsLabel", "TsEAD", "TsLeave", "TsTravel", "TsPrivateCar"}) {
            const shell::ModuleInfo *m = shell::FindModule(QLatin1String(tab));
            QVERIFY2(m && m->factory, tab);
        }
    }

    // 导入 asks its code, then runs the spreadsheet import of the window's
    // grid; without one installed it says so.
    void importCommand()
    {
        mdtest::Messages m;
        // With no codes the label window refuses 导入. The braces destroy that window before the
        // next one opens.
        actAs({});
        {
            Window<TfrmLabel> w;
            click(&w.w, "btnImport");
            QCOMPARE(m.last(), kNoRight);
        }
        actAs({QStringLiteral("O02Y02A6B04")});
        Window<TfrmEAD> w;
        // Without the import module the command says so.
        shell::RegisterCommand(QStringLiteral("ImportIntoGrid"), nullptr);
        click(&w.w, "btnImport");
        QCOMPARE(m.last(), QStringLiteral("导入功能暂不可用。"));
        int asked = -1;
        shell::RegisterCommand(QStringLiteral("ImportIntoGrid"), [&asked](QWidget *, const QStringList &args) { asked = args.value(0).toInt(); });
        click(&w.w, "btnImport");
        QCOMPARE(asked, 26);
        // The real import command is put back for any later test.
        shell::RegisterCommand(QStringLiteral("ImportIntoGrid"),
                               [](QWidget *parent, const QStringList &args) { masterdata::ImportIntoGrid(parent, args.value(0).toInt()); });
    }

    // An account set from before the key: the tables get it, rows kept.
    void upgradeGivesKey()
    {
        // TLabel is rebuilt with no key column, using the backend's column types, to look like an
        // older account set.
        Query(QStringLiteral("drop table TLabel"));
        Query(QStringLiteral("create table TLabel (LbText01 %1, LbNumber01 %2)")
                  .arg(schema::columnType(ColType::Text, Db::backend()), schema::columnType(ColType::Float, Db::backend())));
        for (int i = 0; i < 2; ++i)
            Query(QStringLiteral("insert into TLabel (LbText01, LbNumber01) values ('同样', 2)"));
        // The cached schema is dropped so that the rebuilt table is read again.
        Db::forgetSchemaCache(Db::working());
        schema::addKeyColumn(Db::working(), *SchemaRegistry::working().table(QStringLiteral("TLabel")));
        // Both identical rows receive distinct key values.
        QCOMPARE(count(QStringLiteral("select count(distinct LbID) from TLabel where LbText01 = '同样' and LbNumber01 = 2")), 2);
        InsertRow(QStringLiteral("TLabel"), {{"LbText01", "新"}});
        // A row inserted afterwards gets a third, distinct key.
        QCOMPARE(count(QStringLiteral("select count(distinct LbID) from TLabel")), 3);
    }
};

QXTEST_REGISTER(OfficeTests, true);
#include "OfficeTests.moc"

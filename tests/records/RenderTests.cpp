// Every window with a small firm's data at 1366×768, and the label sheet
// and work cards as printed. QUOVIX_RENDER_DIR keeps the pictures and PDFs
// for review; the printed pages are checked either way.
#include "RecordsFixture.h"

#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <QImage>

using namespace qx;
using namespace qx::records;
using namespace rtest;

namespace {

// Fills every records table with six rows, one per employee, dated back from 2026-12-10, so each
// window and printout has a small firm's data; only the first requisition gets lines, and every
// employee gets a photo for the work cards.
void seed()
{
    // Record dates run d.addDays(-i), so row 5 is dated 2026-12-05; begin and end times run
    // forward with d.addDays(i) instead.
    const QDate d(2026, 12, 10);
    const char *names[] = {"陈晓", "王强", "李娜", "赵磊", "孙丽", "周杰"};
    for (int i = 0; i < 6; ++i) {
        const QString n = QString::fromUtf8(names[i]);
        // The code is padded to four digits in base 10 with zeros, so i = 5 gives QJ-202612-0006;
        // only the first two leave rows (i < 2) carry an auditor.
        InsertRow(QStringLiteral("TLeave"), {{"LCode", QStringLiteral("QJ-202612-%1").arg(i + 1, 4, 10, QLatin1Char('0'))}, {"LDate", d.addDays(-i)},
                                              {"LMaker", "Admin"}, {"LCardID", QStringLiteral("E%1").arg(101 + i)}, {"LName", n}, {"LDept", "销售部"},
                                              {"LPosition", "业务员"}, {"LType", i % 2 ? "病假" : "事假"}, {"LDocuments", "医院证明"},
                                              {"LBeginTime", QDateTime(d.addDays(i), QTime(9, 0))}, {"LEndTime", QDateTime(d.addDays(i + 1), QTime(18, 0))},
                                              {"LDayAmount", 2.0}, {"LHourAmount", 16.0}, {"LSubject", "家中有事，需回老家处理"},
                                              {"LDeptHead", "李主管"}, {"LAuditor", i < 2 ? "Admin" : ""}});
        InsertRow(QStringLiteral("TTravel"), {{"TCode", QStringLiteral("CC-202612-%1").arg(i + 1, 4, 10, QLatin1Char('0'))}, {"TDate", d.addDays(-i)},
                                               {"TMaker", "Admin"}, {"TCardID", QStringLiteral("E%1").arg(101 + i)}, {"TName", n}, {"TDept", "销售部"},
                                               {"TType", "国内出差"}, {"TBeginTime", QDateTime(d.addDays(i), QTime(8, 0))},
                                               {"TEndTime", QDateTime(d.addDays(i + 3), QTime(20, 0))}, {"TDayAmount", 3.0},
                                               {"TSubject", "拜访华东机电设备有限公司，洽谈年度供货合同"}});
        // Each trip covers 360 km (35480 − 35120), and every later row starts 400 km further on
        // the odometer.
        InsertRow(QStringLiteral("TPrivateCar"), {{"PCarCode", QStringLiteral("YC-202612-%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                                                   {"PCarDate", d.addDays(-i)}, {"PCarMaker", "Admin"}, {"PCarType", "公务用车"},
                                                   {"PCarPlate", "浙A·8M2K6"}, {"PCarDept", "销售部"}, {"PCarDestination", "上海"},
                                                   {"PCarBeginTime", QDateTime(d.addDays(-i), QTime(8, 30))},
                                                   {"PCarEndTime", QDateTime(d.addDays(-i), QTime(19, 10))}, {"PCarBeginMileage", 35120.0 + i * 400},
                                                   {"PCarEndMileage", 35480.0 + i * 400}, {"PCarFuelCosts", 320.0}, {"PCarRoadToll", 85.0},
                                                   {"PCarStroke", "杭州—上海浦东—杭州"}, {"PCarSubject", "送样品并拜访客户"}});
        // SpMoney is SpAmount × SpPrice: 2 × 1850 = 3700.
        InsertRow(QStringLiteral("TSample"), {{"SpCode", QStringLiteral("YP-202612-%1").arg(i + 1, 4, 10, QLatin1Char('0'))}, {"SpDate", d.addDays(-i)},
                                               {"SpMaker", "Admin"}, {"SpType", "新品打样"}, {"SpComp", "华东机电设备有限公司"},
                                               {"SpGoodsCode", QStringLiteral("G-%1").arg(100 + i)}, {"SpGoodsName", "防爆配电箱"},
                                               {"SpGoodsSpec", "PXK-3"}, {"SpGoodsUnits", "台"}, {"SpAmount", 2.0}, {"SpPrice", 1850.0},
                                               {"SpMoney", 3700.0}, {"SpRequiredDate", d.addDays(14)}, {"SpApplicant", n}});
        InsertRow(QStringLiteral("TStockList"), {{"SlCode", QStringLiteral("SG-202612-%1").arg(i + 1, 4, 10, QLatin1Char('0'))}, {"SlDate", d.addDays(-i)},
                                                  {"SlMaker", "Admin"}, {"SlDept", "生产部"}, {"SlType", "原材料"}, {"SlRequiredDate", d.addDays(20)},
                                                  {"SlDeptHead", n}, {"SlResult", "已批准"}});
        // The label text ends in i + 1, so the sixth label reads PXK-6, which labelSheetAndCards
        // looks for on the printed sheet.
        InsertRow(QStringLiteral("TLabel"), {{"LbText01", QStringLiteral("防爆配电箱 PXK-%1").arg(i + 1)}, {"LbText02", "规格：380V 63A"},
                                              {"LbText03", "客户：华东机电设备有限公司"}, {"LbText04", "合同：HT-2026-118"},
                                              {"LbNumber01", 2.0 + i}, {"LbDate01", d}, {"LbMemo01", "轻放 防潮"}});
        // A plain photo whose red channel rises by 20 per employee is encoded as JPG into memory
        // and stored in EadPhoto; each work card then has one loaded picture for pictures() to
        // count.
        QImage photo(300, 400, QImage::Format_RGB32);
        photo.fill(QColor(70 + 20 * i, 110, 160));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        photo.save(&buf, "JPG");
        InsertRow(QStringLiteral("TEAD"), {{"EadCardID", QStringLiteral("E%1").arg(101 + i)}, {"EadName", n}, {"EadSex", i % 2 ? "女" : "男"},
                                            {"EadDept", "销售部"}, {"EadPosition", "业务员"}, {"EadJoinDate", QDate(2020 + i % 5, 3, 1)},
                                            {"EadMobile", "13900001111"}, {"EadPhoto", bytes}});
    }
    // All three lines hang on the first requisition, SG-202612-0001; SlsMoney is 120 × 12.5 =
    // 1500.
    for (const char *g : {"钢板 Q235", "螺栓 M12×40", "电缆 YJV 3×25"})
        InsertRow(QStringLiteral("TStockLists"), {{"SlCode", "SG-202612-0001"}, {"SlsGoodsName", g}, {"SlsGoodsUnits", "件"},
                                                   {"SlsAmount", 120.0}, {"SlsPrice", 12.5}, {"SlsMoney", 1500.0}});
    // With no where clause, every company row gets this name.
    Query(QStringLiteral("update DicComp set CoCnName = '杭州启明电气有限公司'"));
}

// Shows the widget at the main window's size and runs pending events so layout and painting are
// done before grab(); a PNG is written only when QUOVIX_RENDER_DIR is set, and a failed write
// fails the test.
void save(QWidget *w, const QString &name)
{
    w->resize(1366, 640);
    w->show();
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

// Loads the print template stored under PrintID and entry, prepares it with the data sources from
// registryLookup(), writes a PDF only when QUOVIX_RENDER_DIR is set, and returns the prepared
// pages so the caller checks them in every run.
PreparedReport print(int printId, int entry, const QString &name)
{
    const QByteArray xml = QueryValue(QStringLiteral("select mniFr3file from DicPrints where PrintID = ? and mniID = ?"), {printId, entry}).toByteArray();
    const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml), registryLookup());
    const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
    if (!dir.isEmpty())
        WritePdf(r, dir + u'/' + name + QStringLiteral(".pdf"));
    return r;
}

// Counts picture objects whose image actually loaded; the bool adds as 0 or 1, so an empty picture
// frame is not counted.
int pictures(const PreparedPage &p)
{
    int n = 0;
    for (const PreparedObject &o : p.objects)
        n += o.kind == ReportObject::Picture && !o.image.isNull();
    return n;
}

} // namespace

class RenderTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;

private slots:
    // Each test gets its own database with the seeded firm, and cleanup drops it, so no test sees
    // another's records.
    void init()
    {
        m_db = freshDb();
        seed();
    }
    void cleanup() { m_db.reset(); }

    void windows()
    {
        // The search window is owned by the unique_ptr and deleted when the lambda returns; both
        // dates are cleared first so the search returns every seeded row whatever its date.
        auto searched = [](ui::SearchWindow *w, const QString &name) {
            std::unique_ptr<ui::SearchWindow> s(w);
            s->resize(1366, 640);
            s->show();
            noDates(s.get());
            s->cmdSearch();
            save(s.get(), name);
        };
        { TfrmLeave w; save(&w, QStringLiteral("leave")); }
        { TfrmTravel w; save(&w, QStringLiteral("travel")); }
        { TfrmPrivateCar w; save(&w, QStringLiteral("private-car")); }
        { TfrmSample w; save(&w, QStringLiteral("sample")); }
        { TfrmStockList w; save(&w, QStringLiteral("stock-list")); }
        { TfrmLabel w; save(&w, QStringLiteral("label")); }
        { TfrmEAD w; save(&w, QStringLiteral("ead")); }
        { TfrmLeave w; w.show(); click(&w, "btnNew"); save(&w, QStringLiteral("leave-new")); }
        searched(new TfrmSearchLeave, QStringLiteral("search-leave"));
        searched(new TfrmSearchTravel, QStringLiteral("search-travel"));
        searched(new TfrmSearchPrivateCar, QStringLiteral("search-private-car"));
        searched(new TfrmSeachSample, QStringLiteral("search-sample"));
        searched(new TfrmSearchStockList, QStringLiteral("search-stock-list"));
    }

    // Six labels fill three rows of one A4 sheet, two across; each work
    // card is a page of its own with the employee's photo.
    void labelSheetAndCards()
    {
        TfrmLabel labels;
        labels.show();
        // Entry 2 of print 12 is the sheet layout; all six labels must fit on one page.
        const PreparedReport sheet = print(12, 2, QStringLiteral("label-sheet"));
        QCOMPARE(sheet.pages.size(), 1);
        // Page sizes are in millimetres: A4 is 210 × 297.
        QCOMPARE(sheet.pages.first().size.toSize(), QSize(210, 297));
        QVERIFY(sheet.pages.first().text().contains(QStringLiteral("防爆配电箱 PXK-6")));
        QList<QPointF> frames;
        for (const PreparedObject &o : sheet.pages.first().objects)
            if (o.name == QLatin1String("Frame"))
                frames << o.rect.topLeft();
        QCOMPARE(frames.size(), 6);
        // Two across means the second frame sits half a page width (105 mm) right of the first,
        // and the third starts the next row 42 mm lower.
        QCOMPARE(frames.at(1), frames.at(0) + QPointF(105, 0));
        QCOMPARE(frames.at(2), frames.at(0) + QPointF(0, 42));
        // The single-label layout is only prepared, so its PDF can be kept; nothing about it is
        // checked.
        print(12, 1, QStringLiteral("label-single"));

        TfrmEAD cards;
        cards.show();
        const PreparedReport r = print(13, 1, QStringLiteral("work-card"));
        // One page per TEAD row, so six employees give six cards, each with exactly one photo.
        QCOMPARE(r.pages.size(), 6);
        for (const PreparedPage &p : r.pages)
            QCOMPARE(pictures(p), 1);
        // The first card is the first seeded employee, i = 0.
        QVERIFY(r.pages.first().text().contains(QStringLiteral("陈晓")));
    }
};

QXTEST_REGISTER(RenderTests, true);
#include "RenderTests.moc"

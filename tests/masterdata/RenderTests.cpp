// Pictures of the windows for review: set QUOVIX_RENDER_DIR to a folder.
#include "Fixture.h"
#include "support/TestBackends.h"

#include "masterdata/ChooseFrm.h"
#include "masterdata/ClientFrm.h"
#include "masterdata/CompanyFrm.h"
#include "masterdata/DicDialog.h"
#include "masterdata/GoodsFrm.h"
#include "masterdata/TypeFrm.h"
#include "widgets/DialogHooks.h"

using namespace qx;
using namespace qx::masterdata;

class RenderTests : public QObject {
    Q_OBJECT
    // QXTEST_RENDER_DIR is the older name of the same setting.
    static QString renderDir()
    {
        // The newer variable wins. The older one is read only when the newer one is unset or
        // empty, so an empty QUOVIX_RENDER_DIR falls back instead of turning the pictures off.
        const QString d = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        return d.isEmpty() ? qEnvironmentVariable("QXTEST_RENDER_DIR") : d;
    }

private slots:
    // The goods editor on a 1366×768 screen, every page, an item with every
    // field filled, at its own size and maximised.
    void renderGoodsEditor()
    {
        const QString dir = renderDir();
        // The test also skips whenever qxtest::isPostgres() is true, whatever the folder setting.
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        qxtest::ScratchDb db;
        mdtest::loginAdmin();
        // The runner returns 0 at once, so code that waits on the dialog's result carries on while
        // the editor stays on screen to be grabbed.
        qx::ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; }); // editors without a modal loop
        // Long Chinese texts, large prices and a two-line memo push each field towards its widest,
        // which is what the pictures are for.
        QVariantMap v{{"GoodsCode", "0101000123"}, {"GoodsName", "不锈钢防爆配电箱（户外防雨型，含安装支架与接地排）"}, {"GoodsType", "0101"},
                      {"GoodsSpec", "600×400×200 mm / IP65"}, {"GoodsModel", "PXK-65-600B"}, {"GoodsUnits", "台"}, {"GoodsBarcode", "6901234567892"},
                      {"GoodsSafety", "GB 7251.1-2013"}, {"DefaultDepot", "一号成品仓"}, {"GoodsWeight", "28.5 kg"}, {"GoodsPacking", "木箱 700×500×300"},
                      {"GoodsProperty", "成品"}, {"GoodsQLPrice", 12800.0}, {"GoodsQDPrice", 13950.5}, {"GoodsQHPrice", 15600.0},
                      {"GoodsInPrice", 9860.25}, {"GoodsOutPrice", 13950.5}, {"GoodsAvePrice", 10020.0}, {"GoodsUpLimit", 500.0},
                      {"GoodsLowLimit", 20.0}, {"GoodsTax", 13.0}, {"GoodsClientCode", "KH-PX-0001"}, {"GoodsSupplier", "宁波精工五金制造有限公司"},
                      {"GoodsProduct", "浙江正泰电气股份有限公司"}, {"GoodsParent", true},
                      {"GoodsMemo", "出厂前做绝缘耐压试验；户外安装须加防雨罩。\n交货期：收到预付款后 15 个工作日。"},
                      {"GImagePath01", "Images/Goods/PXK-65-600B-front.jpg"}, {"GImagePath02", "Images/Goods/PXK-65-600B-inside.jpg"}};
        // A width of 2 padded with '0' gives the field names GoodsText01 to GoodsText18.
        for (int i = 1; i <= 18; ++i)
            v.insert(QStringLiteral("GoodsText%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("自定义内容 %1（较长的文字）").arg(i));
        // GoodsNumber01 to GoodsNumber09 get multiples of 1234567.89, up to 11111111.01 for i = 9.
        for (int i = 1; i <= 9; ++i)
            v.insert(QStringLiteral("GoodsNumber%1").arg(i, 2, 10, QLatin1Char('0')), 1234567.89 * i);
        InsertRow(QStringLiteral("TGoods"), v);
        TfrmGoods goods;
        goods.resize(1366, 728);
        goods.show();
        // Row 0 is the single item inserted above.
        goods.openEditor(0);
        QWidget *editor = goods.goodsEditor();
        QVERIFY(editor);
        auto *pages = editor->findChild<QTabWidget *>();
        QVERIFY(pages);
        // An invalid QSize leaves the editor at the size it chose itself (tag "default"). The
        // second pass forces 1366×728 (tag "1366").
        for (const auto &[size, tag] : {std::pair{QSize(), "default"}, std::pair{QSize(1366, 728), "1366"}}) {
            if (size.isValid())
                editor->resize(size);
            editor->show();
            // In both passes the editor must fit within 1366×728, and the tag in the message tells
            // which pass broke the limit.
            QVERIFY2(editor->width() <= 1366 && editor->height() <= 728, tag);
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                // Events are processed so the newly chosen page is laid out and painted before it
                // is grabbed.
                QApplication::processEvents();
                // The two-argument arg fills %1 and %2, then arg(i) fills %3. For example, page 2
                // in the forced pass is saved as TfrmGoodsEdit-1366-2.png.
                QVERIFY(editor->grab().save(QStringLiteral("%1/TfrmGoodsEdit-%2-%3.png").arg(dir, QLatin1String(tag)).arg(i)));
            }
        }
        // The editor is left on its first page once every page has been saved.
        pages->setCurrentIndex(0);
    }


    void render()
    {
        const QString dir = renderDir();
        if (dir.isEmpty())
            QSKIP("QUOVIX_RENDER_DIR not set");
        qxtest::ScratchDb db;
        mdtest::loginAdmin();
        qx::ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; }); // editors without a modal loop
        // Codes are "0101" followed by five padded digits, so i = 7 gives 010100007. All rows are
        // of type 0101, with prices from 1.5 to 60, so the lists show rows when shot.
        for (int i = 1; i <= 40; ++i)
            Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsUnits, GoodsQDPrice) values (?, ?, ?, 'DN50', '件', ?)",
                  {QStringLiteral("0101%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("碳钢无缝管%1").arg(i), "0101", i * 1.5});
        for (int i = 1; i <= 12; ++i)
            Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType, ClientContact, ClientTel) values ('客户', ?, ?, '01', '李经理', '021-5566')",
                  {QStringLiteral("KH%1").arg(i), QStringLiteral("上海第%1机电有限公司").arg(i)});
        // A QVERIFY inside the lambda returns only from the lambda. A failed save is reported, and
        // the remaining windows are still shot.
        auto shot = [&](QWidget *w, const char *name, QSize size = QSize()) {
            if (size.isValid())
                w->resize(size);
            w->show();
            QApplication::processEvents();
            QVERIFY(w->grab().save(dir + "/" + name + ".png"));
        };
        TfrmOther other(QStringLiteral("交易货币"), QStringLiteral("商品资料管理 - [交易货币]"));
        shot(&other, "TfrmOther");
        TfrmType type(QStringLiteral("商品"), false);
        shot(&type, "TfrmType");
        TfrmGoods goods;
        shot(&goods, "TfrmGoods", QSize(1200, 700));
        goods.openEditor(0);
        shot(goods.goodsEditor(), "TfrmGoodsEdit");
        TfrmClient client;
        shot(&client, "TfrmClient", QSize(1200, 700));
        // Row 2 is the third of the twelve clients inserted above.
        client.openEditor(2);
        shot(client.clientEditor(), "TfrmClientEdit");
        TfrmBankAccount bank;
        shot(&bank, "TfrmBankAccount");
        TfrmCompany company;
        shot(&company, "TfrmCompany");
        TfrmAccount account;
        shot(&account, "TfrmAccount");
        TfrmChooseGoodsForBill pick;
        shot(&pick, "TfrmChooseGoodsForBill");
        TfrmChooseClientOrSupplier partner;
        shot(&partner, "TfrmChooseClientOrSupplier");
    }
};
// Registers the class with the runner that main calls.
QXTEST_REGISTER(RenderTests, true);

#include "RenderTests.moc"

// Pictures of the windows for review: set QXTEST_RENDER_DIR to a folder.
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
private slots:
    void render()
    {
        const QString dir = qEnvironmentVariable("QXTEST_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("QXTEST_RENDER_DIR not set");
        qxtest::ScratchDb db;
        mdtest::loginAdmin();
        qx::ui::SetDialogRunner([](QDialog *d) { d->show(); return 0; }); // editors without a modal loop
        for (int i = 1; i <= 40; ++i)
            Query("insert into TGoods (GoodsCode, GoodsName, GoodsType, GoodsSpec, GoodsUnits, GoodsQDPrice) values (?, ?, ?, 'DN50', '件', ?)",
                  {QStringLiteral("0101%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("碳钢无缝管%1").arg(i), "0101", i * 1.5});
        for (int i = 1; i <= 12; ++i)
            Query("insert into TClient (ClientFlag, ClientCode, ClientName, ClientType, ClientContact, ClientTel) values ('客户', ?, ?, '01', '李经理', '021-5566')",
                  {QStringLiteral("KH%1").arg(i), QStringLiteral("上海第%1机电有限公司").arg(i)});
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
QXTEST_REGISTER(RenderTests, true);

#include "RenderTests.moc"

// The quotation dialogs with realistic data on a 1366×768 screen, for
// review (QUOVIX_RENDER_DIR).
#include "QuoteFixture.h"

#include "contracts/FilterPactFrm.h"
#include "contracts/PactFrm.h"
#include "quotations/ChooseClientForForm.h"
#include "quotations/ChooseGoodsByFrom.h"
#include "quotations/CopyQuote.h"
#include "quotations/FilterQuoteFrm.h"
#include "quotations/Surcharge.h"

#include <QApplication>

using namespace qx;
using namespace qx::quotations;

class DialogRenderTests : public QObject {
    Q_OBJECT
    qtest::Scratch m_s;

    // Caps the widget at 1366×768, shows it and lets it lay out; the picture is written only when
    // QUOVIX_RENDER_DIR is set, so the dialogs are still built and shown without it.
    static void save(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        w->resize(std::min(w->width(), 1366), std::min(w->height(), 768));
        w->show();
        QApplication::processEvents();
        if (!dir.isEmpty())
            QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void init()
    {
        m_s.start();
        // Twelve quotes and twelve contracts, one per day of 2026-12-01 to 2026-12-12, with the
        // number zero-padded to four digits, e.g. i = 3 gives BJ26120003 and HT26120003.
        for (int i = 1; i <= 12; ++i) {
            qtest::insertQuote(QStringLiteral("BJ2612%1").arg(i, 4, 10, QLatin1Char('0')),
                               {{QStringLiteral("G01"), 1200.0 + i, 2, {{QStringLiteral("G02"), 7.5, 12, 2}}}, {QStringLiteral("G03"), 6, 40}},
                               QStringLiteral("Admin"), QDate(2026, 12, i).toString(Qt::ISODate));
            qtest::insertPact(QStringLiteral("HT2612%1").arg(i, 4, 10, QLatin1Char('0')), {{QStringLiteral("G04"), 0.5, 100}},
                              QStringLiteral("Admin"), QDate(2026, 12, i).toString(Qt::ISODate));
        }
        // One contact for client C001, which the contact picker below is opened for.
        InsertRow(QStringLiteral("TContact"), {{"ContClientCode", "C001"}, {"ContShowAsName", "王建国"}, {"ContMobileTel", "138 1234 5678"},
                                               {"ContCorpTel", "021-5555 0102"}, {"ContCorpFax", "021-5555 0103"}, {"ContPosition", "采购经理"}});
    }
    void cleanup() { m_s.stop(); }

    void dialogs()
    {
        qtest::QuoteWindow quote;
        {
            TfrmChooseClientForForm w(QStringLiteral("UsedForQuote"), QStringLiteral("C001"), [](const QVariantMap &) {}, &quote.w);
            save(&w, QStringLiteral("choose-contact"));
        }
        {
            TfrmChooseGoodsByFrom w;
            save(&w, QStringLiteral("choose-goods"));
        }
        {
            // The copy dialog is opened from a quote in edit mode; cancelling afterwards leaves
            // the quote window as it was.
            mdtest::click(&quote.w, "btnEdit");
            TfrmCopyQuote w(QStringLiteral("UsedForQuoteTQuoItem"), &quote.w);
            w.search();
            save(&w, QStringLiteral("copy-quote"));
            mdtest::click(&quote.w, "btnCancel");
        }
        {
            TfrmFilterQuote w(&quote.w, &quote.w);
            w.cmdFilter();
            save(&w, QStringLiteral("filter-quote"));
        }
        {
            TfrmFjCalc w(&quote.w);
            save(&w, QStringLiteral("rates"));
        }
        // The contract filter needs a shown contract window as its parent; it is sized to fit the
        // 1366-wide screen.
        contracts::TfrmPact pact;
        pact.resize(1366, 640);
        pact.show();
        contracts::TfrmFilterPact w(&pact, &pact);
        w.cmdFilter();
        save(&w, QStringLiteral("filter-pact"));
    }
};

QXTEST_REGISTER(DialogRenderTests, true);

#include "DialogRenderTests.moc"

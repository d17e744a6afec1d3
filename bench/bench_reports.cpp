// Report figures: a 1,000-line quote laid out and written to PDF, and the
// preview's first page of it.
#include "BenchUtil.h"

#include "reports/ReportDataset.h"
#include "reports/ReportEngine.h"
#include "reports/ReportRender.h"
#include "reports/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace qx;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The template is read from the source tree at the build-configured path; if it cannot be
    // opened, the program exits with 1 before any figure is printed.
    QFile f(QStringLiteral(QUOVIX_SOURCE_DIR "/src/reports/templates/quote.qxr"));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const ReportTemplate quote = ReportTemplate::fromXml(f.readAll());

    // One-row company dataset; its name is what the lookup below matches when the report asks for
    // a dataset.
    TableDataset company(QStringLiteral("企业资料"), {QStringLiteral("CoCnName"), QStringLiteral("CoCnAddress"), QStringLiteral("CoTel"),
                                                   QStringLiteral("CoFax"), QStringLiteral("CoEmail")},
                         {{QStringLiteral("示例贸易有限公司"), QStringLiteral("上海市浦东新区示例路100号"), QStringLiteral("021-00000000"),
                           QStringLiteral("021-00000001"), QStringLiteral("sales@example.com")}});
    // Splitting on single spaces gives 15 field names, in the same order as the 15 values in the
    // head row below; the empty QString() leaves QuoParagraph01 blank.
    const QStringList headFields = QStringLiteral("QuoACode ClientName QuoClientContact QuoDate QuoClientTel QuoVDate QuoClientFax QuoCoin "
                                                  "QuoTitle QuoPayMode QuoDeliverMode QuoDeliverPlace QuoMemo QuoParagraph01 Quoter")
                                       .split(QLatin1Char(' '));
    TableDataset head(QStringLiteral("报价列表"), headFields,
                      {{QStringLiteral("BJ-20241010-0001"), QStringLiteral("上海明光电器有限公司"), QStringLiteral("王明"), QDate(2024, 10, 10),
                        QStringLiteral("021-5555 0101"), QDate(2024, 11, 9), QStringLiteral("021-5555 0102"), QStringLiteral("人民币"),
                        QStringLiteral("配电箱采购"), QStringLiteral("预付30%"), QStringLiteral("送货上门"), QStringLiteral("上海"),
                        QStringLiteral("以上价格含税。"), QString(), QStringLiteral("张三")}});
    const QStringList itemFields{QStringLiteral("QuosGoodsName"), QStringLiteral("QuosNumber"), QStringLiteral("QuosPrice"),
                                 QStringLiteral("QuosMoney"), QStringLiteral("QuosMemo")};
    TableDataset items(QStringLiteral("报价项目"), itemFields);
    // 1,000 item rows. Quantity cycles 1 to 7 (i % 7 + 1), price is 1280 + i, and money is price
    // times quantity. For example, i = 6 gives quantity 7, price 1286 and money 9002. The memo is
    // set only when i is a multiple of 5.
    for (int i = 1; i <= 1000; ++i)
        items.appendRow({QStringLiteral("不锈钢配电箱 %1 型（600×400×200），含安装附件").arg(i), double(i % 7 + 1), 1280.0 + i, (1280.0 + i) * (i % 7 + 1),
                         i % 5 ? QString() : QStringLiteral("加急")});
    // Same columns as the items, but no rows.
    TableDataset parts(QStringLiteral("报价项目构件"), itemFields); // a quote without component lines
    // Returns the dataset whose name equals n, or null if none of the four matches. It captures
    // the locals by reference, so they must outlive every PrepareReport call that uses it.
    auto lookup = [&](const QString &n) -> ReportDataset * {
        for (ReportDataset *d : std::initializer_list<ReportDataset *>{&company, &head, &items, &parts})
            if (d->name() == n)
                return d;
        return nullptr;
    };

    PreparedReport r;
    // Each of five runs lays out the report and writes the PDF. A result under 1000 bytes aborts,
    // so an empty output is never timed as a success.
    const double pdf = medianMs(5, [&] {
        r = PrepareReport(quote, lookup);
        const QByteArray bytes = PdfBytes(r);
        if (bytes.size() < 1000)
            std::abort();
    });
    // r is reassigned by every run, so this is the page count of the last run.
    std::printf("# %lld pages\n", static_cast<long long>(r.pages.size()));
    figure("reports.quote_1000_lines_to_pdf", pdf, "ms");
    // Layout alone: the gap between this figure and the PDF figure is the cost of writing.
    const double layout = medianMs(5, [&] { r = PrepareReport(quote, lookup); });
    figure("reports.quote_1000_lines_layout", layout, "ms");
    // What the preview does before showing page 1: lay out, draw the page at screen resolution.
    const double preview = medianMs(5, [&] {
        const PreparedReport p = PrepareReport(quote, lookup);
        // Page 1 is drawn at 96 dots per inch; a null image aborts the run.
        const QImage img = RenderPage(p.pages.first(), 96);
        if (img.isNull())
            std::abort();
    });
    figure("reports.quote_1000_lines_preview_first_page", preview, "ms");
    return 0;
}

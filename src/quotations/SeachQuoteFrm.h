#pragma once
#include "widgets/SearchWindow.h"

#include <functional>

namespace qx::quotations {

class TfrmQuote;

// How 显示 reaches the window of a module (TsQuote, TsPact): opens (or
// brings to front) its tab and hands back its window. Replaceable so the
// searches can be used without a main window; null restores the
// main-window route.
using QuoteWindowOpener = std::function<TfrmQuote *(QWidget *from)>;
void SetBillWindowOpener(const QString &module, QuoteWindowOpener opener);
TfrmQuote *OpenBillWindow(const QString &module, QWidget *from);
void SetQuoteWindowOpener(QuoteWindowOpener opener);
TfrmQuote *OpenQuoteWindow(QWidget *from);

// Shows one document of the window's kind, found by its number, in its list.
void ShowQuoteInWindow(TfrmQuote *quote, const QString &quoACode);

// What sets the quote search apart from the contract search; the
// statements, pages, periods and scope are shared.
struct BillSearch {
    QString objectName, caption;
    QString flag;           // QuoFlag of the documents searched
    QString windowModule;   // tab 显示 opens
    QString currentCaption; // header pop-up "查询当前…"
    int headerGrid = -1, lineGrid = -1, printId = -1;
    QString codePrefix;     // B01…B05 follow
    QString headerDataset, lineDataset;
    int exportPage = 0;
    QString exportName;
    QList<ui::SearchFilter> filters; // in the order their conditions are added
};

ui::SearchFilter SearchBox(const QString &field, const QString &caption, ui::SearchFilter::Kind kind = ui::SearchFilter::Kind::Like,
                           const QString &list = QString(), int page = -1);
BillSearch QuoteSearch();

// 报价查询 (and, with the contract's description, 合同查询): headers on
// "表头", their lines (with goods) on "明细".
class TfrmSeachQuote : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSeachQuote(QWidget *parent = nullptr);
    TfrmSeachQuote(const BillSearch &bill, QWidget *parent);

    static constexpr int HeaderPage = 0;
    static constexpr int LinePage = 1;

    // Header pop-up "查询当前报价单" / "查询当前合同".
    void searchCurrentQuote();
};

} // namespace qx::quotations

#pragma once
#include "widgets/SearchWindow.h"

#include <functional>

namespace qx::quotations {

class TfrmQuote;

// How 显示 reaches the quote window: opens (or brings to front) the tab
// TsQuote and hands back its window. Replaceable so the search can be used
// without a main window; null restores the main-window route.
using QuoteWindowOpener = std::function<TfrmQuote *(QWidget *from)>;
void SetQuoteWindowOpener(QuoteWindowOpener opener);
TfrmQuote *OpenQuoteWindow(QWidget *from);

// Shows one quote, found by its number, in the quote window's list.
void ShowQuoteInWindow(TfrmQuote *quote, const QString &quoACode);

// 报价查询: quote headers on "表头", their lines (with goods) on "明细".
class TfrmSeachQuote : public ui::SearchWindow {
    Q_OBJECT
public:
    explicit TfrmSeachQuote(QWidget *parent = nullptr);

    static constexpr int HeaderPage = 0;
    static constexpr int LinePage = 1;

    // Header pop-up "查询当前报价单".
    void searchCurrentQuote();
};

} // namespace qx::quotations

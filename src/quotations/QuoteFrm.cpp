#include "QuoteFrm.h"

namespace qx::quotations {

namespace {
ui::RecordSpec quoteSpec()
{
    ui::RecordSpec s;
    s.objectName = QStringLiteral("TfrmQuote");
    s.caption = QStringLiteral("报价管理");
    s.table = QStringLiteral("TQuo");
    return s;
}
ui::LinesSpec itemSpec()
{
    ui::LinesSpec l;
    l.table = QStringLiteral("TQuos");
    return l;
}
} // namespace

TfrmQuote::TfrmQuote(QWidget *parent) : DocumentWindow(quoteSpec(), itemSpec(), parent) {}

} // namespace qx::quotations

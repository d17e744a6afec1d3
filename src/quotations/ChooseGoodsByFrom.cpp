#include "ChooseGoodsByFrom.h"

namespace qx::quotations {
struct TfrmChooseGoodsByFrom::Private {};
TfrmChooseGoodsByFrom *TfrmChooseGoodsByFrom::instance()
{
    static TfrmChooseGoodsByFrom *w = new TfrmChooseGoodsByFrom;
    return w;
}
TfrmChooseGoodsByFrom::TfrmChooseGoodsByFrom(QWidget *parent) : QDialog(parent), d(std::make_unique<Private>()) {}
TfrmChooseGoodsByFrom::~TfrmChooseGoodsByFrom() = default;
void TfrmChooseGoodsByFrom::setTarget(GoodsTarget) {}
QVariantMap TfrmChooseGoodsByFrom::lineValues() const { return {}; }
void TfrmChooseGoodsByFrom::pick() {}
void TfrmChooseGoodsByFrom::search() {}
QStringList TfrmChooseGoodsByFrom::picked() const { return {}; }
} // namespace qx::quotations

#include "ChooseClientForForm.h"

namespace qx::quotations {
struct TfrmChooseClientForForm::Private {};
TfrmChooseClientForForm::TfrmChooseClientForForm(const QString &, const QString &, std::function<void(const QVariantMap &)>, QWidget *parent)
    : QDialog(parent), d(std::make_unique<Private>()) {}
TfrmChooseClientForForm::~TfrmChooseClientForForm() = default;
void TfrmChooseClientForForm::select() {}
} // namespace qx::quotations

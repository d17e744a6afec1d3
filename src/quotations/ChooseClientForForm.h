#pragma once
#include <QDialog>
#include <QVariantMap>
#include <functional>

namespace qx::quotations {

// 选择往来联系人: the contact persons of one client or supplier; 选择 hands
// the chosen contact to the opener and closes.
class TfrmChooseClientForForm : public QDialog {
    Q_OBJECT
public:
    // `mode` "UsedForQuote"; `chosen` receives the TContact row.
    TfrmChooseClientForForm(const QString &mode, const QString &clientCode,
                            std::function<void(const QVariantMap &contact)> chosen, QWidget *parent = nullptr);
    ~TfrmChooseClientForForm() override;
    void select(); // 选择

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qx::quotations

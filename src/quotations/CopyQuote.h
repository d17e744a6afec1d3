#pragma once
#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace qx::quotations {

class TfrmQuote;

// Copies a stored quote or contract as a new document of `kind` ("报价单"
// or "合同"), numbered by the kind's rule and dated the business date,
// with its item lines and, when asked, their component lines under the
// new item lines. One transaction; returns the new number.
QString CopyDocument(const QString &kind, const QString &source, bool withComponents);

// A document's rows to copy from: header, item lines by their keys in
// order, component lines by the key of their item line.
struct DocumentRows {
    QString code;
    QVariantMap header;
    QList<std::pair<qint64, QVariantMap>> items;
    QHash<qint64, QList<QVariantMap>> components;
};
QString CopyRows(const QString &kind, const DocumentRows &source, bool withComponents);

// 选择性复制报价: finds earlier quotes and copies chosen item lines into the
// quote being edited.
class TfrmCopyQuote : public QDialog {
    Q_OBJECT
public:
    TfrmCopyQuote(const QString &mode, TfrmQuote *target);
    ~TfrmCopyQuote() override;
    void search(); // 查询
    void select(); // 选择

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qx::quotations

#pragma once
#include "BillKind.h"
#include "widgets/DocumentWindow.h"

#include <QVariantMap>

class QMenu;

namespace qx::quotations {

// 报价管理: one quote at a time — the header on its pages, the item lines,
// the details and surcharge sheet of the current item, and its component
// lines with an edit state of their own. Amounts come from the formulas
// kept in the layouts and settings; every save is one transaction.
class TfrmQuote : public ui::DocumentWindow {
    Q_OBJECT
public:
    explicit TfrmQuote(QWidget *parent = nullptr);
    const BillKind &kind() const;
    ~TfrmQuote() override;

    DataSet *components() const;
    DataSet *sheet() const;

    // The commands of the quote's own, as their buttons and menus run them.
    void cmdRecalcItem();            // 汇算
    void cmdFillDiscount(bool reset); // discount into the current item's components, or back to 1
    void cmdRefreshInPrices();       // 刷新构件成本单价
    void cmdChooseContact();         // button of 对方联系人
    void openGoodsSelector(bool componentLines);
    // 复制 &K: the current stored quote as a new quote or contract.
    void cmdCopyAs(const QString &kind, bool withComponents);
    void cmdSelectiveCopy();
    // A line from elsewhere (the selective copy), as a typed line.
    void appendLine(const QVariantMap &values);
    void cmdRevisions(); // 版本
    bool saveAndEdit();
    // The surcharge sheet of the current item.
    void cmdNewSheet();
    void cmdEditSheet();
    void cmdDeleteSheet();
    void cmdSheetRates();
    void cmdComputeSheet();
    void applyRateSet(const QVariantMap &rateSet);

    // The price-limit check over the item lines: the first violation, or empty.
    QString priceLimitViolation() const;
    // Σ of the component cost expression (Y01QP005) for the current item.
    double componentCostTotal() const;

protected:
    // The same window for another kind of document (contracts).
    TfrmQuote(const BillKind &kind, QWidget *parent);
    void onNewRecord() override;
    void onEditRecord() override;
    bool validate(QString *message) override;
    void beforeWrite() override;
    void afterStateChange(bool editing) override;
    void onNewLine() override;
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    void buildItemPages();
    void buildComponentPane();
    void buildCopyMenu();
    void buildItemDataGroup();
    void finishOpening();
    QString lineFormulaSource() const;
    void buildSheetForm(QWidget *page, ui::FieldBinder *binder);
    void buildSheetBar();
    void showSheetTexts();
    void pickEnclosure();
    void applyColumnRules();
    void partnerFound(const QString &name);
    void showClient(const QString &column, const QVariant &value, bool withContacts = false);
    void appendPicked(bool componentLines, const QVariantMap &values);
    void writeRecalc(const QVariantMap &values);
    void showRecalculated(const QVariantMap &values);
    QVariantMap recalcValues(qint64 itemId) const;
    void updateComponentBar();
};

} // namespace qx::quotations

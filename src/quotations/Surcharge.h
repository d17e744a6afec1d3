#pragma once
#include "core/Formula.h"

#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace qx {
class DataSet;
}

namespace qx::quotations {

// The texts of the surcharge sheet's eleven rows (DicFjCaption): names,
// source texts shown beside the rows, formulas of rows 2…11.
struct SheetTexts {
    QStringList names, sources, formulas; // 11 each, row n at n - 1
};
SheetTexts DefaultSheetTexts();
SheetTexts ReadSheetTexts(); // the first row; empty texts when there is none
void WriteSheetTexts(const SheetTexts &texts);

// pc1…pc11 (the rows' values) and pp2…pp11 (their rates) as the columns of
// TPlusCharge they stand for.
formula::Names SheetNames();
// Value and rate columns of row n (1…11); rate empty where the row has none.
QString SheetValueColumn(int row);
QString SheetRateColumn(int row);

// Makes the item's sheet when it has none, and gives it the default rate
// set's rates and calculation flags (0 and none without a default set);
// the values stay. One transaction.
void NewSheet(qint64 itemId, const QString &quoteNumber);

// Computes a sheet row: row (1) := componentTotal, then rows 2…11 whose flag
// is set by their formulas, in order, each seeing the rows before it. One
// transaction: a formula the database cannot evaluate leaves the row as it
// was and the error names the row and its formula.
void ComputeSheet(qint64 pcId, double componentTotal);

// Picks an enclosure for row (4): the text for KeTi and its price; false
// when nothing was picked. The enclosure catalogue installs it.
using EnclosurePicker = std::function<bool(QWidget *parent, QString *keTi, double *price)>;
EnclosurePicker &PickEnclosureHook();

// 附加费用设定: the rate sets and the sheet's texts; in select mode 选择 (or a
// double click) hands the chosen set to `chosen` and closes.
class TfrmFjCalc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFjCalc(QWidget *parent = nullptr);
    ~TfrmFjCalc() override;
    void setSelectMode(std::function<void(const QVariantMap &rateSet)> chosen);
    DataSet *rateSets() const;
    void cmdSelect();
    void cmdDefaults(); // 默认 of the texts page
    void cmdApplyTexts(); // 确定 of the texts page

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qx::quotations

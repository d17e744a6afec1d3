#pragma once
#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace qx::quotations {

// Where the goods selector puts what is picked. The opener appends the
// line itself (so its own new-line rules apply) from the values given,
// keyed by TQuos column or display column name; an exception thrown by
// `append` ends the pick and leaves the picked list as it was.
struct GoodsTarget {
    // "UsedForQuoteTQuoItem", "UsedForQuoteTQuoItems",
    // "UsedForPactTQuoItem", "UsedForPactTQuoItems".
    QString mode;
    double headerDiscount = 1.0; // QuoDiscount of the header, as shown
    std::function<void(const QVariantMap &values)> append;
};

// 选择存货: a modal selector that searches and pages through the goods
// catalogue and appends one line per picked goods row to the opener's
// list. Created on first use and kept; each opener sets its target.
class TfrmChooseGoodsByFrom : public QDialog {
    Q_OBJECT
public:
    static TfrmChooseGoodsByFrom *instance();
    explicit TfrmChooseGoodsByFrom(QWidget *parent = nullptr);
    ~TfrmChooseGoodsByFrom() override;

    void setTarget(GoodsTarget target);
    // The values a pick of the current goods row gives in the current mode.
    QVariantMap lineValues() const;
    void pick();          // 选择
    void search();        // 查询
    QStringList picked() const;

    void clearSearch();   // 清空: empty boxes, then 查询
    void openGoodsEditor(bool isNew); // 新建 (modal) / 编辑 (not modal); authority asked by the buttons

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qx::quotations

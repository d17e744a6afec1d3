#pragma once
// The goods catalogue: list with tree, pages, search and price editing,
// and the goods editor with codes, copies and pictures.
#include "MasterList.h"

#include <QPointer>

class QCheckBox;
class QLabel;

namespace qx::masterdata {

class TfrmGoodsEdit;
class CategoryBox;

class TfrmGoods : public MasterList {
    Q_OBJECT
public:
    explicit TfrmGoods(QWidget *parent = nullptr);
    MasterEditor *editor() override;
    TfrmGoodsEdit *goodsEditor();

    // Category for new items: the last tree node or grid row clicked.
    QString rememberedCode, rememberedName;
    void rememberRow();

    // 编辑/保存商品明细表中的单价.
    void startPriceEditing();
    void savePrices();
    bool isPriceEditing() const { return m_priceEditing; }
    static const QStringList &priceFields();

protected:
    QString searchSql(const QString &text, QVariantList *params) const override;
    void treeNodeClicked(const QString &code, const QString &name) override;
    void gridRowClicked() override { rememberRow(); }

private:
    void endPriceEditing();
    QPointer<TfrmGoodsEdit> m_editor;
    bool m_priceEditing = false;
};

class TfrmGoodsEdit : public MasterEditor {
    Q_OBJECT
public:
    explicit TfrmGoodsEdit(TfrmGoods *list, DataSet *rows = nullptr);

    QCheckBox *autoCode() const { return m_auto; }
    bool databasePictures() const { return m_dbPictures; }
    void cmdCopy();

    // Pictures (n = 1 or 2). Files are chosen through ui::ChooseOpenFile.
    void pickPicture(int n);
    void clearPicture(int n);
    void pickPicturePath(int n);
    void clearPicturePath(int n);
    // Path as stored: relative to the program folder unless G01QP003.
    static QString storedPath(const QString &chosen, bool absolute);
    void showPictures();
    QLabel *picture(int n) const;

protected:
    void beforeAppend() override;
    void onNew() override;
    void onEdit() override;
    QString checkSave() override;
    void beforeWrite() override;
    QString checkDelete() override;
    void afterStateChange() override;
    void showEvent(QShowEvent *e) override;

private:
    void buildPictures();
    void generateCode();
    TfrmGoods *m_goods;
    QCheckBox *m_auto;
    CategoryBox *m_type;
    QLabel *m_pic[2] = {nullptr, nullptr};
    bool m_dbPictures = false;
    bool m_copying = false;
};

} // namespace qx::masterdata

#pragma once
// Category trees: the manager of one group's categories and the drop-down
// picker the editing forms attach to their category box.
#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace qx::ui {
class TipTicker;
class TvnTV;
}

namespace qx::masterdata {

inline constexpr const char16_t *kTooManyCategories = u"每级类别不能超过99个。";
inline constexpr const char16_t *kNoParentNode = u"没有任何可以作为父节点的节点，不能创建下级节点。";

// Next codes of the category tree. `codes` are the group's codes in code
// order; `selected` the code of the selected node (empty: top level). An
// empty result with *refusal set means the level is full.
QString SameLevelCode(const QStringList &codes, const QString &selected, QString *refusal);
QString LowerLevelCode(const QStringList &codes, const QString &selected, QString *refusal);

// The manager's state.
struct TDicType {
    QString TypeGroup;
    bool NewFlag = false;
    bool DeleteFlag = false;
    bool EditFlag = false;
    bool ShowSelect = false;
};

class TfrmType : public QDialog {
    Q_OBJECT
public:
    TfrmType(const QString &group, bool showSelect, QWidget *parent = nullptr);
    ~TfrmType() override;

    TDicType ADicType;

    QTreeWidget *tree() const { return m_tree; }
    // The group's codes in code order, read afresh.
    QStringList codes() const;
    // Selects the node whose caption is "code-name" (first match).
    bool selectCaption(const QString &caption);

    void cmdNewSameLevel();
    void cmdNewLowerLevel();
    void cmdEdit();
    void cmdSave();
    void cmdDelete();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void fillTree();
    void setDefault();
    void setEdit();
    void nodeClicked();
    QString selectedCode() const;

    QTreeWidget *m_tree;
    ui::TvnTV *m_tv;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QToolButton *m_new;
    QPushButton *m_edit, *m_del, *m_save, *m_select, *m_help, *m_close;
    QLabel *m_tips;
    ui::TipTicker *m_ticker;
    bool m_shown = false;
};

// Opens the manager of a group modally; the caller has checked its authority.
void ShowCategoryEditor(QWidget *parent, const QString &group, bool showSelect = false);
// The authority that opens the manager of a group ("商品" → S02M01A01).
QString CategoryAuthority(const QString &group);

// The shared category picker. The editing form sets the targets when its
// category box is entered; a click (or Enter) hands the node over.
class TfrmChooseType : public QWidget {
    Q_OBJECT
public:
    static TfrmChooseType *instance();
    static bool exists();

    QString PickTypeGroup;
    int FillMode = 3;          // 1 name, 2 code (into the name target), 3 both
    bool PickReadOnly = false;
    bool GenerateGoodsCode = false;
    std::function<void(const QString &)> TargetNameBox;
    std::function<void(const QString &)> TargetCodeBox;
    std::function<void(const QString &)> TargetGoodsCodeBox;

    QTreeWidget *tree() const { return m_tree; }
    // Fills the tree for PickTypeGroup (as on show).
    void reload();
    // What a double-click on the node does.
    void choose(QTreeWidgetItem *item);
    // Shows the panel under the box.
    void popup(QWidget *box);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    explicit TfrmChooseType(QWidget *parent = nullptr);
    QTreeWidget *m_tree;
    ui::TvnTV *m_tv;
};

// The read-only category box of the editing forms: shows the category
// name; its drop-down is the category picker, prepared by `prepare`.
class CategoryBox : public QComboBox {
    Q_OBJECT
public:
    explicit CategoryBox(QWidget *parent = nullptr);
    std::function<void()> prepare;
    void showPopup() override;
    void hidePopup() override;
};

} // namespace qx::masterdata

#pragma once
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace qx {
class DataSet;
class TfrmReportPreview;
class TfrmRPDesigner;
namespace ui {
class DataGrid;
class EditController;
class FieldBinder;
class LookupCombo;
} // namespace ui

inline constexpr const char16_t *kFr3EmptyCaption = u"菜单名称不能为空！";
inline constexpr const char16_t *kFr3EmptyFile = u"报表文件不能为空！";
inline constexpr const char16_t *kFr3AtTop = u"当前选择的菜单已经显示在首位！";
inline constexpr const char16_t *kFr3AtBottom = u"当前选择的菜单已经显示在最后！";
inline constexpr const char16_t *kFr3ImportFilter = u"Quovix 报表模板 (*.qxr)";

// The designer as its own application-modal window, on a copy of the
// template given (a new report without one). Throws for a broken template.
TfrmRPDesigner *OpenReportDesigner(QWidget *parent, const QByteArray &templateXml = {});

// The report configuration window: print menus on the left, the entries of
// the current menu on the right with their details. In browse mode nothing
// can be changed; 新建 and 编辑 open edit mode, which only 保存 leaves.
class TfrmFr3Mng : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFr3Mng(QWidget *parent = nullptr);
    ~TfrmFr3Mng() override;

    DataSet *menus() const { return m_menus; }
    DataSet *entries() const { return m_entries; }
    ui::DataGrid *menuGrid() const { return m_menuGrid; }
    ui::DataGrid *entryGrid() const { return m_entryGrid; }
    QPushButton *button(const QString &name) const;
    QMenu *testMenu() const { return m_testMenu; }
    ui::EditController *editor() const { return m_edit; }
    bool isEditing() const;
    int currentPrintId() const; // -1 without a menu

    // The commands, as the buttons run them.
    void cmdNew();
    void cmdEdit();
    void cmdDelete();
    void cmdClose();
    void cmdSave();
    TfrmRPDesigner *cmdDesign(); // the designer shown, or nullptr
    void cmdMoveUp();
    void cmdMoveDown();
    // The button of "报表文件：" without its file dialog: reads the file into
    // the current entry and writes the entry. False when nothing was stored.
    bool importTemplate(const QString &file);
    // An entry of "测试 &T": runs the stored template without the
    // confidentiality check.
    TfrmReportPreview *testRun(int mniID);

    // Reads the print menus again (done when first shown).
    void openLists();

signals:
    void closeRequested(); // 关闭: the main window closes the tab

protected:
    void showEvent(QShowEvent *e) override;

private:
    void afterState(bool editing);
    void loadEntries();
    void rebuildTestMenu();
    void resumeEdit();
    void commitCellEdit();
    bool checkPending(int skipRow = -1);
    void writeEntries();
    void freeNewNumbers();
    void move(int step);
    void chooseTemplateFile();

    DataSet *m_menus;
    DataSet *m_entries;
    ui::DataGrid *m_menuGrid;
    ui::DataGrid *m_entryGrid;
    ui::FieldBinder *m_binder;
    QLineEdit *m_caption;
    QLineEdit *m_fileName;
    QToolButton *m_import;
    ui::LookupCombo *m_hotKey;
    QPlainTextEdit *m_memo;
    QMenu *m_testMenu;
    ui::EditController *m_edit;
    bool m_opened = false;
};

} // namespace qx

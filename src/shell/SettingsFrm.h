#pragma once
// 单据设置 (numbering rules, goods-pick mode) and 程序设置 (the program's
// own records: title, pictures, delivered settings and authorities).
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {
class DataSet;
}
namespace qx::ui {
class DataGrid;
}

namespace qx::shell {

class TfrmBillSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBillSet(QWidget *parent = nullptr);
    ~TfrmBillSet() override;
    DataSet *rules() const { return m_data; }
    ui::DataGrid *grid() const { return m_grid; }
    void cmdEdit();
    void cmdSave();
    // Goods pickers in document grids: drop-down (18) or window (23).
    void setPickMode(bool dropDown);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void updateModeCaption();
    DataSet *m_data;
    ui::DataGrid *m_grid;
    QPushButton *m_mode;
};

class TfrmAppSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAppSet(QWidget *parent = nullptr);
    bool save();                   // 确定
    void syncConfig();             // 增量SysConfig
    void syncAuthority();          // 同步DicAuthority
    void repairDuplicateClients(); // 修复重复的客户
    void loadPicture(const QString &column); // a double click on a picture page

signals:
    void titleChanged(const QString &title);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLineEdit *m_name, *m_version, *m_date, *m_dbVersion;
    QComboBox *m_suffix;
    QList<std::pair<QString, QLabel *>> m_pictures;
    void showPictures();
};

// Registers the two as main-window commands.
void RegisterSettingsCommands();

} // namespace qx::shell

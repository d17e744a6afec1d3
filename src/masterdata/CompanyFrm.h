/*
 * Declares two dialogs. TfrmCompany edits one DataSet through a FieldBinder and keeps one picture
 * label per field name, with operations to pick, delete and show pictures and to save. TfrmAccount
 * keeps its check boxes and text editors in hashes keyed by a code and exposes them through
 * control(). Its entry points are load() and save().
 */
#pragma once
// The firm's own data (DicComp) and the account-set properties (SysConfig).
#include <QDialog>
#include <QHash>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;

namespace qx {
class DataSet;
}
namespace qx::ui {
class FieldBinder;
class NumberBox;
} // namespace qx::ui

namespace qx::masterdata {

class TfrmCompany : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCompany(QWidget *parent = nullptr);
    DataSet *data() const { return m_data; }
    static const QStringList &pictureFields();
    // Tests answer the file dialog here.
    void pickPicture(const QString &field);
    void deletePicture(const QString &field);
    void showPictures();
    void save(); // 确定

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    DataSet *m_data;
    ui::FieldBinder *m_binder;
    // Picture labels keyed by field name, which is the same kind of string that pickPicture and
    // deletePicture take.
    QHash<QString, QLabel *> m_pics;
    bool m_loaded = false;
};

class TfrmAccount : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAccount(QWidget *parent = nullptr);
    void load();
    void save(); // 确定
    QWidget *control(const QString &code) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QHash<QString, QCheckBox *> m_checks;
    QHash<QString, QWidget *> m_texts; // QLineEdit or QPlainTextEdit
    ui::NumberBox *m_length = nullptr;
    ui::NumberBox *m_rate = nullptr;
};

} // namespace qx::masterdata

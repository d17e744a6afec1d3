#pragma once
#include "core/DataFolder.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qx::shell {

inline constexpr const char16_t *kLinksSettingsWrong = u"您的设置有误！请重新配置。";

// Editor of one account set. OK tests the connection first and writes
// nothing when the test fails.
class TfrmLinks : public QDialog {
    Q_OBJECT
public:
    // An empty code opens a new account set.
    explicit TfrmLinks(const QString &editCode, QWidget *parent = nullptr);

    void setMode(int backend); // 1 SQLite, 2 PostgreSQL
    void browseDatabase();
    // Test, then write; false when the editor stays open.
    bool save();
    // PostgreSQL: what the server says of the typed values, in words to act on.
    void testConnection();
    // PostgreSQL: creates the database (or sets up the empty one) as a set.
    void createDatabase();

signals:
    void saved(const QString &linksCode);

public slots:
    void accept() override;

private:
    void arrange();
    void fail(const QString &reason);
    ConnectionParams typedParams() const;

    LinkRow m_row;
    QString m_originalCode;
    bool m_isNew = true;
    QFormLayout *m_form = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_setPassWord = nullptr;
    QCheckBox *m_clearSetPassWord = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_server = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_db = nullptr;
    QPushButton *m_browse = nullptr;
    QWidget *m_dbRow = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_serverButtons = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_createDb = nullptr;
};

} // namespace qx::shell

#pragma once
// Database maintenance: backup and restore of the account set, compaction,
// and data initialisation by the delivered clearing statements.
#include <QDateTime>
#include <QDialog>
#include <functional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qx::shell {

// How the program ends after a restore (tests replace it).
void SetProgramExit(std::function<void()> exit);
// How long a restore on a server waits for the others to leave (2 minutes).
int WaitForOthersMs();
void SetWaitForOthersMs(int ms);

class TfrmBackupDataBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackupDataBase(QWidget *parent = nullptr);
    void setFolder(const QString &folder);
    // The backup's file name for a moment: the set's name, "-", the time.
    QString backupPath(const QDateTime &when) const;
    QString cmdBackup();  // the file written, empty on failure
    bool cmdRestore();    // false when nothing was replaced
    QListWidget *files() const { return m_files; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refreshFiles();
    QLineEdit *m_folder;
    QDateTimeEdit *m_when;
    QListWidget *m_files;
};

// 压缩和修复数据库: VACUUM on the working database after the question.
void CompactCurrentDatabase(QWidget *parent);

class TfrmClearData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClearData(QWidget *parent = nullptr);
    QListWidget *actions() const { return m_list; }
    bool cmdClear();

private:
    QListWidget *m_list;
};

// 复制账套: the working set's every table into another account set of the
// list (an empty database or a newly created set), on either back end.
class TfrmCopySet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopySet(QWidget *parent = nullptr);
    QComboBox *targets() const { return m_target; }
    bool cmdCopy(); // true when the copy was committed
    bool busy() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    QComboBox *m_target;
    QProgressBar *m_progress;
    QLabel *m_status;
    QPushButton *m_copy;
    QPushButton *m_quit;
    bool m_busy = false;
    bool m_cancel = false;
};

void RegisterMaintenanceCommands();

} // namespace qx::shell

#pragma once
#include <QApplication>
#include <QList>
#include <QString>
#include <utility>
#include <functional>

class QWidget;

namespace qx::ui {

// The three kinds of message box every window uses.
void Info(QWidget *parent, const QString &text);                        // "提示"
void Info(QWidget *parent, const QString &text, const QString &title);  // information icon, given title
bool Ask(QWidget *parent, const QString &text);                         // "询问", OK/Cancel, Cancel preselected
bool AskWarning(QWidget *parent, const QString &text,
                const QString &title = QStringLiteral("提示"));           // warning icon, OK/Cancel, Cancel preselected
void ErrorBox(QWidget *parent, const QString &text);                    // "错误"
// "是否保存修改？" before edits would be lost: 保存 / 不保存 / 取消 (the
// default; Esc and the close button answer it too). With a hook installed
// the hook is asked: true is 保存, false 取消.
enum class SaveAnswer { Save, Discard, Cancel };
SaveAnswer AskSaveChanges(QWidget *parent);
void Warn(QWidget *parent, const QString &text, const QString &title);  // warning icon, given title
// A question with answers of its own, given as {caption, objectName}; the
// last answer is the cautious one, the default that Esc and the close
// button give. Returns the index chosen. With a hook installed the hook is
// asked: true is the first answer, false the last.
int AskChoice(QWidget *parent, const QString &text, const QList<std::pair<QString, QString>> &answers);

// Runs one command: any qx::Error (or other exception) stops it and is
// shown in an "错误" box. Returns false when the command failed.
bool Guard(QWidget *parent, const std::function<void()> &command);

// Tests replace the boxes: every box is reported here instead of shown;
// Ask returns the handler's answer.
enum class BoxIcon { Information, Question, Warning, Critical };
struct MessageRecord {
    QString title;
    QString text;
    BoxIcon icon = BoxIcon::Information;
};
using MessageHook = std::function<bool(const MessageRecord &)>;
void SetMessageHook(MessageHook hook);

// Installs the refusal message of LacksAuthority as an "提示" box.
void InstallAuthorityMessages();

// The program's default error handler: an error that escapes a command's
// own handling is shown in an "错误" box and that command stops; the
// program goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace qx::ui

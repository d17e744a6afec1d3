/*
 * Every message box is built here, or reported to a MessageHook instead: when a hook is set, no
 * box is shown and the hook's bool is the answer. The hook lives in a function-local static, so
 * SetMessageHook changes it for every later call. Guard and GuardedApplication::notify catch
 * qx::Error and std::exception and show them through ErrorBox, so an error looks the same whether
 * a command or an event handler threw it.
 */
#include "MessageBox.h"
#include "core/Authority.h"
#include "core/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qx::ui {

namespace {

MessageHook &hook()
{
    static MessageHook h;
    return h;
}

// A null parent falls back to the active window, which itself may be null.
QWidget *parentOr(QWidget *p) { return p ? p : QApplication::activeWindow(); }

bool show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text, bool question)
{
    // Any icon other than Question, Warning or Critical is reported as Information; the hook's
    // answer is returned even for plain boxes, where callers ignore it.
    if (hook()) {
        const BoxIcon kind = icon == QMessageBox::Question  ? BoxIcon::Question
                           : icon == QMessageBox::Warning   ? BoxIcon::Warning
                           : icon == QMessageBox::Critical  ? BoxIcon::Critical
                                                            : BoxIcon::Information;
        return hook()({title, text, kind});
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parentOr(parent));
    // Cancel is both default and escape button, so Enter, Esc and closing the window all answer
    // false; only a click on OK gives true.
    if (question) {
        QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == ok;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return true;
}

} // namespace

void Info(QWidget *parent, const QString &text) { show(parent, QMessageBox::Information, QStringLiteral("提示"), text, false); }
void Info(QWidget *parent, const QString &text, const QString &title) { show(parent, QMessageBox::Information, title, text, false); }
bool Ask(QWidget *parent, const QString &text) { return show(parent, QMessageBox::Question, QStringLiteral("询问"), text, true); }
bool AskWarning(QWidget *parent, const QString &text, const QString &title) { return show(parent, QMessageBox::Warning, title, text, true); }
void ErrorBox(QWidget *parent, const QString &text) { show(parent, QMessageBox::Critical, QStringLiteral("错误"), text, false); }
void Warn(QWidget *parent, const QString &text, const QString &title) { show(parent, QMessageBox::Warning, title, text, false); }

SaveAnswer AskSaveChanges(QWidget *parent)
{
    const QString text = QStringLiteral("是否保存修改？");
    // A hook can only answer Save or Cancel, never Discard.
    if (hook())
        return hook()({QStringLiteral("询问"), text, BoxIcon::Question}) ? SaveAnswer::Save : SaveAnswer::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::NoButton, parentOr(parent));
    // The object names let the box and its buttons be found by name.
    box.setObjectName(QStringLiteral("msgSaveChanges"));
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSaveChanges"));
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("btnDiscardChanges"));
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnKeepEditing"));
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    // Closing the box counts as the escape button, so it gives Cancel like 取消.
    return box.clickedButton() == discard ? SaveAnswer::Discard : SaveAnswer::Cancel;
}

int AskChoice(QWidget *parent, const QString &text, const QList<std::pair<QString, QString>> &answers)
{
    // With an empty answer list last is -1, and that is what a declined hook or a closed box
    // returns.
    const int last = int(answers.size()) - 1;
    if (hook())
        return hook()({QStringLiteral("询问"), text, BoxIcon::Question}) ? 0 : last;
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::NoButton, parentOr(parent));
    box.setObjectName(QStringLiteral("msgAskChoice"));
    QList<QPushButton *> buttons;
    for (int i = 0; i <= last; ++i) {
        // Only the last answer takes RejectRole; every other one accepts.
        QPushButton *b = box.addButton(answers.at(i).first, i == last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        b->setObjectName(answers.at(i).second);
        buttons << b;
    }
    if (last >= 0) {
        box.setDefaultButton(buttons.last());
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    // A click that is not one of these buttons (indexOf gives -1) counts as the last, cautious
    // answer.
    const int i = int(buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
    return i < 0 ? last : i;
}

// Only qx::Error and std::exception are caught; other exception types pass on to the caller.
bool Guard(QWidget *parent, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const Error &e) {
        ErrorBox(parent, e.message());
    } catch (const std::exception &e) {
        ErrorBox(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// An exception thrown while delivering any event is shown without a parent window and the event
// counts as not handled (false).
bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        ErrorBox(nullptr, e.message());
    } catch (const std::exception &e) {
        ErrorBox(nullptr, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void SetMessageHook(MessageHook h) { hook() = std::move(h); }

void InstallAuthorityMessages()
{
    // Authority refusals are shown as a plain information box with no parent.
    SetRefusalHandler([](const QString &m) { Info(nullptr, m); });
}

} // namespace qx::ui

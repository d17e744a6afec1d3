#pragma once
// Real modal dialogs driven as a person does: while the code under test
// waits in a dialog's exec(), the next dialog shown is handed to `act`,
// which presses keys or clicks on it. A dialog that `act` leaves open is
// closed by force after a while, so a test fails instead of hanging.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace qxtest {

class ModalDriver {
public:
    // `act` gets the dialog once it is visible (and active where the
    // platform has active windows).
    explicit ModalDriver(std::function<void(QWidget *dialog)> act, int forceCloseMs = 3000)
        : m_state(std::make_shared<State>())
    {
        m_state->act = std::move(act);
        auto state = m_state;
        state->poll = new QTimer;
        state->poll->setInterval(20);
        QObject::connect(state->poll, &QTimer::timeout, [state, forceCloseMs] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            state->poll->stop();
            state->seen = true;
            state->name = modal->objectName();
            modal->activateWindow();
            QPointer<QWidget> dialog(modal);
            // Laid out and active, as it is when a person first sees it.
            (void)QTest::qWaitForWindowActive(modal, 1000);
            QTest::qWait(20);
            if (!dialog)
                return;
            state->act(modal);
            QTimer::singleShot(forceCloseMs, [state, dialog] {
                if (dialog && dialog->isVisible()) {
                    state->leftOpen = true;
                    if (auto *d = qobject_cast<QDialog *>(dialog.data()))
                        d->reject();
                    else
                        dialog->close();
                }
            });
        });
        state->poll->start();
    }
    ~ModalDriver()
    {
        m_state->poll->stop();
        m_state->poll->deleteLater();
    }
    bool seen() const { return m_state->seen; }        // a dialog was shown
    bool leftOpen() const { return m_state->leftOpen; } // `act` did not close it
    QString name() const { return m_state->name; }      // its objectName

private:
    struct State {
        std::function<void(QWidget *)> act;
        QTimer *poll = nullptr;
        bool seen = false, leftOpen = false;
        QString name;
    };
    std::shared_ptr<State> m_state;
};

// The ways a person closes a dialog that do not choose anything.
inline void pressEscape(QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }
// The window's own close button: the window system closes its window.
inline void closeByTitleBar(QWidget *dialog)
{
    if (QWindow *w = dialog->windowHandle())
        w->close();
    else
        dialog->close();
}

// The ways a person answers the refusal of a save changed meanwhile:
// its two buttons, Esc and the title bar; only 刷新 reloads.
inline void addConflictAnswerRows()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("刷新") << "btnConflictRefresh" << true;
    QTest::newRow("继续修改") << "btnConflictKeep" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("title bar") << "titlebar" << false;
}

// Answers the next box as `answer` (a button's name, "esc" or
// "titlebar") says, keeping its text in `text`.
inline std::unique_ptr<ModalDriver> answerBox(const QString &answer, QString *text)
{
    return std::make_unique<ModalDriver>([answer, text](QWidget *dialog) {
        if (auto *m = qobject_cast<QMessageBox *>(dialog))
            *text = m->text();
        if (answer == QLatin1String("esc"))
            pressEscape(dialog);
        else if (answer == QLatin1String("titlebar"))
            closeByTitleBar(dialog);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
    });
}

} // namespace qxtest

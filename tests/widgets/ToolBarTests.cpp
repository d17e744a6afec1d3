// Tool bars of dialogs: every command reachable at the default size and
// through "»" once the user narrows the window.
#include "support/TestBackends.h"

#include "widgets/ToolButton.h"

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace qx::ui;

namespace {

// A dialog holding one tool bar above a stretch, with a record of which buttons fired in order.
struct BarDialog {
    QDialog dlg;
    QToolBar *bar;
    QStringList clicked;
    explicit BarDialog(int buttons)
    {
        auto *lay = new QVBoxLayout(&dlg);
        bar = new QToolBar(&dlg);
        lay->addWidget(bar);
        lay->addStretch();
        for (int i = 0; i < buttons; ++i) {
            const QString name = QStringLiteral("btn%1").arg(i);
            // Each button is named btnN and fires by appending its name. The callback captures
            // this, so a BarDialog must stay where it was built.
            ToolButton(bar, name, QStringLiteral("命令%1 &X").arg(i), QString(), [this, name] { clicked << name; });
        }
        // The dialog starts at 200 by 120; with eight buttons the bar needs more width than that.
        dlg.resize(200, 120);
    }
    // Buttons the bar could not fit are hidden, so the invisible ones are exactly those pushed
    // into overflow.
    QList<QPushButton *> hidden() const
    {
        QList<QPushButton *> out;
        for (QPushButton *b : bar->findChildren<QPushButton *>())
            if (!b->isVisible())
                out << b;
        return out;
    }
};

} // namespace

class ToolBarTests : public QObject {
    Q_OBJECT
private slots:
    void dialogOpensWideEnoughForItsBar_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::newRow("fits already") << 1;
        QTest::newRow("wider than the default") << 8;
    }
    void dialogOpensWideEnoughForItsBar()
    {
        QFETCH(int, buttons);
        BarDialog d(buttons);
        d.dlg.show();
        QCoreApplication::processEvents();
        // After showing and processing layout events, no button may be hidden and the dialog must
        // not have shrunk below its size.
        QVERIFY(d.hidden().isEmpty());
        QVERIFY(d.dlg.width() >= 200);
    }

    void overflowListsWhatNoLongerFits()
    {
        BarDialog d(8);
        d.dlg.show();
        QCoreApplication::processEvents();
        // btn6 is disabled before narrowing so that the overflow menu can be checked for carrying
        // the disabled state.
        d.bar->findChild<QPushButton *>(QStringLiteral("btn6"))->setEnabled(false);
        d.dlg.resize(260, 120);
        QCoreApplication::processEvents();
        const QList<QPushButton *> hidden = d.hidden();
        QVERIFY(!hidden.isEmpty());
        // qt_toolbar_ext_button is the object name QToolBar gives its "»" extension button.
        auto *ext = d.bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(ext && ext->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return ext->isEnabled(); }, 1000));
        // The menu runs its own loop: looked at and used from inside it.
        QStringList listed;
        bool sixEnabled = true;
        // Clicking the extension button opens the menu in its own event loop and does not return
        // until it closes. The timer inspects and triggers the menu from inside that loop, and
        // closes it if btn7 is absent so the test cannot hang.
        QTimer::singleShot(300, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                listed << a->objectName();
            if (QAction *six = menu->findChild<QAction *>(QStringLiteral("btn6")))
                sixEnabled = six->isEnabled();
            if (QAction *last = menu->findChild<QAction *>(QStringLiteral("btn7"))) {
                menu->setActiveAction(last);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        QTest::mouseClick(ext, Qt::LeftButton);
        // The triggered action is delivered asynchronously, so this waits until exactly one click
        // is recorded.
        QTRY_COMPARE(d.clicked.size(), 1);
        QStringList want;
        for (QPushButton *b : hidden)
            want << b->objectName();
        // The menu must list exactly the hidden buttons, in the same order.
        QCOMPARE(listed, want);
        QVERIFY(!sixEnabled);
        QCOMPARE(d.clicked, QStringList{QStringLiteral("btn7")});
    }
};
QXTEST_REGISTER(ToolBarTests, false);

#include "ToolBarTests.moc"

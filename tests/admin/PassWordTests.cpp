// The own-password dialog: order of the checks, their messages, and what
// is stored.
#include "AdminFixture.h"

#include "admin/PassWordFrm.h"
#include "core/Password.h"

class PassWordTests : public QObject, atest::Base {
    Q_OBJECT
    QString storedOf(const QString &code)
    {
        // Returns the stored hash text of one DicOperator row, so a test can compare it before and
        // after the dialog.
        return qx::QueryValue(QStringLiteral("select OperatorPassWord from DicOperator where OperatorCode = ?"), {code}).toString();
    }

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    void change_data()
    {
        // Rows follow the order of the checks. The confirmation is compared first, then new
        // against old, then the old password against the stored hash. An empty old password fails
        // against a set one. The accepted rows include non-ASCII text with a space and a quote,
        // and a change back to the empty password.
        QTest::addColumn<QString>("current"); // Admin's password before
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("confirmation differs") << "" << "" << "abc" << "abd" << "新设密码与验证密码不一致，请重新输入！";
        QTest::newRow("new equals old") << "abc" << "abc" << "abc" << "abc" << "新设密码与原始密码一致，请重新输入！";
        QTest::newRow("wrong old password") << "abc" << "abx" << "new1" << "new1" << "用户密码错误，请重新输入！";
        QTest::newRow("old password empty but set") << "abc" << "" << "new1" << "new1" << "用户密码错误，请重新输入！";
        QTest::newRow("from the empty password") << "" << "" << "秘密 1'" << "秘密 1'" << "";
        QTest::newRow("from a set password") << "abc" << "abc" << "xyz" << "xyz" << "";
        QTest::newRow("back to empty") << "abc" << "abc" << "" << "" << "";
    }
    void change()
    {
        QFETCH(QString, current);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        // 0001's hash is reset to the hash of this row's current password, the empty string
        // included, before the dialog opens.
        qx::Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorCode = '0001'"), {qx::HashPassword(current)});
        const QString before = storedOf(QStringLiteral("0001"));

        qx::admin::TfrmPassWord dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("修改登录密码"));
        atest::setText(&dlg, "edtOldPassWord", oldText);
        atest::setText(&dlg, "edtNewPassWord", newText);
        atest::setText(&dlg, "edtConfirmPassWord", confirm);
        atest::click(&dlg, "btnOK");

        const QString after = storedOf(QStringLiteral("0001"));
        if (message.isEmpty()) {
            // Accepted: no message, QDialog::Accepted, and the new text verifies. A non-empty new
            // password is stored as an argon2id hash that does not contain the plain text.
            QVERIFY(msgs->texts.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(qx::CheckPassword(newText, after));
            if (!newText.isEmpty())
                QVERIFY(after.startsWith(QLatin1String("$argon2id$")));
            QVERIFY(!after.contains(newText) || newText.isEmpty());
        } else {
            // Refused: one message titled 提示 and an unchanged hash. The new and confirm boxes are
            // cleared while the old password box keeps its text.
            QCOMPARE(msgs->texts, QStringList{message});
            QCOMPARE(msgs->titles, QStringList{QStringLiteral("提示")});
            QCOMPARE(after, before);
            QVERIFY(dlg.findChild<QLineEdit *>(QStringLiteral("edtNewPassWord"))->text().isEmpty());
            QVERIFY(dlg.findChild<QLineEdit *>(QStringLiteral("edtConfirmPassWord"))->text().isEmpty());
            QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("edtOldPassWord"))->text(), oldText);
        }
    }

    // Another operator of the same name changes with Admin only when the old
    // password opens his row too; a disabled namesake never changes.
    void namesakes_data()
    {
        QTest::addColumn<QString>("otherPassword");
        QTest::addColumn<bool>("otherEnabled");
        QTest::addColumn<bool>("otherChanges");
        QTest::newRow("same password") << "abc" << true << true;
        QTest::newRow("other password") << "zzz" << true << false;
        QTest::newRow("disabled namesake") << "abc" << false << false;
    }
    void namesakes()
    {
        QFETCH(QString, otherPassword);
        QFETCH(bool, otherEnabled);
        QFETCH(bool, otherChanges);
        qx::Query(QStringLiteral("update DicOperator set OperatorPassWord = ? where OperatorCode = '0001'"), {qx::HashPassword(QStringLiteral("abc"))});
        // 0002 carries the same name, Admin, as the logged-in operator, with its own password and
        // enabled flag set by the row.
        atest::addOperator(QStringLiteral("0002"), QStringLiteral("Admin"), QStringLiteral("操作员"), QString(),
                           qx::HashPassword(otherPassword), otherEnabled);
        qx::admin::TfrmPassWord dlg;
        atest::setText(&dlg, "edtOldPassWord", QStringLiteral("abc"));
        atest::setText(&dlg, "edtNewPassWord", QStringLiteral("new"));
        atest::setText(&dlg, "edtConfirmPassWord", QStringLiteral("new"));
        atest::click(&dlg, "btnOK");
        QVERIFY(msgs->texts.isEmpty());
        QVERIFY(qx::CheckPassword(QStringLiteral("new"), storedOf(QStringLiteral("0001"))));
        QCOMPARE(qx::CheckPassword(QStringLiteral("new"), storedOf(QStringLiteral("0002"))), otherChanges);
        // The namesake's old password still works exactly when its row did not change.
        QCOMPARE(qx::CheckPassword(otherPassword, storedOf(QStringLiteral("0002"))), !otherChanges);
    }

    void enterWalksThroughTheFields()
    {
        qx::admin::TfrmPassWord dlg;
        auto *oldBox = dlg.findChild<QLineEdit *>(QStringLiteral("edtOldPassWord"));
        auto *newBox = dlg.findChild<QLineEdit *>(QStringLiteral("edtNewPassWord"));
        auto *confirm = dlg.findChild<QLineEdit *>(QStringLiteral("edtConfirmPassWord"));
        oldBox->setText(QStringLiteral("x"));
        // Enter in the old and new boxes only moves on without pressing OK, so no message appears.
        // Enter in the confirm box presses OK, and the mismatched "a" and "b" give the
        // confirmation message.
        emit oldBox->returnPressed();
        emit newBox->returnPressed();
        QVERIFY(msgs->texts.isEmpty()); // nothing pressed OK yet
        newBox->setText(QStringLiteral("a"));
        confirm->setText(QStringLiteral("b"));
        emit confirm->returnPressed();
        QCOMPARE(msgs->last(), QStringLiteral("新设密码与验证密码不一致，请重新输入！"));
    }
};
QXTEST_REGISTER(PassWordTests, true);
#include "PassWordTests.moc"

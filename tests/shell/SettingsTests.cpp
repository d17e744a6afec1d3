// 单据设置 and 程序设置: numbering rules edited in place (a refused change
// said, nothing written), the goods-pick mode switch, the program's title,
// pictures, and the maintenance commands.
#include "support/Mouse.h"
#include "support/TestBackends.h"

#include "core/DataFolder.h"
#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "shell/SettingsFrm.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHooks.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qx;
using namespace qx::shell;

namespace {
// Returns the first value of a scalar query as an int. The params fill the ? placeholders in
// order, as the ButtonStyle check in pickMode does with {style}.
int count(const QString &sql, const QVariantList &params = {}) { return QueryValue(sql, params).toInt(); }
} // namespace

// Each test function gets a fresh scratch database. It also gets a message hook that keeps every
// message text and answers each question with m_answer, so no box is ever shown.
class SettingsTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    // Texts of the messages shown through the hook, in the order they came; init empties it before
    // each test.
    QStringList m_said;
    // The hook returns this for every message. syncDelivered sets it to false so that its
    // questions are answered as Cancel.
    bool m_answer = true;

    // Looks a push button up by object name and clicks it. If it is missing, QVERIFY2 fails the
    // test but returns only from this helper, so the calling test goes on to its next line.
    void click(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        b->click();
    }

private slots:
    // Runs before each test function. The previous scratch database is replaced, and the hook is
    // installed again with the answer reset to true, so a Cancel from one test never carries into
    // the next.
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        DataFolder::ensure();
        m_said.clear();
        m_answer = true;
        ui::SetMessageHook([this](const ui::MessageRecord &r) {
            m_said << r.text;
            return m_answer;
        });
    }
    // The hook captures this, so it is cleared after every test together with the file chooser.
    // Only then is the scratch database dropped.
    void cleanup()
    {
        ui::SetMessageHook({});
        ui::SetFileChooser(nullptr);
        m_db.reset();
    }

    // Rules are edited in the grid and saved; a change the database refuses
    // is said, and the stored rules are shown again.
    void numberingRules()
    {
        TfrmBillSet w;
        DataSet *d = w.rules();
        // The seeded rules are expected to hold more than five rows, and the grid starts read-only
        // until btnEdit is pressed.
        QVERIFY(d->rowCount() > 5);
        QVERIFY(!w.grid()->isEditable());
        // locate() makes the row with BillID 2 current. Every edit() and setField() that follows
        // acts on that row.
        QVERIFY(d->locate({{QStringLiteral("BillID"), 2}}));
        click(&w, "btnEdit");
        QVERIFY(w.grid()->isEditable());
        // btnEdit only unlocks the grid. The current row is put into its edit state here, before
        // the field is set.
        d->edit();
        d->setField(QStringLiteral("BillPrefix1"), QStringLiteral("QT"));
        click(&w, "btnSave");
        QVERIFY(!w.grid()->isEditable());
        // The database itself is read back, not the data set, so this proves the save reached
        // DicBill.
        QCOMPARE(QueryValue(QStringLiteral("select BillPrefix1 from DicBill where BillID = 2")).toString(), QStringLiteral("QT"));

        // A rule the database will not take.
        if (qxtest::isPostgres()) {
            Query(QStringLiteral("create function qx_refuse_bill() returns trigger as $$ begin if new.BillPrefix1 = 'BAD' then "
                                 "raise exception 'refused by test'; end if; return new; end $$ language plpgsql"));
            Query(QStringLiteral("create trigger qx_refuse_bill before update on DicBill for each row execute function qx_refuse_bill()"));
        } else {
            Query(QStringLiteral("create trigger qx_refuse_bill before update on DicBill when new.BillPrefix1 = 'BAD' "
                                 "begin select raise(abort, 'refused by test'); end"));
        }
        click(&w, "btnEdit");
        d->edit();
        d->setField(QStringLiteral("BillPrefix1"), QStringLiteral("BAD"));
        click(&w, "btnSave");
        // value(0) gives an empty string when nothing was said, so a missing message fails the
        // contains check instead of reading past the list.
        QVERIFY(m_said.value(0).contains(QStringLiteral("refused by test")));
        // After the refusal the grid is read-only again, just as after a good save.
        QVERIFY(!w.grid()->isEditable());
        QCOMPARE(QueryValue(QStringLiteral("select BillPrefix1 from DicBill where BillID = 2")).toString(), QStringLiteral("QT"));
        // The data set has been loaded again from the database. Its row for BillID 2 shows the
        // stored QT and not the refused BAD.
        QVERIFY(d->locate({{QStringLiteral("BillID"), 2}}));
        QCOMPARE(d->field(QStringLiteral("BillPrefix1")).toString(), QStringLiteral("QT"));
    }

    // Two rows, one per mode. Each gives the ButtonStyle that every picker column must carry
    // afterwards, the exact message, and the caption btnPickMode must show.
    void pickMode_data()
    {
        QTest::addColumn<bool>("dropDown");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("caption");
        QTest::newRow("drop-down") << true << 18 << "已经转换为“下拉”选货模式" << "当前为“下拉”选货模式";
        QTest::newRow("window") << false << 23 << "已经转换为“弹窗”选货模式" << "当前为“弹窗”选货模式";
    }
    // Every goods-picker column (styles above 10) changes; no other.
    void pickMode()
    {
        QFETCH(bool, dropDown);
        QFETCH(int, style);
        QFETCH(QString, said);
        QFETCH(QString, caption);
        // Both counts are taken before the form is built, so they describe the stored grids as
        // they were.
        const int pickers = count(QStringLiteral("select count(*) from DicGrids where ButtonStyle > 10"));
        const int others = count(QStringLiteral("select count(*) from DicGrids where ButtonStyle between 1 and 10"));
        // With no picker rows, the later equality would hold trivially at zero and prove nothing.
        QVERIFY(pickers > 0);
        TfrmBillSet w;
        w.setPickMode(dropDown);
        QCOMPARE(m_said.value(0), said);
        // Both 18 and 23 lie above 10. The rows with the new style must equal the earlier picker
        // count, so every picker column took the style, and none of the styles 1 to 10 moved
        // (checked next).
        QCOMPARE(count(QStringLiteral("select count(*) from DicGrids where ButtonStyle = ?"), {style}), pickers);
        QCOMPARE(count(QStringLiteral("select count(*) from DicGrids where ButtonStyle between 1 and 10")), others);
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("btnPickMode"))->text(), caption);
    }

    // 确定 writes the program's record and gives the title; a data version
    // that is no number is refused before anything is written.
    void programTitle()
    {
        TfrmAppSet w;
        QString title;
        // Keeps the last title the form emits so it can be compared with the stored record after
        // the save.
        connect(&w, &TfrmAppSet::titleChanged, this, [&](const QString &t) { title = t; });
        w.findChild<QLineEdit *>(QStringLiteral("edtSoftName"))->setText(QStringLiteral("启明报价"));
        // pickWithMouse drives the suffix box with real mouse events, so the window is activated
        // first.
        QVERIFY(qxtest::activate(&w));
        QVERIFY(qxtest::pickWithMouse(w.findChild<QComboBox *>(QStringLiteral("cbbSoftSuffix")), QStringLiteral("网络版")));
        w.findChild<QLineEdit *>(QStringLiteral("edtVersion"))->setText(QStringLiteral("2.1"));
        w.findChild<QLineEdit *>(QStringLiteral("edtEmitDate"))->setText(QStringLiteral("20261213"));
        w.findChild<QLineEdit *>(QStringLiteral("edtDBVersion"))->setText(QStringLiteral("abc"));
        // save() returns false for the non-numeric data version "abc". It also says why, and
        // stores no field, not even the new software name.
        QVERIFY(!w.save());
        QCOMPARE(m_said.value(0), QStringLiteral("数据版本必须是数字。"));
        QVERIFY(apps::read().SoftName != QStringLiteral("启明报价"));
        w.findChild<QLineEdit *>(QStringLiteral("edtDBVersion"))->setText(QStringLiteral("3"));
        QVERIFY(w.save());
        // The title is built as name, the suffix in brackets, " v" and the version, then the emit
        // date in brackets.
        QCOMPARE(title, QStringLiteral("启明报价(网络版) v2.1(20261213)"));
        QCOMPARE(apps::read().appTitle(), title);
        // The data version is stored as a number, so the typed "3" reads back as 3.0.
        QCOMPARE(apps::read().DBVersion, 3.0);
    }

    // A picture chosen for a page goes into the list database.
    void picture()
    {
        // The temporary folder and the PNG in it go away when the test ends.
        QTemporaryDir dir;
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString file = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(img.save(file));
        // The file chooser returns the prepared PNG without a dialog, whatever parent and caption
        // it is given.
        ui::SetFileChooser([&](QWidget *, const QString &) { return file; });
        TfrmAppSet w;
        w.loadPicture(QStringLiteral("ImgsLogo"));
        // Reading the ImgsLogo picture back at 40x20 shows that the chosen file's image was stored
        // in the list database.
        QCOMPARE(LoadAppImage(QStringLiteral("ImgsLogo"), QString()).size(), QSize(40, 20));
    }

    // The delivered settings and authorities replace the set's own after
    // the question; Cancel changes nothing.
    void syncDelivered_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("cancel") << false;
    }
    void syncDelivered()
    {
        QFETCH(bool, answer);
        // These counts are taken before one row is deleted from each table, so they are what a
        // full sync must give back.
        const int configs = count(QStringLiteral("select count(*) from SysConfig"));
        const int rights = count(QStringLiteral("select count(*) from DicAuthority"));
        // Removes only the row with the smallest ConfigID, so exactly one delivered setting is
        // missing.
        Query(QStringLiteral("delete from SysConfig where ConfigID in (select min(ConfigID) from SysConfig)"));
        Query(QStringLiteral("delete from DicAuthority where AuthorityCode = 'S01M05B'"));
        // DicAuthoritys is counted after the deletions; neither sync may change it.
        const int grants = count(QStringLiteral("select count(*) from DicAuthoritys"));
        // The same answer goes to the questions of both syncConfig and syncAuthority.
        m_answer = answer;
        TfrmAppSet w;
        w.syncConfig();
        w.syncAuthority();
        // Yes brings both tables back to their first counts. Cancel leaves each one row short.
        QCOMPARE(count(QStringLiteral("select count(*) from SysConfig")), answer ? configs : configs - 1);
        QCOMPARE(count(QStringLiteral("select count(*) from DicAuthority")), answer ? rights : rights - 1);
        QCOMPARE(count(QStringLiteral("select count(*) from DicAuthoritys")), grants); // grants untouched
        // syncAuthority runs second, so after Yes its message is the last one recorded.
        if (answer)
            QCOMPARE(m_said.last(), QStringLiteral("恭喜您，权限同步完成！"));
    }

    // Old clients equal in name, legal person, phone and fax: the first
    // code stays. Other kinds, other codes and a different fax stay too.
    void duplicateClients()
    {
        // Every row has the same name, legal person and phone. Only the code, the kind
        // (ClientFlag) and the fax differ between calls.
        auto add = [](const char *code, const char *flag, const char *fax) {
            InsertRow(QStringLiteral("TClient"), {{"ClientCode", code}, {"ClientName", "华东机电"}, {"ClientFlag", flag}, {"ClientLegal", "王"},
                                                   {"ClientTel", "021-1"}, {"ClientFax", fax}});
        };
        // LS-OLD-1 to LS-OLD-3 are equal in every compared field, so only LS-OLD-1 may stay.
        // LS-OLD-4 differs in fax, LS-OLD-5 in kind, and C-9 is a code outside the LS-OLD rows.
        add("LS-OLD-1", "客户", "021-2");
        add("LS-OLD-2", "客户", "021-2");
        add("LS-OLD-3", "客户", "021-2");
        add("LS-OLD-4", "客户", "021-9");
        add("LS-OLD-5", "供应商", "021-2");
        add("C-9", "客户", "021-2");
        TfrmAppSet w;
        w.repairDuplicateClients();
        QCOMPARE(m_said.last(), QStringLiteral("完成！"));
        QSqlQuery q = Query(QStringLiteral("select ClientCode from TClient where ClientName = '华东机电' order by ClientCode"));
        QStringList left;
        while (q.next())
            left << q.value(0).toString();
        // Ordered by ClientCode, C-9 sorts before the LS-OLD codes. LS-OLD-2 and LS-OLD-3 are the
        // ones removed.
        QCOMPARE(left, (QStringList{"C-9", "LS-OLD-1", "LS-OLD-4", "LS-OLD-5"}));
    }

    // Pictures to look at: QUOVIX_RENDER_DIR=dir.
    void renderForReview()
    {
        // Only runs when the environment variable names a folder, and never on PostgreSQL;
        // otherwise the test is skipped.
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty() || qxtest::isPostgres())
            QSKIP("QUOVIX_RENDER_DIR not set");
        TfrmBillSet bills;
        bills.show();
        // Fifty milliseconds of event loop let the shown window lay out and paint before grab()
        // copies it.
        QTest::qWait(50);
        QVERIFY(bills.grab().save(dir + QStringLiteral("/billset.png")));
        TfrmAppSet app;
        app.show();
        QTest::qWait(50);
        QVERIFY(app.grab().save(dir + QStringLiteral("/appset.png")));
    }
};

// Registers the class with the runner that main drives through qxtest::runRegistered.
QXTEST_REGISTER(SettingsTests, true);

#include "SettingsTests.moc"

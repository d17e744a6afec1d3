// Furniture every window can describe instead of building: the side group bar,
// the record count line and the tip line, alone and inside a record window.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Error.h"
#include "core/Session.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordCount.h"
#include "widgets/RecordWindow.h"
#include "widgets/SideGroupBar.h"
#include "widgets/TipTicker.h"

#include <QLabel>
#include <QToolButton>

using namespace qx;
using namespace qx::ui;

namespace {

// The single authority code used both for grants and for the guarded entries in these tests.
const QString kCode = QStringLiteral("S02M01A02");

// What the installed openers were asked to open.
struct Opened {
    QStringList calls;
    // Both dictionary editors are installed for the object's lifetime and removed again in the
    // destructor. Pick lists record "list|title", categories record "类别|group".
    Opened()
    {
        SetDictionaryEditors([this](QWidget *, const QString &list, const QString &title) { calls << list + QLatin1Char('|') + title; },
                             [this](QWidget *, const QString &group) { calls << QStringLiteral("类别|") + group; });
    }
    ~Opened() { SetDictionaryEditors(nullptr, nullptr); }
};

} // namespace

class WindowFurnitureTests : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::ScratchDb> m_db;
    QList<MessageRecord> m_messages;

    static void grant(const QString &code)
    {
        Query(QStringLiteral("insert into DicAuthoritys (UserCode, AuthorityCode, AuthorityName, Authoritied) values ('0500', ?, '资料', 2)"),
              {code});
    }
    // The total number of log rows. Tests compare the counts taken before and after an action.
    static int logged() { return QueryValue(QStringLiteral("select count(*) from SysLog")).toInt(); }

private slots:
    void init()
    {
        m_db = std::make_unique<qxtest::ScratchDb>();
        m_messages.clear();
        SetMessageHook([this](const MessageRecord &m) {
            m_messages << m;
            return true;
        });
        InstallAuthorityMessages();
        session().CurrentOperatorCode = QStringLiteral("0500");
        session().CurrentOperatorName = QStringLiteral("资料员");
        session().CurrentRoleCode = QStringLiteral("R0500");
    }
    void cleanup()
    {
        // Removing the hook stops later messages from reaching this object's list.
        SetMessageHook(nullptr);
        m_db.reset();
    }

    // kind: what the entry does; check: how its authority stands.
    void sideEntryClicked_data()
    {
        // Worked example: "refused" has no grant, so the pick list is never opened and the refusal
        // text is the only message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("opened"); // what ran; empty: nothing
        QTest::addColumn<QString>("message");
        QTest::newRow("granted action") << "action" << "granted" << "action" << "";
        QTest::newRow("granted pick list") << "pickList" << "granted" << "商品单位|商品资料管理 - [商品单位]" << "";
        QTest::newRow("granted category") << "category" << "granted" << "类别|商品" << "";
        QTest::newRow("unguarded") << "action" << "none" << "action" << "";
        QTest::newRow("refused") << "pickList" << "refused" << "" << "您没有该操作权限，请联系管理员！";
        QTest::newRow("check fails") << "action" << "broken" << "" << "错误";
        QTest::newRow("disabled") << "action" << "disabled" << "" << "";
        // An action that throws must end in a single 错误 message, not an exception escaping the
        // click.
        QTest::newRow("action fails") << "throws" << "granted" << "" << "错误";
        // With no editors installed, a pick-list entry has nothing to open, and the click must
        // report an error.
        QTest::newRow("no opener installed") << "bare" << "granted" << "" << "错误";
    }
    void sideEntryClicked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, check);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        // The openers are created for every kind except "bare", which is left without any.
        std::optional<Opened> openers;
        if (kind != QLatin1String("bare"))
            openers.emplace();
        QStringList ran;
        SideEntry e;
        e.name = QStringLiteral("nviEntry");
        e.caption = QStringLiteral("商品单位");
        // The "none" case leaves the authority empty, so the entry runs without any check.
        e.authority = check == QLatin1String("none") ? QString() : kCode;
        // Any kind not named here, including "bare", becomes a pick-list entry.
        if (kind == QLatin1String("action"))
            e.action = [&ran](QWidget *) { ran << QStringLiteral("action"); };
        else if (kind == QLatin1String("throws"))
            e.action = [](QWidget *) { throw Error(QStringLiteral("打不开")); };
        else if (kind == QLatin1String("category"))
            e.category = QStringLiteral("商品");
        else
            e.pickList = QStringLiteral("商品单位");
        e.title = QStringLiteral("商品资料管理 - [商品单位]");
        e.enabled = check != QLatin1String("disabled");
        // Every case except "refused" is granted, including the ones that are disabled, unguarded
        // or broken.
        if (check != QLatin1String("refused"))
            grant(kCode);
        SideGroupBar bar({e}, QStringLiteral("基础资料"));
        bar.show();
        QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("lblGroupBar"))->text(), QStringLiteral("基础资料"));
        auto *b = bar.findChild<QToolButton *>(QStringLiteral("nviEntry"));
        QVERIFY(b);
        QCOMPARE(b->text(), QStringLiteral("商品单位"));
        QCOMPARE(b->isEnabled(), e.enabled);
        // The table is renamed only after the bar is built and shown, so the failure hits the
        // check made on click.
        if (check == QLatin1String("broken"))
            Query(QStringLiteral("alter table DicAuthoritys rename to DicAuthoritysGone"));
        const int before = logged();

        // A disabled button ignores the click, and running the entry by name must refuse too.
        b->click();
        if (!e.enabled)
            QVERIFY(!bar.run(e.name)); // nor by its name

        // Actions and opener calls are joined into one comma-separated string so that each row's
        // expected value can be compared directly.
        if (openers)
            ran << openers->calls;
        QCOMPARE(ran.join(QLatin1Char(',')), opened);
        if (message.isEmpty()) {
            QVERIFY(m_messages.isEmpty());
        } else {
            QCOMPARE(m_messages.size(), 1);
            // For error rows the title is compared, for the rest the text.
            QCOMPARE(message == QStringLiteral("错误") ? m_messages.first().title : m_messages.first().text, message);
        }
        if (check == QLatin1String("broken"))
            Query(QStringLiteral("alter table DicAuthoritysGone rename to DicAuthoritys"));
        // Only a granted click is logged, even when what it opens fails.
        const bool granted = check == QLatin1String("granted");
        // Only the "granted" rows log one row, including "throws" and "bare", whose action then
        // fails. An unguarded click runs but logs nothing.
        QCOMPARE(logged() - before, granted ? 1 : 0);
    }

    void entriesLaidOutAndSwitched()
    {
        Opened openers;
        QList<SideEntry> entries;
        for (int i = 0; i < 5; ++i)
            entries << SideEntry{QStringLiteral("nvi%1").arg(i), QStringLiteral("清单%1").arg(i), QString(), QString(),
                                 QStringLiteral("清单%1").arg(i), QStringLiteral("标题%1").arg(i)};
        // The last argument sets two entries per row, which the position checks below confirm.
        SideGroupBar bar(entries, QStringLiteral("报价资料"), 2);
        bar.show();
        QCOMPARE(bar.titleLabel()->text(), QStringLiteral("报价资料"));
        bar.setTitle(QStringLiteral("合同资料"));
        QCOMPARE(bar.titleLabel()->text(), QStringLiteral("合同资料"));
        // Two to a row, in the order given.
        QCOMPARE(bar.button(QStringLiteral("nvi1"))->y(), bar.button(QStringLiteral("nvi0"))->y());
        QVERIFY(bar.button(QStringLiteral("nvi2"))->y() > bar.button(QStringLiteral("nvi0"))->y());
        QVERIFY(bar.button(QStringLiteral("nvi1"))->x() > bar.button(QStringLiteral("nvi0"))->x());
        bar.setEntryEnabled(QStringLiteral("nvi3"), false);
        QVERIFY(!bar.button(QStringLiteral("nvi3"))->isEnabled());
        // run refuses a disabled entry and an unknown name and returns true once the entry is
        // enabled again. Only that last run reaches the opener.
        QVERIFY(!bar.run(QStringLiteral("nvi3")));
        QVERIFY(!bar.run(QStringLiteral("nviMissing")));
        bar.setEntryEnabled(QStringLiteral("nvi3"), true);
        QVERIFY(bar.run(QStringLiteral("nvi3")));
        QCOMPARE(openers.calls, QStringList{QStringLiteral("清单3|标题3")});
    }

    void recordCountFollowsDataSet()
    {
        for (int i = 0; i < 5; ++i)
            Query(QStringLiteral("insert into DicOther (OtherType, OtherName) values ('计数', ?)"), {QStringLiteral("名%1").arg(i)});
        DataSet data;
        data.setUpdateTable(QStringLiteral("DicOther"));
        data.setQuery(QStringLiteral("select * from DicOther where OtherType = '计数' order by OtherID"));
        // With five matching rows and batches of three, opening loads three and fetching more
        // loads the other two, which the steps below rely on.
        data.setBatchSize(3);
        RecordCountLabel label(&data);
        QCOMPARE(label.objectName(), QStringLiteral("lblRecNo"));
        struct Step {
            const char *what;
            std::function<void()> run;
            int shown;
        };
        // Each step changes the set and states the count the label must then show. The filter
        // "名1%" matches only 名1, clearing the filter also drops the row filter, and refresh
        // returns to the first batch of three.
        const QList<Step> steps = {
            {"closed", [] {}, 0},
            {"first batch", [&] { data.open(); }, 3},
            {"next batch", [&] { data.fetchMore(); }, 5},
            {"append", [&] { data.append(); data.setField(QStringLiteral("OtherName"), QStringLiteral("新")); }, 6},
            {"cancel the new row", [&] { data.cancel(); }, 5},
            {"append and save", [&] {
                 data.append();
                 data.setField(QStringLiteral("OtherType"), QStringLiteral("计数"));
                 data.setField(QStringLiteral("OtherName"), QStringLiteral("新"));
                 data.post();
                 data.applyUpdates();
             }, 6},
            {"delete", [&] { data.first(); data.deleteRow(); data.applyUpdates(); }, 5},
            {"filter", [&] { data.setFilter(QStringLiteral("OtherName"), QStringLiteral("名1%")); }, 1},
            {"row filter", [&] { data.setRowFilter([](const DataSet &, int) { return false; }); }, 0},
            {"filter cleared", [&] { data.clearFilter(); }, 5},
            {"refresh", [&] { data.refresh(); }, 3},
            {"close", [&] { data.close(); }, 0},
        };
        for (const Step &s : steps) {
            s.run();
            // The expected text comes from RecordCountText, so the wording is checked only once,
            // on the line after the loop.
            QVERIFY2(label.text() == RecordCountText(s.shown), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(s.what), label.text())));
        }
        QCOMPARE(RecordCountText(5), QStringLiteral("记录总数：5 条"));
        // Another set: the old one is no longer followed.
        DataSet other;
        // After switching sets, opening the old set must not change the label. Passing nullptr
        // empties it.
        label.setDataSet(&other);
        data.open();
        QCOMPARE(label.text(), RecordCountText(0));
        label.setDataSet(nullptr);
        QVERIFY(label.text().isEmpty());
    }

    void tickerRotatesTipsOfItsType()
    {
        Query(QStringLiteral("insert into DicTips (TipsType, TipsMsg) values ('窗口', '一'), ('窗口', '二')"));
        QLabel label;
        label.setText(QStringLiteral("旧"));
        // A type with no tips must still clear whatever text the label held before.
        TipTicker empty(&label, QStringLiteral("没有"));
        empty.start();
        QVERIFY(label.text().isEmpty()); // no stale text
        TipTicker t(&label, QStringLiteral("窗口"));
        t.start();
        QCOMPARE(t.tips().size(), 2);
        const QString first = label.text();
        QVERIFY(t.tips().contains(first));
        // With two tips, next shows the other one, and a second next comes back to the first.
        t.next();
        QVERIFY(label.text() != first);
        t.next();
        QCOMPARE(label.text(), first);
    }

    // A register window gets the bar and the tip line by describing them.
    void recordWindowShowsDescribedFurniture_data()
    {
        QTest::addColumn<bool>("described");
        QTest::newRow("described") << true;
        QTest::newRow("not described") << false;
    }
    void recordWindowShowsDescribedFurniture()
    {
        QFETCH(bool, described);
        Opened openers;
        Query(QStringLiteral("insert into DicTips (TipsType, TipsMsg) values ('寄送', '单号必填')"));
        grant(kCode);
        RecordSpec s;
        s.objectName = QStringLiteral("TfrmSend");
        s.caption = QStringLiteral("货物寄送");
        s.table = QStringLiteral("TSend");
        s.listSql = QStringLiteral("select * from TSend order by SendID");
        if (described) {
            // The second entry's trailing false makes it start disabled, which the test asserts
            // after showing the window.
            s.side = {{QStringLiteral("nviSendComp"), QStringLiteral("寄送单位"), kCode, QString(), QStringLiteral("寄送单位"),
                       QStringLiteral("货物寄送 - [寄送单位]")},
                      {QStringLiteral("nviLater"), QStringLiteral("快递公司"), QString(), QString(), QString(), QString(), {}, false}};
            s.sideTitle = QStringLiteral("寄送资料");
            s.tipsType = QStringLiteral("寄送");
        }
        RecordWindow w(s);
        w.show();
        // The side bar, the ticker and their labels exist only when they are described. The
        // window's own button and grid are there in both cases.
        QCOMPARE(w.sideBar() != nullptr, described);
        QCOMPARE(w.ticker() != nullptr, described);
        auto *title = w.findChild<QLabel *>(QStringLiteral("lblGroupBar"));
        auto *tips = w.findChild<QLabel *>(QStringLiteral("lblTips"));
        QCOMPARE(title != nullptr, described);
        QCOMPARE(tips != nullptr, described);
        // The window's own widgets are there either way.
        QVERIFY(w.button(QStringLiteral("btnNew")));
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("dbgrdhTSend")));
        if (!described)
            return;
        QCOMPARE(title->text(), QStringLiteral("寄送资料"));
        QCOMPARE(tips->text(), QStringLiteral("单号必填"));
        QVERIFY(!w.findChild<QToolButton *>(QStringLiteral("nviLater"))->isEnabled());
        // The granted entry opens its pick list through the installed opener, with no message.
        w.findChild<QToolButton *>(QStringLiteral("nviSendComp"))->click();
        QCOMPARE(openers.calls, QStringList{QStringLiteral("寄送单位|货物寄送 - [寄送单位]")});
        QVERIFY(m_messages.isEmpty());
    }
};
QXTEST_REGISTER(WindowFurnitureTests, true);

#include "WindowFurnitureTests.moc"

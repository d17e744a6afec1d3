// The report configuration window driven offscreen through its buttons and
// keys, found by object name, and the print menus it gives the record
// windows; on SQLite and PostgreSQL.
#include "support/TestBackends.h"

#include "core/DataSet.h"
#include "core/Database.h"
#include "core/Session.h"
#include "reports/PrintMenu.h"
#include "reports/ReportDataset.h"
#include "reports/ReportTemplate.h"
#include "reports/ui/Fr3MngFrm.h"
#include "reports/ui/PrintMenuUi.h"
#include "reports/ui/RPDesignerFrm.h"
#include "reports/ui/Register.h"
#include "reports/ui/ReportPreview.h"
#include "shell/ModuleRegistry.h"
#include "widgets/DataGrid.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordWindow.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qx;
using qxtest::ScratchDb;

namespace {

// Number of the print menu the tests create. fillMenu, stored(), open() and the locate calls all
// use it, and it is the one menu added to the delivered ones.
constexpr int kMenu = 90;
// Every push button buttonsFollowTheMode inspects. Its expected lists name the subset that must be
// enabled, and both lists are sorted before comparing.
const QStringList kButtons{"btnNew", "btnEdit", "btnDel", "btnTest", "btnClose", "btnReload", "btnSave", "btnDesign", "btnUp", "btnDown"};

// Builds a minimal A4 template whose single title band text is the given text, a space, and the
// FloatToCnMoney(1234.56) expression. The same text also names the report. The result is UTF-8
// bytes, the form stored in mniFr3file and written to import files, so a rendered entry reads its
// caption followed by the money text.
QByteArray templateXml(const QString &text)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"%1\">\n"
                          "<page paper=\"A4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
                          "<band type=\"reportTitle\" name=\"T\" height=\"10\"><text name=\"C\" width=\"120\" height=\"8\">%1 [FloatToCnMoney(1234.56)]</text></band>\n"
                          "</report>\n")
        .arg(text)
        .toUtf8();
}

// Chinese arrives through the input method, not as key presses.
void typeText(QWidget *w, const QString &text)
{
    // A commit-only input method event inserts the whole string at once and replaces any
    // selection, which typeCaption relies on after selectAll.
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Only visible previews count. A closed preview stays top-level until cleanup deletes it, so the
// isVisible check is what lets a test close one and count again from zero.
QList<TfrmReportPreview *> previews()
{
    QList<TfrmReportPreview *> l;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmReportPreview *>(w); p && p->isVisible())
            l << p;
    return l;
}

} // namespace

// Each test starts from a fresh ScratchDb made in init. fillMenu writes menu kMenu and open builds
// the window on it. Helpers read results both from DicPrints (stored) and from the window's entry
// dataset (listed), so a test can compare what is written with what is shown. Messages that would
// be dialogs are captured instead in m_messages.
class Fr3MngTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDb> m_db;
    // Window under test. Each open() replaces it, and cleanup resets it before the database is
    // dropped.
    std::unique_ptr<TfrmFr3Mng> m_w;
    // Every message box and report message, recorded as title, a bar, then text by the hooks set
    // in init.
    QStringList m_messages;
    // Folder for template files to import. file() writes them under its sub folder.
    QTemporaryDir m_files;

    // Print menu 90 with entries "甲", "乙", "丙" under the numbers given.
    void fillMenu(const QList<int> &ids = {1, 2, 3}, int secretId = -1)
    {
        // The menu row goes first, then one DicPrints row per number in ids. Captions and hot keys
        // are taken by position, so ids holds up to three numbers, and 乙 gets an empty hot key.
        // Each entry stores caption plus .qxr as file name and templateXml(caption) as content.
        // mniSecret is true only where the number equals secretId, so -1 marks none.
        Query(QStringLiteral("insert into DicPrint (PrintID, PmName, PmShow, HotKey) values (?, '测试菜单', 1, 0)"), {kMenu});
        const QStringList captions{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        const QStringList keys{QStringLiteral("A"), QString(), QStringLiteral("7")};
        for (int i = 0; i < ids.size(); ++i)
            Query(QStringLiteral("insert into DicPrints (PrintID, mniID, mniCaption, mniHotKey, mniFr3Name, mniFr3file, mniSecret) values (?,?,?,?,?,?,?)"),
                  {kMenu, ids.at(i), captions.at(i), keys.at(i), QString(captions.at(i) + QStringLiteral(".qxr")), templateXml(captions.at(i)), ids.at(i) == secretId});
    }
    TfrmFr3Mng *open()
    {
        // Each call replaces the previous window. openLists loads menus and entries, then locate
        // moves to kMenu so its entries are the ones listed and selected.
        m_w = std::make_unique<TfrmFr3Mng>();
        m_w->resize(1100, 650);
        m_w->openLists();
        m_w->menus()->locate({{QStringLiteral("PrintID"), kMenu}});
        return m_w.get();
    }
    void click(const char *name)
    {
        // Buttons are found by object name. QVERIFY2 inside this void helper only returns from the
        // helper, so a missing button fails the test without stopping the caller. Clicking a
        // disabled button does nothing, which registrationAndClosing depends on.
        QPushButton *b = m_w->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        b->click();
    }
    // Setting the grid's current index moves the entry dataset's current row as well; tests read
    // entries()->field right after to see that entry.
    void selectEntry(int row) { m_w->entryGrid()->setCurrentIndex(m_w->entryGrid()->model()->index(row, 1)); }
    QString typeCaption(const QString &text)
    {
        // The whole caption is selected first so the new text replaces it. An empty text becomes a
        // Backspace on the selection, which clears the field. The edit's text is returned so a
        // test can check what it shows.
        auto *e = m_w->findChild<QLineEdit *>(QStringLiteral("edtmniCaption"));
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            typeText(e, text);
        return e->text();
    }
    QString file(const QString &name, const QByteArray &content)
    {
        // The sub folder is created on each call, and an existing file of that name is
        // overwritten, which importStoresTheContent uses to change a file after import. An empty
        // content still leaves an empty file.
        QDir().mkpath(m_files.filePath(QStringLiteral("sub")));
        const QString path = m_files.filePath(QStringLiteral("sub/") + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    QStringList stored(const char *column = "mniCaption")
    {
        QStringList l;
        // Reads one DicPrints column for kMenu straight from the database, ordered by entry number
        // and turned to text. The column name is pasted into the SQL, so it must be a real column.
        for (QSqlQuery q = Query(QStringLiteral("select %1 from DicPrints where PrintID = ? order by mniID").arg(QLatin1String(column)), {kMenu}); q.next();)
            l << q.value(0).toString();
        return l;
    }
    QStringList listed(const char *field = "mniCaption")
    {
        QStringList l;
        // Same column from the window's entry dataset in its row order, for comparing the shown
        // list with stored().
        for (int r = 0; r < m_w->entries()->rowCount(); ++r)
            l << m_w->entries()->value(r, QLatin1String(field)).toString();
        return l;
    }
    QStringList actionNames(QMenu *menu)
    {
        QStringList l;
        // Print actions are named mni plus the entry number, so entry 4 appears as mni4.
        for (QAction *a : menu->actions())
            l << a->objectName();
        return l;
    }

private slots:
    void init()
    {
        // Every test gets its own database and operator 0001; testRunIgnoresConfidentiality
        // replaces the code with 0099. Both hooks write into m_messages, the message hook
        // answering true. Reports are registered again because cleanup resets the module registry.
        m_db = std::make_unique<ScratchDb>();
        session().CurrentOperatorCode = QStringLiteral("0001");
        session().CurrentOperatorName = QStringLiteral("Admin");
        m_messages.clear();
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            m_messages << m.title + QLatin1Char('|') + m.text;
            return true;
        });
        SetReportMessageHandler([this](const QString &title, const QString &text) { m_messages << title + QLatin1Char('|') + text; });
        reports::RegisterReports();
    }
    void cleanup()
    {
        // Preview and designer windows are top-level, so they are gathered first and deleted.
        // QPointer lets qDeleteAll skip any already destroyed with another. The window, hooks,
        // print menu provider and registry are then cleared, and the database is dropped last,
        // after everything that reads it.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmReportPreview *>(w) || qobject_cast<TfrmRPDesigner *>(w))
                windows << w;
        qDeleteAll(windows);
        m_w.reset();
        ui::SetMessageHook({});
        SetReportMessageHandler({});
        ui::SetPrintMenuProvider({});
        shell::ResetRegistry();
        m_db.reset();
    }

    void buttonsFollowTheMode_data()
    {
        // Each row is a sequence of clicks on the freshly opened window and the buttons expected
        // enabled afterwards. The browse and edit sets are the two modes. The delete row stays in
        // edit mode because deleting does not end editing.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("enabled");
        const QStringList browse{"btnNew", "btnEdit", "btnTest", "btnClose", "btnReload", "btnDesign"};
        const QStringList edit{"btnDel", "btnTest", "btnReload", "btnSave", "btnDesign", "btnUp", "btnDown"};
        QTest::newRow("opened") << QStringList{} << browse;
        QTest::newRow("新建") << QStringList{"btnNew"} << edit;
        QTest::newRow("编辑") << QStringList{"btnEdit"} << edit;
        QTest::newRow("编辑, 保存") << QStringList{"btnEdit", "btnSave"} << browse;
        QTest::newRow("编辑, 删除") << QStringList{"btnEdit", "btnDel"} << edit;
    }
    void buttonsFollowTheMode()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, enabled);
        fillMenu();
        open();
        // Each click goes through the click helper, so a disabled button in the sequence is simply
        // a no-op.
        for (const QString &c : commands)
            click(qPrintable(c));
        QStringList on;
        for (const QString &b : kButtons)
            if (m_w->button(b)->isEnabled())
                on << b;
        on.sort();
        enabled.sort();
        QCOMPARE(on, enabled);
        // btnSave is in the edit set and not the browse set, so it marks the expected mode for the
        // remaining checks.
        const bool editing = enabled.contains(QStringLiteral("btnSave"));
        QCOMPARE(m_w->isEditing(), editing);
        QCOMPARE(m_w->findChild<QLineEdit *>(QStringLiteral("edtmniCaption"))->isReadOnly(), !editing);
        QCOMPARE(m_w->findChild<ui::LookupCombo *>(QStringLiteral("edtmniHotKey"))->isReadOnly(), !editing);
        QCOMPARE(m_w->findChild<QPlainTextEdit *>(QStringLiteral("edtmniFr3Memo"))->isReadOnly(), !editing);
        // The file name field stays read-only in both modes; it changes only through import.
        QVERIFY(m_w->findChild<QLineEdit *>(QStringLiteral("edtmniFr3Name"))->isReadOnly()); // never typed
        QCOMPARE(m_w->findChild<QToolButton *>(QStringLiteral("btnImport"))->isEnabled(), editing);
        QCOMPARE(m_w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhPrintMni"))->isEditable(), editing);
        // The menu grid is disabled while editing, so the current menu cannot change under unsaved
        // entries.
        QCOMPARE(m_w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhDicPrint"))->isEnabled(), !editing);
        QVERIFY(m_messages.isEmpty());
    }

    void gridsShowTheirLayouts()
    {
        fillMenu();
        open();
        // Layout 2 lists the menus shown in this window, layout 3 the entries.
        auto *menus = m_w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhDicPrint"));
        auto *entries = m_w->findChild<ui::DataGrid *>(QStringLiteral("dbgrdhPrintMni"));
        // The menu grid shows only the number and name columns of its layout, and PmName carries
        // the layout's caption.
        QCOMPARE(menus->visibleFields(), (QStringList{"PrintID", "PmName"}));
        QCOMPARE(menus->columnCaption(QStringLiteral("PmName")), QStringLiteral("打印菜单"));
        QCOMPARE(m_w->menus()->rowCount(), 25); // the delivered 24 and this one
        QCOMPARE(entries->visibleFields(), (QStringList{"mniID", "mniCaption", "mniHotKey", "mniFr3Name", "mniSecret", "mniFr3Memo"}));
        QCOMPARE(listed(), (QStringList{"甲", "乙", "丙"}));
        // Opening selects the first entry, so the caption editor already shows 甲.
        QCOMPARE(m_w->findChild<QLineEdit *>(QStringLiteral("edtmniCaption"))->text(), QStringLiteral("甲"));
        // In edit mode the layout's columns can be changed, but not the
        // number or the file name.
        click("btnEdit");
        QVERIFY(entries->isCellEditable(0, entries->columnOf(QStringLiteral("mniSecret"))));
        QVERIFY(entries->isCellEditable(0, entries->columnOf(QStringLiteral("mniCaption"))));
        QVERIFY(!entries->isCellEditable(0, entries->columnOf(QStringLiteral("mniID"))));
        QVERIFY(!entries->isCellEditable(0, entries->columnOf(QStringLiteral("mniFr3Name"))));
        // Another menu lists its own entries and test items.
        click("btnSave");
        // Locating menu 5 makes it current and reloads both the entry list and the test menu.
        // Their sizes are compared with PrintMenuEntries(5) rather than a fixed count.
        m_w->menus()->locate({{QStringLiteral("PrintID"), 5}});
        QCOMPARE(m_w->currentPrintId(), 5);
        QCOMPARE(m_w->entries()->rowCount(), PrintMenuEntries(5).size());
        QCOMPARE(m_w->testMenu()->actions().size(), PrintMenuEntries(5).size());
    }

    void newEntryIsNumberedAfterTheLast()
    {
        fillMenu();
        open();
        click("btnNew");
        // The new entry takes the highest number plus one: entries 1, 2, 3 give 4. It gets kMenu
        // as PrintID and is appended as row 3.
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniID")).toInt(), 4);
        QCOMPARE(m_w->entries()->field(QStringLiteral("PrintID")).toInt(), kMenu);
        QCOMPARE(m_w->entries()->currentRow(), 3);
        QCOMPARE(typeCaption(QStringLiteral("丁")), QStringLiteral("丁"));
        // Hot keys: one of the list, typed in either case; D is not one.
        auto *hot = m_w->findChild<ui::LookupCombo *>(QStringLiteral("edtmniHotKey"));
        QTest::keyClicks(hot->lineEdit(), QStringLiteral("d"));
        // The rejected letter does not remain in the combo; its text stays empty.
        QCOMPARE(hot->currentText(), QString());
        QTest::keyClicks(hot->lineEdit(), QStringLiteral("b"));
        // The lowercase letter is stored upper-cased.
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniHotKey")).toString(), QStringLiteral("B"));
        typeText(m_w->findChild<QPlainTextEdit *>(QStringLiteral("edtmniFr3Memo")), QStringLiteral("备注"));
        // The import fills the file name, which save needs besides the caption.
        QVERIFY(m_w->importTemplate(file(QStringLiteral("丁.qxr"), templateXml(QStringLiteral("丁")))));
        click("btnSave");
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!m_w->isEditing());
        QCOMPARE(stored(), (QStringList{"甲", "乙", "丙", "丁"}));
        QCOMPARE(stored("mniID"), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(stored("mniHotKey").last(), QStringLiteral("B"));
        QCOMPARE(stored("mniFr3Memo").last(), QStringLiteral("备注"));
        QCOMPARE(listed().last(), QStringLiteral("丁"));
        QMenu menu;
        // BuildPrintMenu reads the entries from the database. An entry's text is its caption, a
        // space and an ampersand before its hot key, so 丁 with B shows 丁 &B. The window's test
        // menu is rebuilt with the new entry too.
        BuildPrintMenu(kMenu, &menu);
        QCOMPARE(actionNames(&menu), (QStringList{"mni1", "mni2", "mni3", "mni4"}));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("丁 &B"));
        QCOMPARE(actionNames(m_w->testMenu()), (QStringList{"mni1", "mni2", "mni3", "mni4"}));
    }

    void deletingLeavesAGap()
    {
        fillMenu();
        open();
        click("btnEdit");
        selectEntry(0);
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniCaption")).toString(), QStringLiteral("甲"));
        click("btnDel");
        // At once and without a question.
        QVERIFY(m_messages.isEmpty());
        // Numbers are not closed up: entries 2 and 3 keep their numbers.
        QCOMPARE(stored("mniID"), (QStringList{"2", "3"}));
        // Edit mode goes on, and the next entry becomes current.
        QVERIFY(m_w->isEditing());
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniCaption")).toString(), QStringLiteral("乙"));
        click("btnSave");
        QMenu menu;
        BuildPrintMenu(kMenu, &menu);
        QCOMPARE(actionNames(&menu), (QStringList{"mni2", "mni3"}));
        QCOMPARE(actionNames(m_w->testMenu()), (QStringList{"mni2", "mni3"}));
        // The next number follows the highest one, not the count.
        click("btnNew");
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniID")).toInt(), 4);
        // A new entry never written just goes.
        click("btnDel");
        // The unsaved entry 4 leaves only the dataset; the database already held just 乙 and 丙.
        QCOMPARE(listed(), (QStringList{"乙", "丙"}));
        QCOMPARE(stored(), (QStringList{"乙", "丙"}));
        QVERIFY(m_messages.isEmpty());
    }

    void saveChecksCaptionThenFile_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("messages");
        // Expected messages are the 提示 title with the window's text constants, joined as the hooks
        // record them.
        const QString noCaption = QStringLiteral("提示|") + QString::fromUtf16(kFr3EmptyCaption);
        const QString noFile = QStringLiteral("提示|") + QString::fromUtf16(kFr3EmptyFile);
        QTest::newRow("neither") << QString() << false << QStringList{noCaption};
        QTest::newRow("caption only") << QStringLiteral("丁") << false << QStringList{noFile};
        // The import keeps the file in the entry until it has a caption.
        QTest::newRow("file only") << QString() << true << QStringList{noCaption, noCaption};
        // A caption of spaces counts as empty.
        QTest::newRow("blank caption") << QStringLiteral("  ") << true << QStringList{noCaption, noCaption};
        QTest::newRow("both") << QStringLiteral("丁") << true << QStringList{};
    }
    void saveChecksCaptionThenFile()
    {
        QFETCH(QString, caption);
        QFETCH(bool, withFile);
        QFETCH(QStringList, messages);
        fillMenu();
        open();
        click("btnNew");
        if (!caption.isEmpty())
            typeCaption(caption);
        if (withFile)
            m_w->importTemplate(file(QStringLiteral("丁.qxr"), templateXml(QStringLiteral("丁"))));
        click("btnSave");
        QCOMPARE(m_messages, messages);
        const bool saved = messages.isEmpty();
        // A refused save keeps edit mode and leaves the three fillMenu rows. A successful one ends
        // editing and adds the fourth.
        QCOMPARE(m_w->isEditing(), !saved);
        QCOMPARE(stored().size(), saved ? 4 : 3);
        if (!saved) {
            // Nothing typed is lost.
            QCOMPARE(m_w->entries()->field(QStringLiteral("mniCaption")).toString(), caption);
            // An imported file name stays on the unsaved entry even though nothing was written.
            QCOMPARE(m_w->entries()->field(QStringLiteral("mniFr3Name")).toString(), withFile ? QStringLiteral("丁.qxr") : QString());
        }
    }

    void changedEntriesAreCheckedToo()
    {
        fillMenu();
        open();
        click("btnEdit");
        selectEntry(1);
        typeCaption(QString());
        selectEntry(2); // the emptied entry is left, not saved
        click("btnSave");
        // Save checks every changed entry, not just the current one, and makes the failing row 1
        // current again.
        QCOMPARE(m_messages, QStringList{QStringLiteral("提示|") + QString::fromUtf16(kFr3EmptyCaption)});
        QCOMPARE(m_w->entries()->currentRow(), 1);
        QCOMPARE(stored(), (QStringList{"甲", "乙", "丙"}));
        // The failed save kept edit mode on that entry, so its caption can be typed again at once.
        typeCaption(QStringLiteral("乙二"));
        click("btnSave");
        QCOMPARE(stored(), (QStringList{"甲", "乙二", "丙"}));
        QVERIFY(!m_w->isEditing());
        // A grid cell still being typed in counts as well.
        click("btnEdit");
        ui::DataGrid *grid = m_w->entryGrid();
        const QModelIndex cell = grid->model()->index(2, grid->columnOf(QStringLiteral("mniCaption")));
        grid->setCurrentIndex(cell);
        // Opens the grid's line editor on the cell. Its text is not yet in the dataset when save
        // is clicked.
        grid->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        QVERIFY(editor);
        editor->setText(QStringLiteral("丙二"));
        click("btnSave");
        QCOMPARE(stored(), (QStringList{"甲", "乙二", "丙二"}));
        // Still only the earlier hint; the grid save raised none.
        QCOMPARE(m_messages.size(), 1);
    }

    void movesTradeNumbersWithTheNeighbour_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("row");
        // 0 clicks btnUp and 1 clicks btnDown. Any other value is a Qt key code typed into the
        // entry grid, where F7 moves up and F8 down.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("current");
        const QList<int> plain{1, 2, 3};
        const QStringList same{"甲", "乙", "丙"};
        const QString top = QStringLiteral("提示|") + QString::fromUtf16(kFr3AtTop);
        const QString bottom = QStringLiteral("提示|") + QString::fromUtf16(kFr3AtBottom);
        // Moving the first entry up or the last down is refused with a hint and changes nothing.
        QTest::newRow("上移 first") << plain << true << 0 << 0 << top << same << QStringList{"1", "2", "3"} << "甲";
        QTest::newRow("下移 last") << plain << true << 2 << 1 << bottom << same << QStringList{"1", "2", "3"} << "丙";
        QTest::newRow("F7 first") << plain << true << 0 << int(Qt::Key_F7) << top << same << QStringList{"1", "2", "3"} << "甲";
        // Captions trade numbers with the neighbour, so the number column stays 1, 2, 3 while 乙
        // now holds 1 and 甲 2.
        QTest::newRow("上移 second") << plain << true << 1 << 0 << QString() << QStringList{"乙", "甲", "丙"} << QStringList{"1", "2", "3"} << "乙";
        QTest::newRow("F8 first") << plain << true << 0 << int(Qt::Key_F8) << QString() << QStringList{"乙", "甲", "丙"} << QStringList{"1", "2", "3"} << "甲";
        QTest::newRow("下移 second") << plain << true << 1 << 1 << QString() << QStringList{"甲", "丙", "乙"} << QStringList{"1", "2", "3"} << "乙";
        // 丙 at 7 moves above 乙 at 3: 丙 takes 3 and 乙 takes 7, so ordering by number gives 甲, 丙, 乙
        // while the numbers stay 1, 3, 7.
        QTest::newRow("上移 over a gap") << QList<int>{1, 3, 7} << true << 2 << 0 << QString() << QStringList{"甲", "丙", "乙"}
                                         << QStringList{"1", "3", "7"} << "丙";
        // In browse mode F7 does nothing and shows no hint.
        QTest::newRow("F7 in browse mode") << plain << false << 1 << int(Qt::Key_F7) << QString() << same << QStringList{"1", "2", "3"} << "乙";
    }
    void movesTradeNumbersWithTheNeighbour()
    {
        QFETCH(QList<int>, ids);
        QFETCH(bool, edit);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(QString, message);
        QFETCH(QStringList, order);
        QFETCH(QStringList, numbers);
        QFETCH(QString, current);
        fillMenu(ids);
        open();
        // The window is shown and made active so the typed F7 and F8 keys reach the grid.
        m_w->show();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        if (edit)
            click("btnEdit");
        selectEntry(row);
        if (key == 0)
            click("btnUp");
        else if (key == 1)
            click("btnDown");
        else {
            m_w->entryGrid()->setFocus();
            QTest::keyClick(m_w->entryGrid(), Qt::Key(key));
        }
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(stored(), order);
        QCOMPARE(stored("mniID"), numbers);
        QCOMPARE(listed(), order);
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniCaption")).toString(), current);
        QCOMPARE(m_w->isEditing(), edit);
        if (edit)
            QCOMPARE(m_w->entries()->state(), DataSet::State::Edit);
    }

    void importStoresTheContent()
    {
        fillMenu();
        open();
        const QByteArray first = templateXml(QStringLiteral("第一版"));
        const QString path = file(QStringLiteral("新模板.qxr"), first);
        QVERIFY(!m_w->importTemplate(path)); // only in edit mode
        click("btnEdit");
        selectEntry(1);
        typeCaption(QStringLiteral("乙二"));
        QVERIFY(m_w->importTemplate(path));
        // Written at once, with the entry's other edits; edit mode goes on.
        QVERIFY(m_w->isEditing());
        QCOMPARE(stored("mniFr3Name"), (QStringList{"甲.qxr", "新模板.qxr", "丙.qxr"}));
        QCOMPARE(stored(), (QStringList{"甲", "乙二", "丙"}));
        // The stored content is exactly the bytes the file held.
        QCOMPARE(QueryValue(QStringLiteral("select mniFr3file from DicPrints where PrintID = ? and mniID = 2"), {kMenu}).toByteArray(), first);
        QCOMPARE(m_w->findChild<QLineEdit *>(QStringLiteral("edtmniFr3Name"))->text(), QStringLiteral("新模板.qxr"));
        // The file changing or going later changes nothing stored.
        file(QStringLiteral("新模板.qxr"), templateXml(QStringLiteral("第二版")));
        QCOMPARE(QueryValue(QStringLiteral("select mniFr3file from DicPrints where PrintID = ? and mniID = 2"), {kMenu}).toByteArray(), first);
        QFile::remove(path);
        // testRun renders entry 2 from the stored content, so the page starts with 第一版 although
        // the file was rewritten and then removed.
        TfrmReportPreview *p = m_w->testRun(2);
        QVERIFY(p);
        QVERIFY(p->report().pages.first().text().startsWith(QStringLiteral("第一版")));
        QVERIFY(m_messages.isEmpty());
    }

    void unusableFilesAreNotImported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("错误|无法读取报表文件");
        QTest::newRow("not a template") << QByteArray("<report><band") << QStringLiteral("错误|报表模板错误");
        QTest::newRow("empty file") << QByteArray("") << QStringLiteral("错误|报表模板错误");
    }
    void unusableFilesAreNotImported()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        fillMenu();
        open();
        click("btnEdit");
        // The missing-file row uses a path never written, since file() would create even an empty
        // file; its content column is unused.
        const QString path = QTest::currentDataTag() == QLatin1String("missing file") ? m_files.filePath(QStringLiteral("none.qxr"))
                                                                                        : file(QStringLiteral("bad.qxr"), content);
        QVERIFY(!m_w->importTemplate(path));
        QCOMPARE(m_messages.size(), 1);
        // Each fault gives exactly one error starting with the expected title and text. The entry
        // keeps 甲.qxr both in the database and in the dataset.
        QVERIFY2(m_messages.first().startsWith(error), qPrintable(m_messages.first()));
        QCOMPARE(stored("mniFr3Name").first(), QStringLiteral("甲.qxr"));
        QCOMPARE(m_w->entries()->field(QStringLiteral("mniFr3Name")).toString(), QStringLiteral("甲.qxr"));
    }

    void testRunIgnoresConfidentiality()
    {
        fillMenu({1, 2, 3}, 2);
        // An operator without S01M06A03.
        session().CurrentOperatorCode = QStringLiteral("0099");
        open();
        // The test menu lists every entry, the secret 乙 included, for an operator without that
        // right.
        QCOMPARE(actionNames(m_w->testMenu()), (QStringList{"mni1", "mni2", "mni3"}));
        QStringList texts;
        for (QAction *a : m_w->testMenu()->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{"甲 &A", "乙", "丙 &7"}));
        m_w->testMenu()->actions().at(1)->trigger();
        QCOMPARE(previews().size(), 1);
        // The page text is the caption, a space and the money text of FloatToCnMoney(1234.56).
        QCOMPARE(previews().first()->report().pages.first().text(), QStringLiteral("乙 壹仟贰佰叁拾肆元伍角陆分"));
        QVERIFY(m_messages.isEmpty());
        previews().first()->close();
        m_w->testMenu()->actions().at(0)->trigger();
        QCOMPARE(previews().size(), 1);
        const QString fromHere = previews().first()->report().pages.first().text();
        previews().first()->close();

        // A record window's print menu, as the registration fills it.
        ui::RecordSpec spec;
        spec.objectName = QStringLiteral("TfrmSend");
        spec.caption = QStringLiteral("货物寄送");
        spec.table = QStringLiteral("TSend");
        spec.listSql = QStringLiteral("select * from TSend");
        // With printId set, the record window fills its menu named pm plus the table with the
        // entries of menu kMenu.
        spec.printId = kMenu;
        ui::RecordWindow doc(spec);
        doc.openList();
        auto *menu = doc.findChild<QMenu *>(QStringLiteral("pmTSend"));
        QVERIFY(menu);
        QCOMPARE(actionNames(menu), (QStringList{"mni1", "mni2", "mni3"}));
        menu->actions().at(1)->trigger();
        // From a record window the secret entry is refused for this operator with a hint, and no
        // preview opens.
        QCOMPARE(m_messages, QStringList{QStringLiteral("提示|此报表为加密报表，您暂时没有查看加密报表的权限！")});
        QVERIFY(previews().isEmpty());
        // The same report functions either way.
        menu->actions().at(0)->trigger();
        QCOMPARE(previews().size(), 1);
        // The non-secret entry renders the same text from the record window as from the test menu.
        QCOMPARE(previews().first()->report().pages.first().text(), fromHere);
        QCOMPARE(fromHere, QStringLiteral("甲 壹仟贰佰叁拾肆元伍角陆分"));
    }

    // A test run whose window is closed is an error that says what to open.
    void testRunOfAClosedWindowSaysWhatToOpen()
    {
        Query(QStringLiteral("insert into TSend (SendCode, SendGoods) values ('JS-0001', '合同')"));
        open();
        m_w->menus()->locate({{QStringLiteral("PrintID"), 2}}); // 货物寄送, delivered
        // The delivered entry needs a dataset no open window offers, so testRun returns null with
        // one error naming the dataset, the window and what to open first, and it is not reported
        // as a template error.
        QVERIFY(!m_w->testRun(1));
        QVERIFY(previews().isEmpty());
        QCOMPARE(m_messages.size(), 1);
        const QString m = m_messages.first();
        QVERIFY2(m.startsWith(QStringLiteral("错误|")), qPrintable(m));
        for (const QString &part : {QStringLiteral("“货物寄送单明细表”"), QStringLiteral("“货物寄送”"), QStringLiteral("请先打开")})
            QVERIFY2(m.contains(part), qPrintable(m));
        QVERIFY2(!m.contains(QStringLiteral("报表模板错误")), qPrintable(m));

        // With the window's rows offered the same entry runs.
        SqlDataset rows(QStringLiteral("货物寄送单明细表"), QStringLiteral("select * from TSend"));
        DatasetRegistry::global().add(&rows);
        m_messages.clear();
        TfrmReportPreview *p = m_w->testRun(1);
        DatasetRegistry::global().remove(&rows);
        QVERIFY2(p, qPrintable(m_messages.join(QLatin1Char('\n'))));
        QVERIFY(p->report().pages.first().text().contains(QStringLiteral("JS-0001")));
        QVERIFY(m_messages.isEmpty());
    }

    void designOpensTheEntryTemplate()
    {
        fillMenu();
        open();
        selectEntry(1);
        click("btnDesign");
        // The designer is a child of the window, yet it is its own application-modal window.
        TfrmRPDesigner *d = m_w->findChild<TfrmRPDesigner *>();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QVERIFY(d->isWindow());
        QCOMPARE(d->windowModality(), Qt::ApplicationModal);
        // Both sides go through ReportTemplate and back to XML, so only the template's content is
        // compared, not the exact stored bytes.
        QCOMPARE(d->reportTemplate().toXml(), ReportTemplate::fromXml(templateXml(QStringLiteral("乙"))).toXml());
        QVERIFY(!d->isModified());
        d->close();
        // The designer saves to files only.
        QCOMPARE(QueryValue(QStringLiteral("select mniFr3file from DicPrints where PrintID = ? and mniID = 2"), {kMenu}).toByteArray(),
                 templateXml(QStringLiteral("乙")));
        // A broken template opens nothing.
        Query(QStringLiteral("update DicPrints set mniFr3file = ? where PrintID = ? and mniID = 3"), {QByteArray("<report"), kMenu});
        // Moving to menu 5 and back reloads the entries, so the bytes changed directly in the
        // database are the ones read.
        m_w->menus()->locate({{QStringLiteral("PrintID"), 5}});
        m_w->menus()->locate({{QStringLiteral("PrintID"), kMenu}});
        selectEntry(2);
        // cmdDesign returns false on the broken template and reports one error instead of opening
        // a designer.
        QVERIFY(!m_w->cmdDesign());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().startsWith(QStringLiteral("错误|")));
    }

    void registrationAndClosing()
    {
        // The tab, the designer command and the print menus are registered.
        const shell::ModuleInfo *m = shell::FindModule(QStringLiteral("TsFr3Mng"));
        QVERIFY(m && m->factory);
        QVERIFY(shell::HasCommand(QStringLiteral("TfrmRPDesigner")));
        QWidget main;
        // RunCommand opens the designer as an application-modal child of the given widget.
        QVERIFY(shell::RunCommand(QStringLiteral("TfrmRPDesigner"), &main));
        auto *d = main.findChild<TfrmRPDesigner *>();
        QVERIFY(d && d->isVisible() && d->windowModality() == Qt::ApplicationModal);
        d->close();
        QMenu menu;
        // With nullptr as its third argument, FillPrintMenu still lists every entry of menu 5.
        ui::FillPrintMenu(&menu, 5, nullptr);
        QCOMPARE(menu.actions().size(), PrintMenuEntries(5).size());

        // 关闭 closes the tab page the factory's window lives on.
        fillMenu();
        QTabWidget tabs;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TsFr3Mng"));
        auto *lay = new QVBoxLayout(page);
        // The factory builds the window on the page it is given, and form turns null once the page
        // is deleted.
        QPointer<QWidget> form = m->factory(page);
        lay->addWidget(form);
        tabs.addTab(page, QStringLiteral("报表配置"));
        // As the main window does it.
        connect(static_cast<TfrmFr3Mng *>(form.data()), &TfrmFr3Mng::closeRequested, &tabs, [&] { delete tabs.widget(tabs.indexOf(page)); },
                Qt::QueuedConnection);
        tabs.show();
        QCOMPARE(form->objectName(), QStringLiteral("TfrmFr3Mng"));
        QVERIFY(static_cast<TfrmFr3Mng *>(form.data())->currentPrintId() >= 0);
        form->findChild<QPushButton *>(QStringLiteral("btnEdit"))->click();
        form->findChild<QPushButton *>(QStringLiteral("btnClose"))->click(); // disabled in edit mode
        // A short wait gives a queued close the chance to run; the tab count shows none did.
        QTest::qWait(20);
        QCOMPARE(tabs.count(), 1);
        form->findChild<QPushButton *>(QStringLiteral("btnSave"))->click();
        form->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        // The queued connection deletes the page only after the click returns, hence QTRY_COMPARE.
        QTRY_COMPARE(tabs.count(), 0);
        // Deleting the tab page took the factory's window with it.
        QVERIFY(!form);
    }

    void renderWindow()
    {
        // Runs only when QUOVIX_RENDER_DIR names a folder. It saves browse, edit and test-menu
        // screenshots there, waiting briefly so each state is painted.
        const QString dir = qEnvironmentVariable("QUOVIX_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("QUOVIX_RENDER_DIR not set");
        open();
        m_w->menus()->locate({{QStringLiteral("PrintID"), 5}});
        m_w->show();
        QTest::qWait(50);
        QVERIFY(m_w->grab().save(dir + QStringLiteral("/Fr3Mng-browse.png")));
        click("btnEdit");
        selectEntry(1);
        QTest::qWait(50);
        QVERIFY(m_w->grab().save(dir + QStringLiteral("/Fr3Mng-edit.png")));
        QMenu *test = m_w->testMenu();
        // The test menu pops up just under btnTest before it is grabbed.
        test->popup(m_w->button(QStringLiteral("btnTest"))->mapToGlobal(QPoint(0, 24)));
        QTest::qWait(50);
        QVERIFY(test->grab().save(dir + QStringLiteral("/Fr3Mng-test-menu.png")));
        test->close();
    }
};

// Registers the class with the runner that main's runRegistered drives.
QXTEST_REGISTER(Fr3MngTests, true);

#include "Fr3MngTests.moc"

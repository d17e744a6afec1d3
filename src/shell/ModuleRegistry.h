#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qx::shell {

// A module window opened as a tab of the main window. The factory builds
// the module's widget; the tab page becomes its parent and owner.
using ModuleFactory = std::function<QWidget *(QWidget *tabPage)>;

struct ModuleInfo {
    QString caption;       // tab caption
    QString tabName;       // objectName of the tab page ("TsQuote")
    QString authority;     // checked before opening; empty: open for everyone
    int tabImage = -1;     // image of the tab, -1 none
    QStringList pickers;   // shared pickers created (once per run) before the module
    QString formClass;     // window class the factory builds ("TfrmQuote")
    ModuleFactory factory; // empty until the module's subsystem registers it
};

// Every module tab of the program, in menu order. Entries whose factory is
// not registered stay listed; the main window shows them disabled.
const QList<ModuleInfo> &Modules();
const ModuleInfo *FindModule(const QString &tabName);

// Called by each subsystem at start-up (before the main window is shown)
// for each of its tabs. Returns false for an unknown tab name.
bool RegisterModule(const QString &tabName, ModuleFactory factory);

// Shared pickers (TfrmChooseClientOrSupplier …): created hidden once per run
// before the first module that lists them. The creator keeps its window.
void RegisterPicker(const QString &name, std::function<void()> create);
// Creates each named picker not created yet; unregistered names are skipped.
void EnsurePickers(const QStringList &names);
bool PickerCreated(const QString &name);

// Dialog-type menu entries: commands by name with the entry's arguments.
// The main window asks the entry's authority first, then runs the command
// with itself as parent (a TfrmMain). Names the menus use:
//   "TfrmPassWord", "TfrmAccount", "TfrmBillSet", "TfrmLog", "TfrmAppSet",
//   "TfrmRPDesigner", "TfrmClearData", "TfrmBackupDataBase",
//   "CompactCurrentDatabase", "TfrmPostalArea", "TfrmBankAccount",
//   "TfrmCompany", "TfrmFormStyle", "TfrmPactWarning" — no arguments;
//   "ImportIntoGrid" {GridID}: "4", "9", "10", "41", "36";
//   "ShowCategoryEditor" {kind}: "商品", "客户", "供应商";
//   "ShowPickListEditor" {type, caption}, e.g. {"商品单位", "商品资料管理 - [商品单位]"}.
using Command = std::function<void(QWidget *parent, const QStringList &args)>;
void RegisterCommand(const QString &name, Command command);
bool HasCommand(const QString &name);
// Runs a registered command; false when there is none.
bool RunCommand(const QString &name, QWidget *parent, const QStringList &args = {});

// Small coloured tile with one character; the pictures of the navigation
// bar, tool bar and tabs.
QIcon TileIcon(const QString &glyph, int colourIndex, int size = 32);

// Forgets every registration (tests).
void ResetRegistry();

} // namespace qx::shell

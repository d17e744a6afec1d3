/*
 * Wires the master-data forms into the shell: named commands open the pick-list and category
 * editors, the bank account, postal area, company and account dialogs, and the grid import. Named
 * pickers prepare the shared choose panels, and module factories build the goods, client and
 * supplier pages inside the page they are given. Each command receives a parent widget and a
 * string argument list. QStringList::value returns an empty string for a missing argument, so
 * ImportIntoGrid gets 0 when no argument is passed.
 */
#include "Register.h"
#include "ChooseFrm.h"
#include "ClientFrm.h"
#include "CompanyFrm.h"
#include "DicDialog.h"
#include "GoodsFrm.h"
#include "ImportFrm.h"
#include "TypeFrm.h"

#include "core/Authority.h"
#include "shell/ModuleRegistry.h"
#include "widgets/SideGroupBar.h"

namespace qx::masterdata {

void RegisterMasterData()
{
    using namespace qx::shell;
    // The first argument is the list and the second the title. Either may be empty when the caller
    // passes fewer arguments.
    RegisterCommand(QStringLiteral("ShowPickListEditor"), [](QWidget *parent, const QStringList &args) {
        ShowPickListEditor(parent, args.value(0), args.value(1));
    });
    RegisterCommand(QStringLiteral("ShowCategoryEditor"), [](QWidget *parent, const QStringList &args) {
        // Opened from a command, the category editor never shows its Select button.
        ShowCategoryEditor(parent, args.value(0), false);
    });
    // Side group bars of every window open these.
    ui::SetDictionaryEditors([](QWidget *parent, const QString &list, const QString &title) { ShowPickListEditor(parent, list, title); },
                             [](QWidget *parent, const QString &group) { ShowCategoryEditor(parent, group, false); });
    RegisterCommand(QStringLiteral("TfrmBankAccount"), [](QWidget *parent, const QStringList &) {
        (new TfrmBankAccount(parent))->exec();
    });
    RegisterCommand(QStringLiteral("TfrmPostalArea"), [](QWidget *parent, const QStringList &) {
        (new TfrmPostalArea(parent))->exec();
    });
    // Calling instance() creates the shared category picker if none exists yet.
    RegisterPicker(QStringLiteral("TfrmChooseType"), [] { TfrmChooseType::instance(); });
    RegisterCommand(QStringLiteral("TfrmCompany"), [](QWidget *parent, const QStringList &) { (new TfrmCompany(parent))->exec(); });
    RegisterCommand(QStringLiteral("ImportIntoGrid"), [](QWidget *parent, const QStringList &args) {
        ImportIntoGrid(parent, args.value(0).toInt());
    });
    RegisterCommand(QStringLiteral("TfrmAccount"), [](QWidget *parent, const QStringList &) { (new TfrmAccount(parent))->exec(); });
    // The goods picker for bills is prepared by installing a grid hook rather than by creating a
    // window.
    RegisterPicker(QStringLiteral("TfrmChooseGoodsForBill"), [] { TfrmChooseGoodsForBill::installGridHook(); });
    RegisterPicker(QStringLiteral("TfrmChooseClientOrSupplier"), [] { TfrmChooseClientOrSupplier::instance(); });
    // Created by the forms that open them, each time.
    RegisterPicker(QStringLiteral("TfrmChooseGoodsForCbb"), [] {});
    RegisterPicker(QStringLiteral("TfrmChooseBankForPayAndRec"), [] {});
    // Each factory builds its form as a child of the given tab page and returns it.
    RegisterModule(QStringLiteral("TsGoods"), [](QWidget *page) -> QWidget * { return new TfrmGoods(page); });
    // Clients use TfrmClient with PartnerKind::Client, while suppliers have a class of their own.
    RegisterModule(QStringLiteral("TsClient"), [](QWidget *page) -> QWidget * { return new TfrmClient(PartnerKind::Client, page); });
    RegisterModule(QStringLiteral("TsSupplier"), [](QWidget *page) -> QWidget * { return new TfrmSupplier(page); });
}

} // namespace qx::masterdata

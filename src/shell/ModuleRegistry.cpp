/*
 * Keeps three process-wide registries behind function-local statics: the fixed table of module
 * tabs built by makeTable, shared pickers keyed by name, and dialog commands keyed by name.
 * Subsystems attach a factory to a row with RegisterModule, which only fills rows already in the
 * table and never adds one. Lookups by tab name walk the table in menu order and return the first
 * match. Each picker carries a created flag, so EnsurePickers runs its creator at most once until
 * ResetRegistry rebuilds the table (dropping every factory) and empties both hashes. TileIcon is a
 * separate drawing helper that shares none of this state.
 */
#include "ModuleRegistry.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

namespace qx::shell {

namespace {

// Turns the UTF-16 literals of the captions into QStrings without going through an 8-bit encoding.
QString s(const char16_t *t) { return QString::fromUtf16(t); }

// The module tabs: caption, tab name, authority, tab image, pickers, form.
QList<ModuleInfo> makeTable()
{
    const QStringList goodsAndPartner{QStringLiteral("TfrmChooseGoodsForBill"), QStringLiteral("TfrmChooseClientOrSupplier")};
    const QStringList bankAndPartner{QStringLiteral("TfrmChooseBankForPayAndRec"), QStringLiteral("TfrmChooseClientOrSupplier")};
    const QStringList partner{QStringLiteral("TfrmChooseClientOrSupplier")};
    const QStringList type{QStringLiteral("TfrmChooseType")};
    // Tab, authority and form names are plain ASCII and are read as Latin-1; the picker list is
    // moved into the entry rather than copied again.
    auto row = [](const char16_t *caption, const char *tab, const char *code, int image, QStringList pickers, const char *form) {
        ModuleInfo m;
        m.caption = s(caption);
        m.tabName = QLatin1String(tab);
        m.authority = QLatin1String(code);
        m.tabImage = image;
        m.pickers = std::move(pickers);
        m.formClass = QLatin1String(form);
        return m;
    };
    return {
        row(u"报价管理", "TsQuote", "Y01Y01A1", 49, goodsAndPartner, "TfrmQuote"),
        row(u"报价查询", "TsSeachQuote", "Y02Y01A4", 17, goodsAndPartner, "TfrmSeachQuote"),
        row(u"合同管理", "TsPact", "Y02Y02A1", 13, goodsAndPartner, "TfrmPact"),
        row(u"合同查询", "TsSeachPact", "Y02Y02A4", 17, goodsAndPartner, "TfrmSeachPact"),
        row(u"商品管理", "TsGoods", "S03B01", 57, {}, "TfrmGoods"),
        row(u"客户管理", "TsClient", "S03B02", 31, type, "TfrmClient"),
        row(u"供应商管理", "TsSupplier", "S03B03", 66, type, "TfrmSupplier"),
        row(u"样品管理", "TsSample", "O01Y01A1", -1, {QStringLiteral("TfrmChooseGoodsForCbb")}, "TfrmSample"),
        row(u"样品查询", "TsSeachSimple", "", -1, partner, "TfrmSeachSample"),
        row(u"货物寄送", "TsSend", "O02Y02A1", -1, {}, "TfrmSend"),
        row(u"用车登记", "TsPrivateCar", "O02Y02A2", -1, {}, "TfrmPrivateCar"),
        row(u"请假登记", "TsLeave", "O02Y02A3", -1, {}, "TfrmLeave"),
        row(u"出差申请", "TsTravel", "O02Y02A4", -1, {}, "TfrmTravel"),
        row(u"联络函件", "TsContactLetter", "O02Y02A5", -1, {}, "TfrmContactLetter"),
        row(u"工卡打印", "TsEAD", "O02Y02A6", -1, {}, "TfrmEAD"),
        row(u"标签打印", "TsLabel", "O02Y02A7", -1, {}, "TfrmLabel"),
        row(u"票据打印", "TsCheck", "O03Y03A1", -1, {}, "TfrmCheck"),
        row(u"收支登记", "TsPayAndRec", "O03Y03A2", -1, bankAndPartner, "TfrmPayAndRec"),
        row(u"发票签收", "TsSignInvoice", "O03Y03A3", -1, bankAndPartner, "TfrmSignInvoice"),
        row(u"单据核销", "TsWriteOffsBill", "O03Y03A4", -1, partner, "TfrmWriteOffsBill"),
        row(u"物料申购", "TsStockList", "O04Y04A1", -1, {}, "TfrmStockList"),
        row(u"管理操作员", "TsOperatorMng", "S01M03", -1, {}, "TfrmOperatorMng"),
        row(u"网格风格", "TsGridStyle", "S01M05C", -1, {QStringLiteral("TfrmChooseGridID")}, "TfrmGridStyle"),
        row(u"后台管理", "TsSqlMng", "S01M05F", -1, {}, "TfrmSqlMng"),
        row(u"报表配置", "TsFr3Mng", "S01M06A02", -1, {}, "TfrmFr3Mng"),
    };
}

// Built on first use rather than during static initialisation. Pointers handed out by FindModule
// point into this list, so they go stale when ResetRegistry assigns a new one.
QList<ModuleInfo> &table()
{
    static QList<ModuleInfo> t = makeTable();
    return t;
}

struct Picker {
    std::function<void()> create;
    bool created = false;
};

QHash<QString, Picker> &pickers()
{
    static QHash<QString, Picker> p;
    return p;
}

QHash<QString, Command> &commands()
{
    static QHash<QString, Command> c;
    return c;
}

} // namespace

const QList<ModuleInfo> &Modules() { return table(); }

const ModuleInfo *FindModule(const QString &tabName)
{
    for (const ModuleInfo &m : table())
        if (m.tabName == tabName)
            return &m;
    return nullptr;
}

// A second registration for the same tab replaces the first factory.
bool RegisterModule(const QString &tabName, ModuleFactory factory)
{
    for (ModuleInfo &m : table())
        if (m.tabName == tabName) {
            m.factory = std::move(factory);
            return true;
        }
    return false;
}

void RegisterPicker(const QString &name, std::function<void()> create)
{
    // Re-registering a name replaces its creator and clears the created flag, so the next
    // EnsurePickers runs the new creator even if the old one already ran.
    pickers()[name] = Picker{std::move(create), false};
}

void EnsurePickers(const QStringList &names)
{
    for (const QString &n : names) {
        auto it = pickers().find(n);
        // Unknown names, pickers already created and entries registered with an empty function are
        // all skipped. An empty-function entry stays uncreated, so PickerCreated keeps reporting
        // false for it.
        if (it == pickers().end() || it->created || !it->create)
            continue;
        // Marked first: a picker whose creation fails is not retried on every opening.
        it->created = true;
        it->create();
    }
}

bool PickerCreated(const QString &name)
{
    auto it = pickers().constFind(name);
    return it != pickers().constEnd() && it->created;
}

void RegisterCommand(const QString &name, Command command) { commands()[name] = std::move(command); }
// A name registered with an empty function counts as absent, which matches RunCommand returning
// false for it.
bool HasCommand(const QString &name) { return commands().contains(name) && commands().value(name); }

bool RunCommand(const QString &name, QWidget *parent, const QStringList &args)
{
    // The command is copied before the call, so a command that re-registers its name or resets the
    // registry while running still executes to the end.
    const Command c = commands().value(name);
    if (!c)
        return false;
    c(parent, args);
    return true;
}

// Draws the tile at the requested size and at double size, so the icon has a sharper pixmap for
// high-DPI screens. The colour index wraps over the eight palette entries after qAbs, e.g. -10
// becomes 10 % 8 = 2, the third colour.
QIcon TileIcon(const QString &glyph, int colourIndex, int size)
{
    static const QColor palette[] = {QColor(0x2f, 0x6f, 0xb5), QColor(0x2e, 0x8b, 0x57), QColor(0xc0, 0x6a, 0x1a),
                                     QColor(0x8e, 0x44, 0xad), QColor(0xb8, 0x3b, 0x3b), QColor(0x16, 0x8a, 0x8a),
                                     QColor(0x55, 0x60, 0x70), QColor(0x9a, 0x7b, 0x1c)};
    const QColor base = palette[qAbs(colourIndex) % int(std::size(palette))];
    QIcon icon;
    for (int px : {size, size * 2}) {
        QPixmap pm(px, px);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, px);
        g.setColorAt(0, base.lighter(125));
        g.setColorAt(1, base);
        QPainterPath path;
        // Uses a 6% margin on each side and a corner radius of 22% of the side; for 32 px that is
        // a margin of 1.92 and a radius of 7.04.
        const qreal m = px * 0.06;
        path.addRoundedRect(QRectF(m, m, px - 2 * m, px - 2 * m), px * 0.22, px * 0.22);
        p.fillPath(path, g);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        // The character is 52% of the tile, e.g. int(16.64) = 16 px for 32. Only its first
        // character is drawn, and an empty glyph leaves a bare tile.
        f.setPixelSize(int(px * 0.52));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, px, px * 0.98), Qt::AlignCenter, glyph.left(1));
        // Painting is ended before the pixmap is added, so the icon receives the finished picture.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void ResetRegistry()
{
    // Rebuilt rather than cleared, so every tab stays listed but loses its factory.
    table() = makeTable();
    pickers().clear();
    commands().clear();
}

} // namespace qx::shell
